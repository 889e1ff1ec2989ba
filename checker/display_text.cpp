#include "display_text.h"

#include <cstdint>
#include <cstring>

#include "utf8.h"

namespace {

// Length of the valid UTF-8 prefix, and whether what follows it is only an
// incomplete character cut by the end of the text.
struct Utf8Scan {
  std::size_t validLength;
  bool cutAtEnd;
};

Utf8Scan ScanUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    // ASCII, most of any script, 8 bytes at a time.
    if (std::uint64_t word; i + sizeof word <= s.size()) {
      std::memcpy(&word, s.data() + i, sizeof word);
      if ((word & 0x8080808080808080ull) == 0) {
        i += sizeof word;
        continue;
      }
    }
    const Utf8Char c = DecodeUtf8(s, i);
    if (!c.valid) return {i, c.cut};
    i += c.length;
  }
  return {s.size(), false};
}

// Windows-1252 bytes 0x80 to 0x9F; the five unassigned ones map to the C1
// control of the same value, as Windows itself does.
constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendDisplayText(std::string& out, std::string_view bytes, bool cutAtEnd) {
  const Utf8Scan scan = ScanUtf8(bytes);
  if (scan.validLength == bytes.size() || (cutAtEnd && scan.cutAtEnd)) {
    out.append(bytes.substr(0, scan.validLength));
    return;
  }
  out.reserve(out.size() + bytes.size() + bytes.size() / 2);
  // ASCII runs go in whole; each byte above them is its Windows-1252
  // character.
  std::size_t ascii = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) continue;
    out.append(bytes.data() + ascii, i - ascii);
    ascii = i + 1;
    AppendUtf8(out, b < 0xA0 ? kCp1252High[b - 0x80] : b);
  }
  out.append(bytes.data() + ascii, bytes.size() - ascii);
}

std::string DisplayText(std::string_view bytes, bool cutAtEnd) {
  std::string out;
  AppendDisplayText(out, bytes, cutAtEnd);
  return out;
}

std::int64_t DisplayUnits(std::string_view line, std::size_t bytes) { return DisplayUnits(line, bytes, LineGap{}); }

std::int64_t DisplayUnits(std::string_view view, std::size_t bytes, const LineGap& gap) {
  if (bytes > view.size()) bytes = view.size();
  // The view's parts end on whole characters, so the line is valid when
  // they and the gap are; no gap is a valid one of no bytes.
  if (!gap.valid || ScanUtf8(view).validLength != view.size())
    return static_cast<std::int64_t>(gap.InLine(bytes));
  std::int64_t units = bytes >= gap.at ? gap.units : 0;
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto b = static_cast<unsigned char>(view[i]);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

void AppendTerminalSafe(std::string& out, std::string_view utf8, ControlEscape escape, bool keepNewlines) {
  constexpr char kHex[] = "0123456789abcdef";
  const auto escaped = [&](unsigned char b) {
    out += escape == ControlEscape::Json ? "\\u00" : "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b == '\t' || (b == '\n' && keepNewlines)) {
      out += static_cast<char>(b);
    } else if (b < 0x20 || b == 0x7F) {
      escaped(b);
    } else if (b == 0xC2 && i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xE0) == 0x80) {
      // A C1 control, U+0080 to U+009F.
      const auto c = static_cast<unsigned char>(utf8[++i]);
      if (escape == ControlEscape::Json) {
        escaped(c);
      } else {
        escaped(b);
        escaped(c);
      }
    } else {
      out += static_cast<char>(b);
    }
  }
}

std::string TerminalText(std::string_view bytes) {
  std::string shown;
  AppendTerminalSafe(shown, DisplayText(bytes), ControlEscape::Text, false);
  return shown;
}

std::string ControlsEscaped(std::string_view bytes) {
  std::string shown;
  AppendTerminalSafe(shown, bytes, ControlEscape::Text, false);
  return shown;
}
