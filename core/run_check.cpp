#include "run_check.h"

#include <chrono>
#include <exception>

#include "check_script.h"

std::string TimingLine(std::int64_t milliseconds, const std::string& decimalSeparator) {
  const std::int64_t tenths = (milliseconds + 50) / 100;
  return "Successful check at " + std::to_string(tenths / 10) + decimalSeparator +
         std::to_string(tenths % 10) + " seconds";
}

CheckOutcome RunCheck(const std::string& path, ReportSink& report, std::int32_t tabWidth,
                      const std::string& decimalSeparator, CheckMessages& messages,
                      ScriptFiles& files, RuleSet rules) {
  // A monotonic clock: a change of the wall clock cannot distort the time.
  const auto start = std::chrono::steady_clock::now();

  if (path.empty()) {
    messages.ShowMessage("File name is empty");
    return CheckOutcome::Message;
  }
  if (!files.IsRegularFile(path)) {
    messages.ShowMessage("File " + path + " does not exist");
    return CheckOutcome::Message;
  }
  std::unique_ptr<ByteSource> file = files.Open(path);
  if (!file) {
    messages.ShowMessage("Could not open the file " + path);
    return CheckOutcome::Message;
  }

  std::int64_t count = 0;
  try {
    ScriptReader script(*file, kScriptBufferSize);
    count = CheckScript(script, report, tabWidth, rules);
  } catch (const std::exception& e) {
    file.reset();
    messages.ShowMessage("Could not read the file " + path + ": " + e.what());
    return CheckOutcome::ReadError;
  }

  if (count == 0) {
    report.AddLine("Well Done! No Errors Found.");
  } else {
    report.AddLine("");
    report.AddLine("Found " + std::to_string(count) + " error(s)");
  }
  file.reset();

  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  report.AddLine(TimingLine(elapsed.count(), decimalSeparator));
  return count == 0 ? CheckOutcome::Clean : CheckOutcome::Findings;
}
