#include "window_check.h"

#include "display_text.h"
#include "run_check.h"

namespace {

// The report as a window shows it, one decoded line per report line.
class DisplayLines : public ReportSink {
 public:
  explicit DisplayLines(std::vector<std::string>& lines) : lines_(lines) {}
  void Clear() override { lines_.clear(); }
  void AddLine(const std::string& line) override { lines_.push_back(DisplayText(line)); }
  void AddFinding(const Finding& finding) override {
    lines_.push_back(DisplayText(FormatFinding(finding), finding.snippetCutInCharacter));
  }

 private:
  std::vector<std::string>& lines_;
};

// Holds the messages of a run until the window shows the report.
class HeldMessages : public CheckMessages {
 public:
  explicit HeldMessages(std::vector<std::string>& held) : held_(held) {}
  void ShowMessage(const std::string& text) override { held_.push_back(DisplayText(text)); }

 private:
  std::vector<std::string>& held_;
};

}  // namespace

WindowCheck CheckForWindow(const std::string& path, std::int32_t tabWidth,
                           const std::string& decimalSeparator, ScriptFiles& files) {
  WindowCheck check;
  DisplayLines report(check.lines);
  HeldMessages messages(check.messages);
  // A run stopped by a path message leaves the report as it was; otherwise
  // the window shows what was found, also the findings before a read error.
  check.showReport = RunCheck(path, report, tabWidth, decimalSeparator, messages, files) !=
                     CheckOutcome::Message;
  return check;
}
