/*
 * Runs one script's check for a front end and times it. Findings go straight to the report, and a
 * check that got through the file adds a summary and then the time taken.
 */
#include "run_check.h"

#include <chrono>

std::string TimingLine(std::int64_t milliseconds, const std::string& decimalSeparator) {
  // Adding 50 before the integer division rounds to the nearest tenth: 1249 ms gives 12, told as
  // 1.2, and 1250 ms gives 13, told as 1.3.
  const std::int64_t tenths = (milliseconds + 50) / 100;
  return "Successful check at " + std::to_string(tenths / 10) + decimalSeparator +
         std::to_string(tenths % 10) + " seconds";
}

CheckOutcome RunCheck(const std::string& path, ReportSink& report, std::int32_t tabWidth,
                      const std::string& decimalSeparator, CheckMessages& messages,
                      ScriptFiles& files) {
  // A monotonic clock: a change of the wall clock cannot distort the time.
  const auto start = std::chrono::steady_clock::now();
  ScriptPlan plan;  // the window reports every finding, with no project settings
  plan.options.tabWidth = tabWidth;
  const ScriptResult result = CheckOneScript({path}, plan, report, files);
  if (!result.message.empty()) messages.ShowMessage(result.message);
  // Returns before the summary, which would otherwise count a script that was not read to its end.
  if (result.outcome == CheckOutcome::Message || result.outcome == CheckOutcome::ReadError)
    return result.outcome;
  AddSummary(report, result.reported);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  report.AddLine(TimingLine(elapsed.count(), decimalSeparator));
  return result.outcome;
}
