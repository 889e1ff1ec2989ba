#pragma once

#include <string>
#include <vector>

#include "finding.h"

// The ordered lines of a report. The checker empties it and adds one line per
// finding; the check command adds the summary and timing lines. Front ends
// that want the findings as data override AddFinding.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void Clear() = 0;
  virtual void AddLine(const std::string& line) = 0;
  virtual void AddFinding(const Finding& finding) { AddLine(FormatFinding(finding)); }
};

// A report kept as a list of lines.
class LineList : public ReportSink {
 public:
  void Clear() override { lines.clear(); }
  void AddLine(const std::string& line) override { lines.push_back(line); }

  std::vector<std::string> lines;
};
