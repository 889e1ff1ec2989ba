/*
 * Turns the findings of checked scripts into text on one stream, as a plain report, GCC-style
 * warnings, GitHub workflow commands or a JSON array. BeginScript prepares what a script's
 * findings share, such as its path, so it must run before AddFinding. Each finding is put together
 * in the reused line_ and leaves through Write, which escapes it first when the stream is a
 * terminal. The GCC and JSON formats also keep the text of each rule and keyword pair across
 * scripts.
 */
#include "output_formats.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "display_text.h"
#include "run_check.h"
#include "json_text.h"

void Output::Write(std::string_view text) {
  if (terminal) {
    // From here text views safe_, which stays valid only until the next call clears it.
    safe_.clear();
    AppendTerminalSafe(safe_, text, json_ ? ControlEscape::Json : ControlEscape::Text);
    text = safe_;
  }
#ifdef __GLIBC__
  // Without the stream's lock, which costs as much as a short line's
  // formatting once the checks run on threads: one thread writes at a
  // time, the one whose script's turn it is (parallel_check.cpp).
  fwrite_unlocked(text.data(), 1, text.size(), out_);
#else
  std::fwrite(text.data(), 1, text.size(), out_);
#endif
}

std::string Output::Shown(std::string_view path) const {
  return terminal ? TerminalText(path) : ControlsEscaped(path);
}

void ReportOutput::BeginScript(const std::string& path, bool severalScripts) {
  header_.clear();
  // The header is only held here, and first_ changes once one is written. If the first script is
  // skipped, the second one's header therefore still starts without a blank line.
  if (severalScripts) header_ = (first_ ? "==> " : "\n==> ") + Shown(path) + " <==\n";
}

void ReportOutput::WriteHeader() {
  Write(header_);
  // An empty header_ is how AddLine and AddFinding know that nothing is pending.
  header_.clear();
  first_ = false;
}

// The window's summary and timing lines.
void ReportOutput::EndScript(std::int64_t reported, std::int64_t milliseconds) {
  // Returning before any AddLine leaves a clean script's header unwritten; the next BeginScript
  // drops it.
  if (quiet) return;
  AddSummary(*this, reported);
  AddLine(TimingLine(milliseconds, decimalSeparator));
}

void ReportOutput::AddFinding(const Finding& finding) {
  if (!header_.empty()) WriteHeader();
  line_.clear();
  if (terminal) {
    // Only the snippet is not ASCII.
    std::string bytes;
    AppendFinding(bytes, finding);
    AppendDisplayText(line_, bytes, finding.snippetCutInCharacter);
  } else {
    AppendFinding(line_, finding);
  }
  line_ += '\n';
  Write(line_);
}

// The reference points into pieces_, where a later push_back can move the strings, so use it
// before the next call.
const std::string& GccOutput::PieceFor(const Finding& finding) {
  for (const RulePiece& piece : pieces_)
    if (piece.rule == finding.rule && piece.keyword == finding.keyword) return piece.text;
  RulePiece piece{finding.rule, std::string(finding.keyword), ": warning: "};
  AppendRuleText(piece.text, finding.rule, finding.keyword);
  piece.text += " [";
  piece.text += RuleOf(finding.rule).code;
  piece.text += "] ==> ";
  pieces_.push_back(std::move(piece));
  return pieces_.back().text;
}

void GccOutput::AddFinding(const Finding& finding) {
  // The column of the snippet's first character, as the language server
  // and SARIF count it, in UTF-16 units from 1: only bytes below 33 come
  // before it, one unit each.
  const std::size_t from = static_cast<std::size_t>(finding.snippet.data() - finding.statement.data());
  char digits[24];
  line_ = path_;
  line_ += ':';
  line_.append(digits, std::to_chars(digits, digits + sizeof digits, finding.line).ptr);
  line_ += ':';
  // The snippet must be a view into the statement for this subtraction to hold: one starting at
  // byte 4 gives column 5.
  line_.append(digits, std::to_chars(digits, digits + sizeof digits, from + 1).ptr);
  line_ += PieceFor(finding);
  AppendDisplayText(line_, finding.snippet, finding.snippetCutInCharacter);
  line_ += '\n';
  Write(line_);
}

// One pass over the input, so an inserted '%' is never escaped again. As a property, "a,b:5%"
// becomes "a%2Cb%3A5%25"; as data, "a,b:5%25".
void AppendCommandText(std::string& out, std::string_view text, bool property) {
  for (const char c : text) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      case ':': out += property ? "%3A" : ":"; break;
      case ',': out += property ? "%2C" : ","; break;
      default: out += c;
    }
  }
}

void GithubOutput::BeginScript(const std::string& path, bool) {
  file_ = "::warning file=";
  AppendCommandText(file_, DisplayText(path), true);
  file_ += ",line=";
}

void GithubOutput::AddFinding(const Finding& finding) {
  line_ = file_;
  line_ += std::to_string(finding.line);
  line_ += ",title=";
  line_ += RuleOf(finding.rule).code;
  line_ += "::";
  text_.clear();
  AppendRuleText(text_, finding.rule, finding.keyword);
  text_ += " ==> ";
  AppendDisplayText(text_, finding.snippet, finding.snippetCutInCharacter);
  // Escaping the joined text turns any line break in it into %0D or %0A, which keeps the command
  // on one line.
  AppendCommandText(line_, text_, false);
  line_ += '\n';
  Write(line_);
}

// Text is valid UTF-8 once decoded for display, so the library never fails.
void JsonOutput::BeginScript(const std::string& path, bool) {
  file_ = "\"file\":" + nlohmann::json(DisplayText(path)).dump();
}

// An object is cut where values vary between findings: code, then the file, head, the line number,
// tail and the snippet.
const JsonOutput::RulePiece& JsonOutput::PieceFor(const Finding& finding) {
  for (const RulePiece& piece : pieces_)
    if (piece.rule == finding.rule && piece.keyword == finding.keyword) return piece;
  const std::string message = RuleText(finding.rule, finding.keyword);
  RulePiece piece{finding.rule, std::string(finding.keyword),
                  "{\"code\":\"" + std::string(RuleOf(finding.rule).code) + "\",", ",\"keyword\":",
                  ",\"message\":"};
  piece.head += nlohmann::json(DisplayText(finding.keyword)).dump() + ",\"line\":";
  piece.tail += nlohmann::json(DisplayText(message)).dump();
  piece.tail += ",\"rule\":" + std::to_string(finding.rule) + ",\"snippet\":";
  pieces_.push_back(std::move(piece));
  return pieces_.back();
}

void JsonOutput::AddFinding(const Finding& finding) {
  const RulePiece& piece = PieceFor(finding);
  // The separator precedes each entry, so no comma trails the last one, and EndAll can close an
  // empty array as "[]".
  line_.assign(any_ ? ",\n" : "\n");
  line_ += piece.code;
  line_ += file_;
  line_ += piece.head;
  char digits[24];
  line_.append(digits, std::to_chars(digits, digits + sizeof digits, finding.line).ptr);
  line_ += piece.tail;
  AppendSnippetJson(line_, finding);
  line_ += '}';
  Write(line_);
  any_ = true;
}

// An entry of its own among the findings, in the script's place.
void JsonOutput::SkipScript(const std::string& path, bool includedByV2) {
  line_.assign(any_ ? ",\n" : "\n");
  line_ += "{\"file\":" + nlohmann::json(DisplayText(path)).dump() + ",\"skipped\":\"";
  // Both texts also close the string and the object.
  line_ += includedByV2 ? "included by a script that declares AutoHotkey v2\"}" : "declares AutoHotkey v2\"}";
  Write(line_);
  any_ = true;
}
