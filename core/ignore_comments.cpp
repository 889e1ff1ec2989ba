#include "ignore_comments.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "line_scan.h"
#include "text_source.h"

bool IgnoreComments::Accepts(std::int64_t line, int rule) const {
  if (HasRule(fileRules, rule)) return true;
  auto it = std::lower_bound(lineRules.begin(), lineRules.end(), line,
                             [](const auto& entry, std::int64_t l) { return entry.first < l; });
  for (; it != lineRules.end() && it->first == line; ++it)
    if (HasRule(it->second, rule)) return true;
  return false;
}

void ScanLine(IgnoreComments& found, std::int64_t lineNo, std::string_view line) {
  // A byte order mark opens line 1 of a file Notepad saved; the comment
  // line is still one of its own.
  if (lineNo == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  const std::size_t semicolon = line.find(';');
  if (semicolon == std::string_view::npos) return;
  std::string_view text = TrimBlanks(line.substr(semicolon + 1));
  if (!TakeWord(text, "AHK-PITFALLS:")) return;
  text = TrimBlanks(text);
  const bool ownLine = TrimBlanks(line.substr(0, semicolon)).empty();
  std::int64_t applies = lineNo;
  std::string_view kind = "IGNORE";
  for (const std::string_view verb : {"IGNORE-NEXT-LINE", "IGNORE-FILE", "IGNORE"}) {
    std::string_view rest = text;
    if (TakeWord(rest, verb) && (rest.empty() || BlankChars.Has(rest.front()))) {
      kind = verb;
      text = rest;
      break;
    }
    if (verb == "IGNORE") {
      found.warnings.push_back({lineNo, "not an ahk-pitfalls comment: ignore, ignore-next-line or ignore-file was expected"});
      return;
    }
  }
  if (kind != "IGNORE") {
    const bool file = kind == "IGNORE-FILE";
    if (!ownLine) {
      found.warnings.push_back({lineNo, std::string(file ? "ignore-file" : "ignore-next-line") +
                                            " counts only on a comment line of its own"});
      return;
    }
    applies = file ? 0 : lineNo + 1;
  }
  RuleSet rules = 0;
  bool any = false;
  for (std::size_t i = 0; i <= text.size();) {
    std::size_t end = i;
    while (end < text.size() && text[end] != ',' && !BlankChars.Has(text[end])) ++end;
    const std::string_view name = text.substr(i, end - i);
    i = end + 1;
    if (name.empty()) continue;
    any = true;
    bool known = false;
    for (int number = 1; number <= kRuleCount; ++number) {
      const Rule& rule = RuleOf(number);
      if (UpperAscii(name) == UpperAscii(rule.code)) {
        rules |= 1u << (rule.number - 1);
        known = true;
      }
    }
    if (!known) found.warnings.push_back({lineNo, "unknown rule '" + std::string(name) + "' in an ahk-pitfalls comment"});
  }
  if (!any) rules = kAllRules;
  if (!rules) return;
  std::string_view own = line;
  while (!own.empty() && static_cast<unsigned char>(own.back()) <= ' ') own.remove_suffix(1);
  found.comments.push_back({lineNo, applies, rules, std::string(own)});
  // A comment applies to its own line or the next, so these stay in order.
  if (applies == 0) found.fileRules |= rules;
  else found.lineRules.push_back({applies, rules});
}

IgnoreComments ScanIgnoreComments(ScriptReader& script) {
  IgnoreComments found;
  std::int64_t lineNo = 0;
  while (!script.AtEnd()) {
    const std::string_view line = script.ReadLine();
    ++lineNo;
    if (script.Semicolon() != std::string_view::npos) ScanLine(found, lineNo, line);
  }
  return found;
}

namespace {

constexpr std::string_view kMark = "AHK-PITFALLS:";
// A comment's start may fall at the end of one read and its mark in the
// next: that much of a read is kept for the next one.
constexpr std::size_t kKeep = 64;

// Where the search of [p, end) may go on, or null when a ';' with the mark
// after it is there. With `more`, a ';' too near the end is left for the
// next read, and the place returned is before it.
const char* LookForMark(const char* p, const char* const end, bool more, bool& found) {
  found = false;
  while (const void* semicolon = std::memchr(p, ';', static_cast<std::size_t>(end - p))) {
    const char* c = static_cast<const char*>(semicolon) + 1;
    if (more && end - c < static_cast<std::ptrdiff_t>(kKeep)) return static_cast<const char*>(semicolon);
    while (c < end && (*c == ' ' || *c == '\t')) ++c;
    std::size_t i = 0;
    while (i < kMark.size() && c + i < end &&
           (c[i] == kMark[i] || (kMark[i] >= 'A' && kMark[i] <= 'Z' && c[i] == kMark[i] + 32)))
      ++i;
    if (i == kMark.size()) {
      found = true;
      return nullptr;
    }
    p = static_cast<const char*>(semicolon) + 1;
  }
  return end;
}

}  // namespace

bool MayHoldIgnoreComments(std::string_view bytes) {
  if (bytes.size() >= 2 && (static_cast<unsigned char>(bytes[0]) >= 0xFE)) {
    MemorySource source(bytes);  // perhaps UTF-16: decoded first
    return MayHoldIgnoreComments(source);
  }
  bool found = false;
  LookForMark(bytes.data(), bytes.data() + bytes.size(), false, found);
  return found;
}

bool MayHoldIgnoreComments(ByteSource& source) {
  TextSource text(source);
  constexpr std::size_t kSize = kKeep + (1 << 16);
  const std::unique_ptr<char[]> buffer(new char[kSize]);  // not cleared: only what is read counts
  std::size_t kept = 0;
  for (;;) {
    const std::size_t n = text.Read(buffer.get() + kept, kSize - kept);
    const std::size_t size = kept + n;
    bool found = false;
    const char* next = LookForMark(buffer.get(), buffer.get() + size, n > 0, found);
    if (found) return true;
    if (n == 0) return false;
    // What follows the place the search stopped is kept, up to kKeep bytes.
    const std::size_t from = std::max<std::size_t>(static_cast<std::size_t>(next - buffer.get()),
                                                   size > kKeep ? size - kKeep : 0);
    kept = size - from;
    std::memmove(buffer.get(), buffer.get() + from, kept);
  }
}

void IgnoringSink::AddFinding(const Finding& finding) {
  Finding::Accepted accepted = Finding::Accepted::No;
  if (comments_.Accepts(finding.line, finding.rule)) {
    accepted = Finding::Accepted::ByComment;
    if (!used_.empty()) {
      for (std::size_t i = 0; i < comments_.comments.size(); ++i) {
        const IgnoreComments::Comment& c = comments_.comments[i];
        if ((c.applies == 0 || c.applies == finding.line) && HasRule(c.rules, finding.rule)) used_[i] = true;
      }
    }
  }
  else if (baseline_ && baseline_->Accepts(path_, finding)) accepted = Finding::Accepted::ByBaseline;
  if (accepted == Finding::Accepted::No) {
    ++reported;
    return report_.AddFinding(finding);
  }
  Finding marked = finding;
  marked.accepted = accepted;
  report_.AddFinding(marked);
}

void IgnoringSink::ReportUnusedComments() {
  if (used_.empty()) return;
  for (std::size_t i = 0; i < comments_.comments.size(); ++i) {
    if (used_[i]) continue;
    const IgnoreComments::Comment& c = comments_.comments[i];
    const std::string_view statement = c.text;
    const std::string_view snippet = SnippetOf(statement);
    const std::size_t after = snippet.data() + snippet.size() - statement.data();
    const bool cut = after < statement.size() && (static_cast<unsigned char>(statement[after]) & 0xC0) == 0x80;
    ++reported;
    report_.AddFinding(Finding{c.line, kUnusedIgnore, {}, snippet, cut, statement});
  }
}
