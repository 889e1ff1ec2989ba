#include "ignore_comments.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "line_scan.h"
#include "script_model.h"
#include "text_source.h"

bool IgnoreComments::Accepts(std::int64_t line, int rule) const {
  if (HasRule(fileRules, rule)) return true;
  auto it = std::lower_bound(lineRules.begin(), lineRules.end(), line,
                             [](const auto& entry, std::int64_t l) { return entry.first < l; });
  for (; it != lineRules.end() && it->first == line; ++it)
    if (HasRule(it->second, rule)) return true;
  return false;
}

void ScanLine(IgnoreComments& found, std::int64_t lineNo, std::string_view line, const LineGap& lineGap) {
  // A byte order mark opens line 1 of a file Notepad saved; the comment
  // line is still one of its own.
  LineGap gap = lineGap;
  if (lineNo == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") {
    line.remove_prefix(3);
    if (gap.at != std::string_view::npos) gap.at -= 3;
  }
  const std::size_t semicolon = line.find(';');
  if (semicolon == std::string_view::npos) return;
  // Most comments are no ignore comment: they are told by their first word
  // before anything is trimmed.
  std::size_t first = semicolon + 1;
  while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) ++first;
  if (first == line.size() || (line[first] | 0x20) != (kCommentMarkFirst | 0x20)) return;
  std::string_view text = TrimBlanks(line.substr(semicolon + 1));
  if (!TakeWord(text, "AHK-PITFALLS:")) return;
  text = TrimBlanks(text);
  const bool ownLine = TrimBlanks(line.substr(0, semicolon)).empty();
  std::string_view own = line;
  while (!own.empty() && static_cast<unsigned char>(own.back()) <= ' ') own.remove_suffix(1);
  // A comment that cannot accept anything is told, and kept as one that
  // accepts nothing, so that it is reported as unused when that is asked.
  const auto acceptsNothing = [&](std::string why) {
    found.warnings.push_back({lineNo, std::move(why)});
    found.comments.push_back({lineNo, lineNo, 0, std::string(own), gap});
  };
  std::int64_t applies = lineNo;
  std::string_view kind = "IGNORE";
  for (const std::string_view verb : {"IGNORE-NEXT-LINE", "IGNORE-FILE", "IGNORE"}) {
    std::string_view rest = text;
    if (TakeWord(rest, verb) && (rest.empty() || BlankChars.Has(rest.front()))) {
      kind = verb;
      text = rest;
      break;
    }
    if (verb == "IGNORE")
      return acceptsNothing("not an ahk-pitfalls comment: ignore, ignore-next-line or ignore-file was expected; it accepts nothing");
  }
  if (kind != "IGNORE") {
    const bool file = kind == "IGNORE-FILE";
    if (!ownLine)
      return acceptsNothing(std::string(file ? "ignore-file" : "ignore-next-line") +
                            " counts only on a comment line of its own; it accepts nothing");
    if (file && lineNo > found.headLines)
      return acceptsNothing("ignore-file counts only in the script's head, before its first line of code; it accepts nothing");
    applies = file ? 0 : lineNo + 1;
  }
  RuleSet rules = 0;
  bool any = false, unknown = false;
  for (std::size_t i = 0; i <= text.size();) {
    std::size_t end = i;
    while (end < text.size() && text[end] != ',' && !BlankChars.Has(text[end])) ++end;
    const std::string_view name = text.substr(i, end - i);
    i = end + 1;
    if (name.empty()) continue;
    any = true;
    if (const int rule = RuleNamed(name)) {
      rules |= RuleSet{1} << (rule - 1);
    } else {
      unknown = true;
      found.warnings.push_back({lineNo, "unknown rule '" + std::string(name) + "' in an ahk-pitfalls comment"});
    }
  }
  // No name: every pitfall. Its own unused-ignore finding is not among them.
  if (!any) rules = kAllRules;
  if (!rules && unknown) {
    found.warnings.back().second += "; it accepts nothing";
    found.comments.push_back({lineNo, lineNo, 0, std::string(own), gap});
    return;
  }
  found.comments.push_back({lineNo, applies, rules, std::string(own), gap});
  // A comment applies to its own line or the next, so these stay in order.
  if (applies == 0) found.fileRules |= rules;
  else found.lineRules.push_back({applies, rules});
}


bool HeadWatch::InHead(std::int64_t lineNo, std::string_view raw, std::size_t semicolon) {
  if (ended) return false;
  // Notepad opens line 1 of the files it saves with a byte order mark.
  if (lineNo == 1 && raw.starts_with("\xEF\xBB\xBF")) {
    raw.remove_prefix(3);
    if (semicolon != std::string_view::npos) semicolon -= 3;
  }
  // As v1 reads them, which the fixes' model does too.
  if (InCommentBlock(TrimBlanks(raw), inBlock)) return true;
  ended = !NormaliseLineAt(raw, semicolon).empty();
  return !ended;
}

namespace {

constexpr std::string_view kMark = "AHK-PITFALLS:";

// Whether the mark follows a ';' anywhere in `text`, blanks first.
bool AnyMark(std::string_view text) {
  const char* const end = text.data() + text.size();
  for (const char* from = text.data();;) {
    const void* found = std::memchr(from, ';', static_cast<std::size_t>(end - from));
    if (!found) return false;
    const char* c = static_cast<const char*>(found) + 1;
    from = c;
    while (c < end && BlankChars.Has(*c)) ++c;
    if (static_cast<std::size_t>(end - c) < kMark.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < kMark.size() && same; ++i) {
      const char m = kMark[i];
      same = c[i] == m || (m >= 'A' && m <= 'Z' && c[i] == m + 32);
    }
    if (same) return true;
  }
}

// What has been read of a source.
class Watched : public ByteSource {
 public:
  explicit Watched(ByteSource& source) : source_(source) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = source_.Read(buffer, size);
    read = read || n > 0;
    return n;
  }
  bool read = false;

 private:
  ByteSource& source_;
};

}  // namespace

// The head is read as the check reads lines, so that it ends where the
// check's first line of code is.
CommentMarks FindCommentMarks(std::string_view text, ByteSource* rest, bool lookForAny) {
  CommentMarks marks;
  MemorySource memory(text);
  std::optional<Watched> watched;
  std::optional<PrefixedSource> both;
  if (rest) both.emplace(text, watched.emplace(*rest));
  ScriptReader reader(rest ? static_cast<ByteSource&>(*both) : memory, kScriptBufferSize);
  IgnoreComments head;
  HeadWatch watch;
  std::int64_t lineNo = 0;
  while (!reader.AtEnd()) {
    const std::string_view raw = reader.ReadLine();
    if (reader.Tail() || !watch.InHead(lineNo + 1, raw, reader.Semicolon())) break;
    ++lineNo;
    if (reader.Semicolon() != std::string_view::npos) ScanLine(head, lineNo, raw, reader.CommentGap());
  }
  marks.headLines = lineNo;
  marks.fileRules = head.fileRules;
  marks.readRest = watched && watched->read;
  // The byte 0x1A ends the text, as the rules read it.
  marks.any = rest || !lookForAny || AnyMark(text.substr(0, text.find('\x1a')));
  return marks;
}

void IgnoringSink::CommentLine(std::int64_t lineNo, std::string_view line, const LineGap& gap) {
  ScanLine(comments, lineNo, line, gap);
  // What accepts findings of the whole script was found before the check.
  comments.fileRules = fileRules_;
}

void IgnoringSink::AddFinding(const Finding& finding) {
  Finding::Accepted accepted = Finding::Accepted::No;
  if (comments.Accepts(finding.line, finding.rule)) {
    accepted = Finding::Accepted::ByComment;
    if (trackUse_) {
      acceptedRules_ |= RuleSet{1} << (finding.rule - 1);
      // The line comments that apply to this line stand on it or the one
      // before, at the end of those read so far.
      used_.resize(comments.comments.size(), false);
      for (std::size_t i = comments.comments.size(); i-- > 0;) {
        const IgnoreComments::Comment& c = comments.comments[i];
        if (c.line < finding.line - 1) break;
        if (c.applies == finding.line && HasRule(c.rules, finding.rule)) used_[i] = true;
      }
    }
  }
  else if (baseline_ && baseline_->Accepts(path_, finding)) accepted = Finding::Accepted::ByBaseline;
  if (accepted == Finding::Accepted::No) {
    ++reported;
    report_.AddFinding(finding);
    enough = report_.enough;
    return;
  }
  if (!report_.TakesAccepted()) return;
  Finding marked = finding;
  marked.accepted = accepted;
  report_.AddFinding(marked);
}

void IgnoringSink::ReportUnusedComments() {
  if (!trackUse_) return;
  const std::vector<IgnoreComments::Comment>& all = comments.comments;
  used_.resize(all.size(), false);
  const auto unused = [&](std::size_t i) {
    return !used_[i] && !(all[i].applies == 0 && (all[i].rules & acceptedRules_) != 0);
  };
  // An unused comment's finding is accepted as any other, by a comment that
  // names unused-ignore for its line or the whole script; that comment is
  // then used. Such a comment for the whole script is settled last, as it
  // is used when it accepted another's.
  constexpr RuleSet kUnused = RuleSet{1} << (kUnusedIgnore - 1);
  const auto forTheScript = [&](std::size_t i) { return all[i].applies == 0 && (all[i].rules & kUnused); };
  std::vector<char> accepted(all.size(), false);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (forTheScript(i) || !unused(i) || !comments.Accepts(all[i].line, kUnusedIgnore)) continue;
    accepted[i] = true;
    if (HasRule(comments.fileRules, kUnusedIgnore)) acceptedRules_ |= kUnused;
    for (std::size_t j = 0; j < all.size(); ++j)
      if (all[j].applies == all[i].line && (all[j].rules & kUnused)) used_[j] = true;
  }
  for (std::size_t i = 0; i < all.size(); ++i) accepted[i] = accepted[i] || (forTheScript(i) && unused(i));
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!accepted[i] && !unused(i)) continue;
    if (accepted[i] && !report_.TakesAccepted()) continue;
    const std::string_view statement = all[i].text;
    const std::string_view snippet = SnippetOf(statement);
    const std::size_t after = snippet.data() + snippet.size() - statement.data();
    const bool cut = after < statement.size() && (static_cast<unsigned char>(statement[after]) & 0xC0) == 0x80;
    Finding finding{all[i].line, kUnusedIgnore, {}, snippet, cut, statement};
    finding.gap = all[i].gap;
    if (accepted[i]) {
      finding.accepted = Finding::Accepted::ByComment;
    } else {
      ++reported;
    }
    report_.AddFinding(finding);
  }
}
