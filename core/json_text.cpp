/*
 * Appends text to a caller's line as quoted JSON strings; a finding's snippet is first decoded
 * into a buffer each thread reuses, then escaped the same way.
 */
#include "json_text.h"

#include "display_text.h"

void AppendJsonString(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Runs that need no escape go in whole.
  std::size_t plain = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    // The cast keeps UTF-8 bytes from 0x80 on, negative where char is signed, from passing for
    // control characters.
    if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) continue;
    out.append(utf8.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(utf8.data() + plain, utf8.size() - plain);
  out += '"';
}

void AppendSnippetJson(std::string& out, const Finding& finding) {
  thread_local std::string text;  // kept, so that a finding costs no allocation
  text.clear();
  AppendDisplayText(text, finding.snippet, finding.snippetCutInCharacter);
  AppendJsonString(out, text);
}
