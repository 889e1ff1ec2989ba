#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report_sink.h"
#include "rules.h"
#include "script_reader.h"

// The comments that accept findings, in any case:
//   x = 1 ; ahk-pitfalls: ignore pitfall-2        this line, the rules named
//   ; ahk-pitfalls: ignore                         (no names: every rule)
//   ; ahk-pitfalls: ignore-next-line pitfall-3     the next line
//   ; ahk-pitfalls: ignore-file pitfall-4          the whole script
// Names are separated by commas or blanks, each a rule's number or code
// (RuleNamed); unused-ignore accepts the findings of unused comments. The
// last two count only on a comment line of its own, and ignore-file only in
// the script's head, before its first line of code, so that the check
// knows them before it reads on; elsewhere, or when no name is a rule, the
// comment accepts nothing.
struct IgnoreComments {
  struct Comment {
    std::int64_t line;  // where it is
    std::int64_t applies;  // the line it accepts findings on, 0 for the whole script
    RuleSet rules;  // 0: it accepts nothing (misplaced, or naming no rule)
    std::string text;  // its line, without the blanks at its end
    LineGap gap;       // what `text` leaves out of the line before its ';' (LineTail)
  };
  std::vector<Comment> comments;
  // What could not be read: "LINE: text", one for each name that is no rule
  // and each comment of a kind that does not belong where it is.
  std::vector<std::pair<std::int64_t, std::string>> warnings;

  // Whether a comment accepts a finding of `rule` on `line`.
  bool Accepts(std::int64_t line, int rule) const;

  // What Accepts looks up: the rules of the whole script, and each line's,
  // in line order as the comments come.
  RuleSet fileRules = 0;
  std::vector<std::pair<std::int64_t, RuleSet>> lineRules;
  // How many lines the script's head has, where ignore-file counts.
  std::int64_t headLines = INT64_MAX;
};

// Where a script's head ends, read line by line as the check reads them:
// at its first line of code. Blank lines, comments and comment blocks are
// none, nor is line 1's byte order mark.
struct HeadWatch {
  // Whether line `lineNo` (its bytes `raw`, with `semicolon` where its
  // first ';' is) is one of the head's; false from the first line of code on.
  bool InHead(std::int64_t lineNo, std::string_view raw, std::size_t semicolon);
  bool inBlock = false;  // in a comment block
  bool ended = false;
};


// What a look at a script's head tells before its check: its ignore-file
// comments, which apply from its first line, where its head ends, and
// whether the script may hold an ignore comment at all. The text is the
// script as the rules read it, UTF-16 decoded.
struct CommentMarks {
  bool any = false;  // a mark (a ';' with "ahk-pitfalls:" after it) may be in the text
  RuleSet fileRules = 0;
  std::int64_t headLines = 0;  // the lines before the first line of code
  bool readRest = false;       // the head went on past `text`, into `rest`
};
// `text` is the whole script, or with `rest` its start, which `rest` goes
// on from: then only the head is read, as far as it goes, and `any` is
// true, as what follows was not looked at. Without `lookForAny`, `any` is
// true unlooked: a check whose reader marks the comments that may hold the
// mark (LineLookout) hands over those few for less than the look costs.
CommentMarks FindCommentMarks(std::string_view text, ByteSource* rest = nullptr, bool lookForAny = true);


// The ignore comments of one line (its bytes as read, comment included),
// added to `found`.
void ScanLine(IgnoreComments& found, std::int64_t lineNo, std::string_view line, const LineGap& gap = {});

// Findings accepted beyond a script's comments, such as a baseline's.
class AcceptedFindings {
 public:
  virtual ~AcceptedFindings() = default;
  // Whether the finding of the script at `path` is accepted; called once
  // for each finding that no comment accepts, in the script's order.
  virtual bool Accepts(const std::string& path, const Finding& finding) = 0;
  // What it accepts in one more check of a script checked already, as in
  // the first: that check uses up none of what it accepts. Itself for
  // those that use nothing up.
  virtual std::shared_ptr<AcceptedFindings> ForAnotherCheck() {
    return std::shared_ptr<AcceptedFindings>(this, [](AcceptedFindings*) {});
  }
};

// Passes findings on to `report`, those a comment or `baseline` accepts
// marked so (and only when `report` takes them), and counts the others.
class IgnoringSink : public ReportSink {
 public:
  // The comments are read line by line as the check goes (CommentLine),
  // each before its line's findings; those of the whole script, in
  // `marks`, were found before the check.
  IgnoringSink(ReportSink& report, const CommentMarks& marks, AcceptedFindings* baseline = nullptr,
               std::string path = {})
      : report_(report), baseline_(baseline), path_(std::move(path)), fileRules_(marks.fileRules) {
    comments.fileRules = marks.fileRules;
    comments.headLines = marks.headLines;
    wantsCommentLines = true;
  }
  void Clear() override { report_.Clear(); }
  void AddLine(const std::string& line) override { report_.AddLine(line); }
  void AddFinding(const Finding& finding) override;
  void CommentLine(std::int64_t lineNo, std::string_view line, const LineGap& gap) override;
  std::int64_t reported = 0;
  IgnoreComments comments;  // those read so far

  // Keeps track of the comments that accept a finding, for
  // ReportUnusedComments.
  void TrackUse() { trackUse_ = true; }
  // Reports each comment that accepted nothing as a finding of its own
  // (rule kUnusedIgnore, counted), in their order.
  void ReportUnusedComments();

 private:
  ReportSink& report_;
  AcceptedFindings* baseline_;
  std::string path_;
  const RuleSet fileRules_;
  bool trackUse_ = false;
  std::vector<char> used_;     // for each line comment, once tracked
  // The rules of the findings comments accepted: a comment for the whole
  // script is used when one of its rules is among them.
  RuleSet acceptedRules_ = 0;
};
