#include "parallel_check.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// Messages go into the same file as the output, so that the test sees
// their order relative to it.
class FileMessages : public CheckMessages {
 public:
  explicit FileMessages(std::FILE* out) : out_(out) {}
  void ShowMessage(const std::string& text) override { std::fprintf(out_, "message: %s\n", text.c_str()); }

 private:
  std::FILE* out_;
};

// A check that writes lines, findings and messages, and takes a time that
// varies from script to script, so that later scripts often finish first.
CheckOutcome FakeCheck(const ScriptToCheck& script, ScriptSink& sink) {
  const std::string& path = script.path;
  ReportSink& report = sink;
  CheckMessages& messages = sink;
  const int n = std::stoi(path);
  if (n % 7 == 0) {
    sink.Skipped(n % 14 == 0);
    return CheckOutcome::Clean;
  }
  std::this_thread::sleep_for(std::chrono::microseconds((n * 7919) % 13 * 300));
  if (n % 5 == 0) {
    messages.ShowMessage("File " + path + " does not exist");
    return CheckOutcome::Message;
  }
  for (int i = 0; i < n % 4; ++i) {
    const std::string statement = "   x = " + std::to_string(n * 100 + i) + "  ";
    report.AddFinding(Finding{i + 1, 2, {}, std::string_view(statement).substr(3, 8), false,
                              std::string_view(statement).substr(0, 11)});
  }
  report.AddLine("summary of " + path);
  sink.EndScript(n % 4, n);
  return n % 4 ? CheckOutcome::Findings : CheckOutcome::Clean;
}

// What was written to `file`, which is closed.
std::string Contents(std::FILE* file) {
  std::fflush(file);
  std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  return text;
}

std::string CheckInto(const std::vector<std::string>& scripts, int jobs, const std::string& format,
                std::vector<CheckOutcome>& outcomes) {
  std::FILE* file = std::tmpfile();
  std::unique_ptr<Output> output;
  if (format == "json") output = std::make_unique<JsonOutput>(file);
  else if (format == "gcc") output = std::make_unique<GccOutput>(file);
  else output = std::make_unique<ReportOutput>(file);
  FileMessages messages(file);
  // Found slowly, so that checks run while more are being found.
  const FindScripts find = [&](const std::function<void(ScriptToCheck)>& add) {
    for (const std::string& script : scripts) {
      if (std::stoi(script) % 9 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      add({script, {}});
    }
  };
  outcomes = CheckAll(
      find,
      [&] {
        output->BeginAll();
        return true;
      },
      jobs, *output, messages, FakeCheck);
  output->EndAll();
  return Contents(file);
}

// Scripts "1", "2" and "3", found at once, checked by `check` in gcc.
std::string CheckThree(int jobs, const CheckOne& check) {
  std::FILE* file = std::tmpfile();
  GccOutput output(file);
  FileMessages messages(file);
  const FindScripts find = [](const std::function<void(ScriptToCheck)>& add) {
    for (const char* path : {"1", "2", "3"}) add({path, {}});
  };
  CheckAll(find, [] { return true; }, jobs, output, messages, check);
  return Contents(file);
}

TEST(CheckAll, ManyJobsWriteWhatOneJobWrites) {
  std::vector<std::string> scripts;
  for (int i = 1; i <= 60; ++i) scripts.push_back(std::to_string(i));
  for (const char* format : {"report", "gcc", "json"}) {
    std::vector<CheckOutcome> one, many;
    const std::string serial = CheckInto(scripts, 1, format, one);
    ASSERT_NE(serial.find("message: File 5 does not exist\n"), std::string::npos);
    if (std::string(format) == "json") {
      ASSERT_NE(serial.find("{\"file\":\"7\",\"skipped\""), std::string::npos);
    }
    for (int jobs : {2, 3, 8}) {
      EXPECT_EQ(CheckInto(scripts, jobs, format, many), serial) << format << " with " << jobs << " jobs";
      EXPECT_EQ(many, one);
    }
  }
  std::vector<CheckOutcome> single;
  EXPECT_EQ(CheckInto({"3"}, 4, "gcc", single), CheckInto({"3"}, 1, "gcc", single));
  EXPECT_EQ(CheckInto({}, 4, "json", single), "[]\n");
  EXPECT_TRUE(single.empty());
}

// A later script gives far more than may be held while an earlier one is
// still being checked: it waits for its turn, and nothing changes.
TEST(CheckAll, MoreThanMayBeHeldWaitsForItsTurn) {
  const std::string statement = "x = " + std::string(1000, 'y');
  auto check = [&](const ScriptToCheck& script, ScriptSink& sink) {
    const std::string& path = script.path;
    if (path == "1") std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int findings = path == "2" ? 8000 : 3;
    for (int i = 0; i < findings; ++i)
      sink.AddFinding(Finding{i + 1, 2, {}, std::string_view(statement).substr(0, 200), false, statement});
    return CheckOutcome::Findings;
  };
  EXPECT_EQ(CheckThree(3, check), CheckThree(1, check));
}

// The turn comes to a check midway, after it held a finding and a message
// and before it gives the rest: what it held goes out first, then the rest,
// in its order. (The turn passes once the first script is done; the second
// waits for that and a little more, so that its turn has most likely come.)
TEST(CheckAll, ACheckThatItsTurnReachesMidwayWritesWhatItHeldFirst) {
  const std::string statement = "x = 1";
  std::atomic<bool> firstDone{false};
  auto check = [&](const ScriptToCheck& script, ScriptSink& sink) {
    const int n = std::stoi(script.path);
    if (n == 1) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      sink.AddFinding(Finding{1, 2, {}, statement, false, statement});
      firstDone = true;
      return CheckOutcome::Findings;
    }
    sink.AddFinding(Finding{1, 2, {}, statement, false, statement});
    sink.ShowMessage("held " + script.path);
    if (n == 2) {
      while (!firstDone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    sink.AddFinding(Finding{2, 2, {}, statement, false, statement});
    sink.ShowMessage("after " + script.path);
    sink.EndScript(2, 0);
    return CheckOutcome::Findings;
  };
  auto run = [&](int jobs) {
    firstDone = false;
    return CheckThree(jobs, check);
  };
  const std::string serial = run(1);
  EXPECT_EQ(serial,
            "1:1:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n"
            "2:1:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n"
            "message: held 2\n"
            "2:2:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n"
            "message: after 2\n"
            "3:1:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n"
            "message: held 3\n"
            "3:2:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n"
            "message: after 3\n");
  EXPECT_EQ(run(3), serial);
}

// A start that says no (a wrong settings file) stops all: nothing is
// written, also by the checks that ran while the scripts were found, even
// one that gives more than may be held.
TEST(CheckAll, StartThatSaysNoWritesNothing) {
  const std::string statement = "x = " + std::string(1000, 'y');
  auto check = [&](const ScriptToCheck& script, ScriptSink& sink) {
    const std::string& path = script.path;
    const int findings = path == "2" ? 8000 : 3;
    for (int i = 0; i < findings; ++i)
      sink.AddFinding(Finding{i + 1, 2, {}, std::string_view(statement).substr(0, 200), false, statement});
    sink.ShowMessage("a message");
    return CheckOutcome::Findings;
  };
  for (const int jobs : {1, 3}) {
    std::FILE* file = std::tmpfile();
    GccOutput output(file);
    FileMessages messages(file);
    const FindScripts find = [](const std::function<void(ScriptToCheck)>& add) {
      for (const char* path : {"1", "2", "3", "4"}) {
        add({path, {}});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    };
    EXPECT_TRUE(CheckAll(find, [] { return false; }, jobs, output, messages, check).empty());
    EXPECT_EQ(Contents(file), "") << jobs << " jobs";
  }
}

}  // namespace
