#include "script_check.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "project_checks.h"
#include "test_files.h"

namespace {

// Files in memory, counting their opens. With `rewinds` false an opened
// file cannot start over; `failAt`, when set, makes reading fail there.
class MemoryFiles : public ScriptFiles {
 public:
  std::map<std::string, std::string> files;
  bool rewinds = true;
  std::size_t failAt = std::string::npos;
  int opens = 0;
  std::map<std::string, std::string> others;  // what stands at a path that is no file
  std::set<std::string> locked;                // files that cannot be opened
  bool IsRegularFile(const std::string& path) override { return files.count(path) > 0; }
  std::string WhatStandsAt(const std::string& path) override {
    return others.count(path) ? others.at(path) : std::string();
  }
  std::unique_ptr<ByteSource> Open(const std::string& path) override {
    const auto it = files.find(path);
    if (locked.count(path)) errno = EACCES;
    if (it == files.end() || locked.count(path)) return nullptr;
    ++opens;
    return std::make_unique<Source>(it->second, rewinds, failAt);
  }

 private:
  class Source : public ByteSource {
   public:
    Source(std::string_view bytes, bool rewinds, std::size_t failAt)
        : bytes_(bytes), rewinds_(rewinds), failAt_(failAt) {}
    std::size_t Read(char* buffer, std::size_t size) override {
      if (at_ >= failAt_) throw std::runtime_error("Input/output error");
      const std::size_t n = std::min({size, bytes_.size() - at_, failAt_ - at_});
      std::copy_n(bytes_.data() + at_, n, buffer);
      at_ += n;
      return n;
    }
    bool Rewind() override {
      at_ = 0;
      return rewinds_;
    }

   private:
    std::string_view bytes_;
    bool rewinds_;
    std::size_t failAt_, at_ = 0;
  };
};

// What a check gave, as one text.
struct Record : ReportSink {
  void Clear() override {}
  void AddLine(const std::string& line) override { text += "line " + line + "\n"; }
  void AddFinding(const Finding& f) override {
    text += std::to_string(f.line) + " " + std::string(RuleOf(f.rule).code) +
            (f.accepted == Finding::Accepted::ByComment ? " (comment)" : "") +
            (f.accepted == Finding::Accepted::ByBaseline ? " (baseline)" : "") + "\n";
  }
  bool TakesAccepted() const override { return true; }
  std::string text;
};

std::string Checked(const ScriptInput& input, const ScriptPlan& plan, MemoryFiles& files,
                    std::size_t holdUpTo = kHeldScript) {
  Record record;
  const ScriptResult result = CheckOneScriptHolding(input, plan, record, files, holdUpTo);
  std::string text = record.text + "reported " + std::to_string(result.reported) + "\n";
  for (const CommentWarning& w : result.warnings) text += std::to_string(w.line) + ": " + w.text + "\n";
  if (result.skipped != ScriptResult::Skipped::No) text += "skipped\n";
  return text + result.message;
}

ScriptPlan Honouring() {
  ScriptPlan plan;
  plan.honourIgnores = plan.reportUnusedIgnores = true;
  return plan;
}

// Whatever the size held, and whether the file can start over or is given
// as an editor's text, a script gives the same check: a comment at its end
// accepts findings at its start, one after a Ctrl-Z counts for nothing.
TEST(CheckOneScript, EveryWayOfReadingGivesTheSameCheck) {
  const std::string body = "x = 1\nif x\n  MsgBox\n  MsgBox\nLoop, 3\n";
  const struct {
    std::string script, want;
  } cases[] = {
      {body, "1 pitfall-2\n2 pitfall-3\n4 pitfall-1\n5 pitfall-4\nreported 4\n"},
      // ignore-file counts in the head, before the first line of code, and
      // is told after it.
      {"\n; the head\n; ahk-pitfalls: ignore-file pitfall-3, pitfall-4\n" + body,
       "4 pitfall-2\n5 pitfall-3 (comment)\n7 pitfall-1\n8 pitfall-4 (comment)\nreported 2\n"},
      {body + "; ahk-pitfalls: ignore-file pitfall-3, pitfall-4\n",
       "1 pitfall-2\n2 pitfall-3\n4 pitfall-1\n5 pitfall-4\n6 unused-ignore\nreported 5\n6: ignore-file counts only in the script's head, before its first line of code; it accepts nothing\n"},
      {"\xEF\xBB\xBF ; ahk-pitfalls: ignore-file pitfall-2\n" + body,
       "2 pitfall-2 (comment)\n3 pitfall-3\n5 pitfall-1\n6 pitfall-4\nreported 3\n"},
      {body + "\x1a; ahk-pitfalls: ignore-file pitfall-2\n",
       "1 pitfall-2\n2 pitfall-3\n4 pitfall-1\n5 pitfall-4\nreported 4\n"},
      {body + "w = 2 ; ahk-pitfalls: ignore-file pitfall-2\n; ahk-pitfalls: ignore pitfall-9\n"
              "; ahk-pitfalls: ignore-next-line pitfall-6\n; ahk-pitfalls: ignore-file pitfall-5\n",
       "1 pitfall-2\n2 pitfall-3\n4 pitfall-1\n5 pitfall-4\n6 pitfall-2\n"
       "6 unused-ignore\n7 unused-ignore\n8 unused-ignore\n9 unused-ignore\nreported 9\n"
       "6: ignore-file counts only on a comment line of its own; it accepts nothing\n"
       "7: unknown rule 'pitfall-9' in an ahk-pitfalls comment; it accepts nothing\n"
       "9: ignore-file counts only in the script's head, before its first line of code; it accepts nothing\n"},
      // unused-ignore accepts what unused comments give, for a line or the
      // whole script; the comment that accepts one is used.
      {body + "; ahk-pitfalls: ignore-next-line unused-ignore\nx := 1 ; ahk-pitfalls: ignore 2\n"
              "; ahk-pitfalls: ignore-next-line unused-ignore\nx = 1\n",
       "1 pitfall-2\n2 pitfall-3\n4 pitfall-1\n5 pitfall-4\n9 pitfall-1\n9 pitfall-2\n7 unused-ignore (comment)\n"
       "8 unused-ignore\nreported 7\n"},
      {"; ahk-pitfalls: ignore-file unused-ignore\n" + body + "x := 1 ; ahk-pitfalls: ignore\n",
       "2 pitfall-2\n3 pitfall-3\n5 pitfall-1\n6 pitfall-4\n7 unused-ignore (comment)\nreported 4\n"},
      {"\v\t; ahk-pitfalls: ignore-file pitfall-1\n" + body,
       "2 pitfall-2\n3 pitfall-3\n5 pitfall-1 (comment)\n6 pitfall-4\nreported 3\n"},
      {"; ahk-pitfalls: ignore-next-line pitfall-3\r\nif x\r\nx = 1 ; AHK-PITFALLS: IGNORE\r\n",
       "2 pitfall-3 (comment)\n3 pitfall-2 (comment)\nreported 0\n"},
  };
  for (const auto& c : cases) {
    for (const bool utf16 : {false, true}) {
      MemoryFiles files;
      // UTF-16 reads as UTF-8 with a byte order mark, held whole.
      files.files["s.ahk"] = "\xEF\xBB\xBF" + c.script;
      const std::string want = utf16 ? Checked({"s.ahk"}, Honouring(), files) : c.want;
      files.files["s.ahk"] = utf16 ? Utf16File(c.script, true) : c.script;
      const std::string_view text = c.script;
      if (!utf16) {
        EXPECT_EQ(Checked({"s.ahk", text}, Honouring(), files), c.want) << c.script;
      }
      for (const std::size_t hold : {kHeldScript, std::size_t{1}, std::size_t{9}}) {
        for (const bool rewinds : {true, false}) {
          files.rewinds = rewinds;
          files.opens = 0;
          EXPECT_EQ(Checked({"s.ahk"}, Honouring(), files, hold), want)
              << c.script << " holding " << hold << (utf16 ? " in UTF-16" : "");
          // Opened once, unless its head runs past what is held and it
          // cannot start over.
          if (hold == kHeldScript || rewinds) EXPECT_EQ(files.opens, 1) << c.script << " holding " << hold;
          else EXPECT_LE(files.opens, 2) << c.script << " holding " << hold;
        }
      }
    }
  }
}

// With unused-ignore disabled, no comment is reported unused.
TEST(CheckOneScript, UnusedIgnoreCanBeDisabled) {
  MemoryFiles files;
  files.files["s.ahk"] = "x := 1 ; ahk-pitfalls: ignore\nx := 1 ; ahk-pitfalls: ignore-file 4\n";
  ScriptPlan plan = Honouring();
  EXPECT_EQ(Checked({"s.ahk"}, plan, files),
            "1 unused-ignore\n2 unused-ignore\nreported 2\n"
            "2: ignore-file counts only on a comment line of its own; it accepts nothing\n");
  plan.options.rules = Without(kEveryRule, kUnusedIgnore);
  EXPECT_EQ(Checked({"s.ahk"}, plan, files),
            "reported 0\n2: ignore-file counts only on a comment line of its own; it accepts nothing\n");
}

// A walked script that declares v2 is left alone, also when its head runs
// past what is held; one whose head says nothing is checked.
TEST(CheckOneScript, TheV2SkipReadsTheHeadOnly) {
  const std::string head = "; a comment\n/* a block\n*/\n";
  MemoryFiles files;
  files.files["v2.ahk"] = head + "#Requires AutoHotkey v2.0\nx = 1\n";
  files.files["v1.ahk"] = head + "#NoEnv\nx = 1\n";
  ScriptPlan plan;
  plan.skipIfV2 = true;
  for (const std::size_t hold : {kHeldScript, std::size_t{5}}) {
    EXPECT_EQ(Checked({"v2.ahk"}, plan, files, hold), "reported 0\nskipped\n");
    EXPECT_EQ(Checked({"v1.ahk"}, plan, files, hold), "5 pitfall-2\nreported 1\n");
  }
  plan.options.includeV2 = true;
  EXPECT_EQ(Checked({"v2.ahk"}, plan, files), "5 pitfall-2\nreported 1\n");
}

// What stops a check comes back as a message: a missing file, one that
// cannot be opened again for its second reading, a read error.
TEST(CheckOneScript, FailuresAreMessages) {
  MemoryFiles files;
  files.files["s.ahk"] = "x = 1\ny = 2\n; ahk-pitfalls: ignore-file pitfall-4\n";
  EXPECT_EQ(Checked({"gone.ahk"}, Honouring(), files), "reported 0\nFile gone.ahk does not exist");
  EXPECT_EQ(Checked({""}, Honouring(), files), "reported 0\nFile name is empty");
  // The window's words, and the reason the command line adds.
  files.others["fifo.ahk"] = "a FIFO";
  files.files["locked.ahk"] = "x = 1\n";
  files.locked.insert("locked.ahk");
  const struct {
    std::string path, message, reason;
  } told[] = {
      {"fifo.ahk", "File fifo.ahk does not exist", "it is a FIFO"},
      {"gone.ahk", "File gone.ahk does not exist", ""},
      {"locked.ahk", "Could not open the file locked.ahk", "cannot open it: Permission denied"},
  };
  // The same when a walk's listing told a regular file was there, which
  // spares the look before the open: what stands there now is told.
  for (const bool listedRegular : {false, true})
    for (const auto& c : told) {
      Record record;
      ScriptPlan plan = Honouring();
      plan.listedRegular = listedRegular;
      const ScriptResult result = CheckOneScript({c.path}, plan, record, files);
      EXPECT_EQ(result.message, c.message) << listedRegular;
      EXPECT_EQ(result.reason, c.reason) << listedRegular;
    }
  files.failAt = 8;
  EXPECT_EQ(Checked({"s.ahk"}, ScriptPlan{}, files),
            "1 pitfall-2\nreported 0\nCould not read the file s.ahk: Input/output error");
  Record record;
  EXPECT_EQ(CheckOneScript({"s.ahk"}, ScriptPlan{}, record, files).outcome, CheckOutcome::ReadError);
}

// A walk's plan comes from the nearest settings file: what it leaves out,
// the rules it turns off for some scripts, the baseline it names. A named
// script is checked where a walk would leave it out.
TEST(CheckOneScript, PlansFollowTheSettingsFile) {
  MemoryFiles files;
  const std::string p = FullPath("p");  // in no file system: the files are in memory
  const auto at = [&](const char* name) { return JoinPath(p, name); };
  files.files[at("ahk-pitfalls.toml")] =
      "exclude = [\"old/**\"]\nbaseline = \"base.json\"\n[[override]]\nfiles = [\"lib/**\"]\ndisable = [2]\n";
  ProjectChecks project({}, files);
  const ScriptPlan old = project.PlanFor(at("old/x.ahk"), ProjectChecks::Origin::Walked);
  EXPECT_TRUE(old.excluded);
  EXPECT_FALSE(project.PlanFor(at("old/x.ahk"), ProjectChecks::Origin::Named).excluded);
  EXPECT_TRUE(project.ExcludesFolder(at("old")));
  EXPECT_FALSE(HasRule(project.PlanFor(at("lib/y.ahk"), ProjectChecks::Origin::Walked).options.rules, 2));
  EXPECT_EQ(Checked({at("old/x.ahk")}, old, files), "reported 0\nskipped\n");
  EXPECT_TRUE(project.SettingsErrors().empty());
  // The baseline it names is read once, and that it is missing is told once.
  EXPECT_NE(project.PlanFor(at("a.ahk"), ProjectChecks::Origin::Walked).baseline, nullptr);
  ASSERT_EQ(project.BaselineErrors().size(), 1u);
  EXPECT_EQ(project.BaselineErrors()[0].file, at("base.json"));
  EXPECT_EQ(project.BaselineErrors()[0].namedIn, at("ahk-pitfalls.toml"));
}

}  // namespace
