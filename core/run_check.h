#pragma once

#include <cstdint>
#include <string>

#include "finding.h"
#include "ignore_comments.h"
#include "report_sink.h"
#include "script_file.h"

// Where the check command tells what went wrong: the window shows a modal
// message box, the command line writes to standard error.
class CheckMessages {
 public:
  virtual ~CheckMessages() = default;
  virtual void ShowMessage(const std::string& text) = 0;
};

enum class CheckOutcome {
  Clean,      // checked, nothing found
  Findings,   // checked, something found
  Message,    // a path message was shown; the report is untouched
  ReadError,  // reading failed; the findings so far stay, no summary
};

// The OK button: checks the script at `path` (exactly as typed) into
// `report`, then adds the summary and the time the check took, written with
// the front end's `decimalSeparator`. With `honourIgnores` (the command
// line), findings that the script's comments accept are marked ignored and
// left out of the count, and the comments that cannot be read are told as
// messages; the window reports every finding. "-" cannot be opened twice.
// `baseline`, when given, accepts more findings, comments or not. With
// `reportUnusedIgnores` too, each comment that accepts nothing is reported
// as a finding, after the script's others.
CheckOutcome RunCheck(const std::string& path, ReportSink& report, std::int32_t tabWidth,
                      const std::string& decimalSeparator, CheckMessages& messages,
                      ScriptFiles& files = SystemFiles(), RuleSet rules = kAllRules,
                      bool honourIgnores = false, AcceptedFindings* baseline = nullptr,
                      bool reportUnusedIgnores = false);

// "Successful check at S seconds" for a check that took `milliseconds`,
// with S rounded to one decimal and written with `decimalSeparator`.
std::string TimingLine(std::int64_t milliseconds, const std::string& decimalSeparator);
