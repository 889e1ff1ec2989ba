#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "finding.h"

// The first letter, in either case, of the mark that opens every comment a
// sink reads ("ahk-pitfalls:"): a comment line in which no ';' is followed
// past blanks by it may not be handed over.
inline constexpr char kCommentMarkFirst = 'A';

// The ordered lines of a report. The checker empties it and adds one line per
// finding; the check command adds the summary and timing lines. Front ends
// that want the findings as data override AddFinding.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void Clear() = 0;
  virtual void AddLine(const std::string& line) = 0;
  virtual void AddFinding(const Finding& finding) { AddLine(FormatFinding(finding)); }
  // Whether findings that a comment or a baseline accepted reach this sink
  // (marked so): only those that show them want them.
  virtual bool TakesAccepted() const { return false; }

  // When set, CheckScript hands over each line that holds a ';' followed
  // past blanks by kCommentMarkFirst, and perhaps other lines with a ';',
  // before it reports that line's findings, so that the ignore comments can
  // be read in the same pass as the rules. `gap` is what the line leaves out
  // before its ';' when its statement was too long to hold (LineTail).
  bool wantsCommentLines = false;
  // Set by a sink that has what it needs, such as whether anything is
  // reported at all: the check ends after the finding that set it.
  bool enough = false;
  virtual void CommentLine(std::int64_t lineNo, std::string_view line, const LineGap& gap) {
    (void)lineNo, (void)line, (void)gap;
  }
};

// A report kept as a list of lines.
class LineList : public ReportSink {
 public:
  void Clear() override { lines.clear(); }
  void AddLine(const std::string& line) override { lines.push_back(line); }

  std::vector<std::string> lines;
};
