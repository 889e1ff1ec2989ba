/*
 * Exercises RunCheck through the outcome it returns, the lines it leaves in the report and the
 * messages it shows. Scripts are real files in a scratch folder, or come through a ScriptFiles
 * passed as the last argument, which makes opening or reading fail, stall or meet a file that has
 * just changed. Elapsed times differ between runs, so WithoutTime masks the figure before a whole
 * report is compared, while TimingLine's rounding is tested on fixed milliseconds.
 */
#include "run_check.h"

#include "scratch_dir.h"
#include "timing_line.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <functional>
#include <system_error>

namespace {

namespace fs = std::filesystem;

class RecordedMessages : public CheckMessages {
 public:
  // Messages pile up across runs, so a test that calls RunCheck repeatedly must clear the list or
  // look only at its last entry.
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

class ScriptDir : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    return scratch_.Write(name, bytes);
  }

  ScratchDir scratch_;
  // Initialised from scratch_, so it must stay declared after it: members are built in the order
  // of declaration.
  const fs::path dir_ = scratch_.path();
  LineList report_;
  RecordedMessages messages_;
};

TEST_F(ScriptDir, CleanScriptGivesTheSummaryAndTheTime) {
  const std::string path = Write("clean.ahk", "x := 1\nif (x)\n{\n}\n");
  // An old line put in first shows that a run replaces the report instead of adding to it.
  report_.lines = {"old"};
  EXPECT_EQ(RunCheck(path, report_, 4, ".", messages_), CheckOutcome::Clean);
  report_.lines.back() = WithoutTime(report_.lines.back());
  EXPECT_EQ(report_.lines, (std::vector<std::string>{"Well Done! No Errors Found.",
                                                     "Successful check at #.# seconds"}));
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ScriptDir, FindingsAreFollowedByTheirCount) {
  // The CRLF ends must not show up in the findings, which quote each line without its carriage
  // return.
  const std::string path = Write("three.ahk", "x = 1\r\ny = 2\r\nLoop, 3\r\n");
  EXPECT_EQ(RunCheck(path, report_, 4, ".", messages_), CheckOutcome::Findings);
  report_.lines.back() = WithoutTime(report_.lines.back());
  EXPECT_EQ(report_.lines,
            (std::vector<std::string>{
                "Line 1: \"=\" usage as assignment   ==> x = 1",
                "Line 2: \"=\" usage as assignment   ==> y = 2",
                "Line 3: \"LOOP\" shoud be followed by  \"%\", \"{\" or digit   ==> Loop, 3", "",
                "Found 3 error(s)", "Successful check at #.# seconds"}));
}

TEST_F(ScriptDir, TabWidthReachesTheChecker) {
  // At width 4 the tab and the four spaces both reach column 4; at width 2 the tab reaches only
  // column 2, so the two lines no longer align. The same bytes therefore give different outcomes
  // if the width is passed on.
  const std::string path = Write("tabs.ahk", "while (a)\n\tx := 1\n    y := 2\n");
  EXPECT_EQ(RunCheck(path, report_, 4, ".", messages_), CheckOutcome::Findings);
  EXPECT_EQ(RunCheck(path, report_, 2, ".", messages_), CheckOutcome::Clean);
}

TEST_F(ScriptDir, PathProblemsAreToldAndLeaveTheReport) {
  fs::create_directory(dir_ / "folder");
  const std::string missing = ScratchDir::Utf8(dir_ / "missing.ahk");
  const std::string folder = ScratchDir::Utf8(dir_ / "folder");
#ifdef _WIN32
  // The literal is split after \xbc because the f of "fung" is a hex digit and would be read as
  // part of the escape.
  const std::string oddName = Write("Pr\xc3\xbc" "fung \xc3\xa4\xe2\x82\xac \xe6\x97\xa5.ahk", "x = 1\n");
  const std::vector<std::string> devices = {"NUL", "CON", "COM1", "\\\\.\\pipe\\none", folder + "\\"};
#else
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  // A line break and a byte that is not valid UTF-8 are both legal in a POSIX file name.
  const std::string oddName = Write("odd\nname\xff.ahk", "x = 1\n");
  const std::vector<std::string> devices = {"/dev/zero", ScratchDir::Utf8(dir_ / "fifo"),
                                            oddName + " "};  // nothing is trimmed
#endif
  // The name is put into the message unchanged: a single space between "File " and " does not
  // exist" gives three spaces in a row.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"", "File name is empty"},
      {" ", "File   does not exist"},
      {missing, "File " + missing + " does not exist"},
      {folder, "File " + folder + " does not exist"},
  };
  for (const std::string& device : devices) cases.push_back({device, "File " + device + " does not exist"});
  for (const auto& [path, message] : cases) {
    // Unlike a clean run, one that ends in a message must leave these earlier lines alone.
    report_.lines = {"from the run before"};
    messages_.shown.clear();
    EXPECT_EQ(RunCheck(path, report_, 4, ".", messages_), CheckOutcome::Message) << path;
    EXPECT_EQ(messages_.shown, std::vector<std::string>{message});
    EXPECT_EQ(report_.lines, std::vector<std::string>{"from the run before"});
  }
  // Any name is handed to the file system as it is.
  EXPECT_EQ(RunCheck(oddName, report_, 4, ".", messages_), CheckOutcome::Findings);
}

// Files whose opening or reading fails on demand.
class BrokenFiles : public ScriptFiles {
 public:
  // Sets the owner's open flag for exactly as long as it lives, so a test can see whether RunCheck
  // let go of the file. It keeps a reference, so the BrokenFiles must outlive it.
  class Source : public ByteSource {
   public:
    Source(BrokenFiles& owner) : owner_(owner) { owner_.open = true; }
    ~Source() override { owner_.open = false; }
    // The first call delivers up to 13 bytes, two complete lines and the start of a third; the
    // next one throws. given_ is set on the first call whatever the size, so a buffer under 13
    // bytes would lose the rest.
    std::size_t Read(char* buffer, std::size_t size) override {
      if (given_) throw std::system_error(EIO, std::generic_category());
      given_ = true;
      const std::string bytes = "x = 1\ny = 2\nz";
      const std::size_t n = std::min(size, bytes.size());
      std::copy_n(bytes.data(), n, buffer);
      return n;
    }

   private:
    BrokenFiles& owner_;
    bool given_ = false;
  };

  bool IsRegularFile(const std::string&) override { return true; }
  std::unique_ptr<ByteSource> Open(const std::string&) override {
    // A null source is how Open reports failure; RunCheck turns it into the "Could not open"
    // message.
    if (!opens) return nullptr;
    return std::make_unique<Source>(*this);
  }

  bool opens = true;
  bool open = false;
};

TEST(RunCheck, FileThatCannotBeOpened) {
  BrokenFiles files;
  files.opens = false;
  LineList report;
  report.lines = {"kept"};
  RecordedMessages messages;
  EXPECT_EQ(RunCheck("locked.ahk", report, 4, ".", messages, files), CheckOutcome::Message);
  EXPECT_EQ(messages.shown, std::vector<std::string>{"Could not open the file locked.ahk"});
  EXPECT_EQ(report.lines, std::vector<std::string>{"kept"});
}

TEST(RunCheck, ReadErrorKeepsTheFindingsSoFarAndClosesTheFile) {
  BrokenFiles files;
  LineList report;
  RecordedMessages messages;
  EXPECT_EQ(RunCheck("disk.ahk", report, 4, ".", messages, files), CheckOutcome::ReadError);
  // The unfinished third line "z" adds nothing, and neither the count nor the timing line follows
  // after a read error.
  EXPECT_EQ(report.lines, (std::vector<std::string>{"Line 1: \"=\" usage as assignment   ==> x = 1",
                                                    "Line 2: \"=\" usage as assignment   ==> y = 2"}));
  EXPECT_EQ(messages.shown,
            std::vector<std::string>{"Could not read the file disk.ahk: Input/output error"});
  EXPECT_FALSE(files.open);
}

TEST(TimingLine, RoundsToOneDecimalWithTheGivenSeparator) {
  // Halves round up: 49 ms gives 0.0 and 50 ms gives 0.1. A carry passes into the seconds, 61999
  // ms giving 62.0, and they are not split into minutes.
  const std::tuple<std::int64_t, const char*, std::string> cases[] = {
      {0, ".", "Successful check at 0.0 seconds"},
      {49, ".", "Successful check at 0.0 seconds"},
      {50, ".", "Successful check at 0.1 seconds"},
      {1234, ",", "Successful check at 1,2 seconds"},
      {61999, ".", "Successful check at 62.0 seconds"},
  };
  for (const auto& [ms, sep, line] : cases) EXPECT_EQ(TimingLine(ms, sep), line);
}

// A script that takes 300 ms to read: the timing line gives at least that,
// however slow the machine, with the separator given.
TEST(RunCheck, TheTimingLineGivesTheTimeTheCheckTook) {
  class SlowFiles : public ScriptFiles {
   public:
    bool IsRegularFile(const std::string&) override { return true; }
    std::unique_ptr<ByteSource> Open(const std::string&) override {
      class Slow : public ByteSource {
       public:
        std::size_t Read(char* buffer, std::size_t size) override {
          // Returning 0 marks the end of the script, so the delay is spent once, on the single
          // byte delivered.
          if (given_ || size == 0) return 0;
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          given_ = true;
          buffer[0] = 'x';
          return 1;
        }
        bool given_ = false;
      };
      return std::make_unique<Slow>();
    }
  } files;
  LineList report;
  RecordedMessages messages;
  RunCheck("slow.ahk", report, 4, ",", messages, files);
  // Has to be an ASSERT, since back() on an empty vector is undefined.
  ASSERT_FALSE(report.lines.empty());
  const std::string line = report.lines.back();
  EXPECT_EQ(WithoutTime(line), "Successful check at #,# seconds");
  const std::size_t at = std::string("Successful check at ").size();
  // Cuts out what lies between the fixed words: for "Successful check at 0,3 seconds", 31 - 20 - 8
  // leaves the 3 characters "0,3".
  std::string figure = line.substr(at, line.size() - at - std::string(" seconds").size());
  // std::stod expects the point of the default C locale and would stop at the comma, reading 0,3
  // as 0.
  figure[figure.find(',')] = '.';
  EXPECT_GE(std::stod(figure), 0.3) << line;
}

}  // namespace

namespace {

// The real file system, with a change made to the script between the path
// checks and the opening.
class ChangingFiles : public ScriptFiles {
 public:
  explicit ChangingFiles(std::function<void(const std::string&)> change) : change_(change) {}
  bool IsRegularFile(const std::string& path) override {
    // Taken before the change is made, so the caller gets an answer that is already out of date
    // when it calls Open.
    const bool regular = SystemFiles().IsRegularFile(path);
    change_(path);
    return regular;
  }
  std::unique_ptr<ByteSource> Open(const std::string& path) override {
    return SystemFiles().Open(path);
  }

 private:
  std::function<void(const std::string&)> change_;
};

TEST_F(ScriptDir, ScriptChangedBetweenTheChecksAndTheReading) {
  const std::string path = Write("moving.ahk", "x = 1\ny = 2\n");

  ChangingFiles disappears([](const std::string& p) { fs::remove(p); });
  EXPECT_EQ(RunCheck(path, report_, 4, ".", messages_, disappears), CheckOutcome::Message);
  EXPECT_EQ(messages_.shown.back(), "Could not open the file " + path);

#ifndef _WIN32
  // Swapped for a FIFO with no writer: opening must not wait for one.
  ChangingFiles becomesFifo([](const std::string& p) {
    // mkfifo fails on a path that exists, so the script has to go first.
    fs::remove(p);
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
  });
  Write("moving.ahk", "x = 1\n");
  EXPECT_EQ(RunCheck(path, report_, 4, ".", messages_, becomesFifo), CheckOutcome::Message);
  EXPECT_EQ(messages_.shown.back(), "Could not open the file " + path);
  // Without this, the next Write would meet the FIFO instead of creating a regular file.
  fs::remove(path);

#endif
  // Six bytes are exactly "x = 1\n", so the second finding disappears with its line.
  ChangingFiles shrinks([](const std::string& p) { fs::resize_file(p, 6); });
  Write("moving.ahk", "x = 1\ny = 2\n");
  EXPECT_EQ(RunCheck(path, report_, 4, ".", messages_, shrinks), CheckOutcome::Findings);
  EXPECT_EQ(report_.lines.front(), "Line 1: \"=\" usage as assignment   ==> x = 1");
  // One finding, the blank line, the count and the timing line.
  EXPECT_EQ(report_.lines.size(), 4u);
}

}  // namespace
