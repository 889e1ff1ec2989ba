#pragma once

#include <cstdint>
#include <string>

#include "report_sink.h"
#include "script_check.h"
#include "script_file.h"

// Where the check command tells what went wrong: the window shows a modal
// message box.
class CheckMessages {
 public:
  virtual ~CheckMessages() = default;
  virtual void ShowMessage(const std::string& text) = 0;
};

// The OK button: checks the script at `path` (exactly as typed) into
// `report`, every finding reported, then adds the summary and the time the
// check took, written with the front end's `decimalSeparator`. What stops
// the check is told through `messages`: a path message leaves the report
// untouched, a read error leaves the findings so far with no summary.
CheckOutcome RunCheck(const std::string& path, ReportSink& report, std::int32_t tabWidth,
                      const std::string& decimalSeparator, CheckMessages& messages,
                      ScriptFiles& files = SystemFiles());

// "Successful check at S seconds" for a check that took `milliseconds`,
// with S rounded to one decimal and written with `decimalSeparator`.
std::string TimingLine(std::int64_t milliseconds, const std::string& decimalSeparator);
