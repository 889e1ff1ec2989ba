// Runs the command line as editors and CI do, on a small set of scripts.
#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "run_program.h"
#include "scratch_dir.h"
#include "test_files.h"
#include "timing_line.h"

namespace {

namespace fs = std::filesystem;

// A path as the directory walk prints it: with the system's separator.
std::string Walked(std::string path) {
#ifdef _WIN32
  for (char& c : path)
    if (c == '/') c = '\\';
#endif
  return path;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "lib" / "deep");
    Write("main.ahk", "x = 1\nif x\n");
    Write("lib/B.AHK", "Loop, 3\n");
    Write("lib/deep/clean.ahk", "x := 1\n");
    Write("lib/notes.txt", "x = 1\n");
    Write("lib/a.ahk.bak", "x = 1\n");
    std::error_code ec;
    fs::create_directory_symlink(dir_ / "lib", dir_ / "lib" / "deep" / "loop", ec);
    linkError_ = ec.message();
    linked_ = !ec;
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    return scratch_.Write(name, bytes);
  }

  // The timing lines of reports with their figures taken out, and the
  // closing line of totals taken off standard error into `totals`: the
  // tests of what else is told leave it aside, and it has tests of its own.
  struct CliRun : ProgramRun {
    std::string totals;
  };
  CliRun Cli(const std::vector<std::string>& args, const std::string& input = {}) {
    CliRun run{RunProgram(AHK_CLI_PATH, args, input, ScratchDir::Utf8(dir_)), {}};
    run.out = WithoutTime(run.out);
    static const std::regex kTotals(
        "ahk-pitfalls-cli: (no findings in|[0-9]+ findings? in [0-9]+ of) [0-9]+ scripts? checked(, [0-9]+ not checked)?\n$");
    const std::size_t last = run.err.empty() ? 0 : run.err.rfind('\n', run.err.size() - 2);
    const std::size_t start = last == std::string::npos || run.err.empty() ? 0 : last + 1;
    if (std::regex_match(run.err.substr(start), kTotals)) {
      run.totals = run.err.substr(start, run.err.size() - start - 1);
      run.err.erase(start);
    }
    return run;
  }

  ScratchDir scratch_;
  const fs::path dir_ = scratch_.path();
  bool linked_ = false;  // lib/deep/loop links back to lib
  std::string linkError_;
};

// A walk does not follow a link to a directory, so a link back up does not
// loop, and no script is checked twice.
TEST_F(CliTest, AWalkDoesNotFollowLinksToDirectories) {
#ifdef _WIN32
  if (!linked_) GTEST_SKIP() << "this system makes no link to a directory: " << linkError_;
#else
  ASSERT_TRUE(linked_) << linkError_;
#endif
  const ProgramRun run = Cli({"--format", "gcc", "lib"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, Walked("lib/B.AHK") + ":1:1: warning: \"LOOP\" shoud be followed by  \"%\", \"{\" or digit "
                                          "[pitfall-4] ==> Loop, 3\n");
  EXPECT_EQ(run.err, "");
}

const std::string kMainReport =
    "Line 1: \"=\" usage as assignment   ==> x = 1\n"
    "Line 2: \"IF\" should be followed by \"(\"   ==> if x\n"
    "\n"
    "Found 2 error(s)\n"
    "Successful check at #.# seconds\n";

TEST_F(CliTest, ReportFormatIsTheWindowsReport) {
  const ProgramRun run = Cli({"main.ahk"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, kMainReport);
  EXPECT_EQ(run.err, "");

  const ProgramRun clean = Cli({"--format", "report", "lib/deep/clean.ahk"});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, "Well Done! No Errors Found.\nSuccessful check at #.# seconds\n");
}

#ifndef _WIN32
// Standard input that comes in two parts, the second 300 ms after the
// program has read the first: the timing line gives at least that, however
// slow the machine or the program's start.
TEST_F(CliTest, TheTimingLineGivesTheTimeTheCheckTook) {
  const ProgramRun run = RunWithPausedInput(AHK_CLI_PATH, {"-"}, "x = 1\n", 300, "y = 2\n", ScratchDir::Utf8(dir_));
  EXPECT_EQ(run.status, 1);
  const std::string tail = "\nFound 2 error(s)\nSuccessful check at ";
  const std::size_t at = run.out.find(tail);
  ASSERT_NE(at, std::string::npos) << run.out;
  EXPECT_EQ(WithoutTime(run.out.substr(at)), tail + "#.# seconds\n");
  EXPECT_GE(std::stod(run.out.substr(at + tail.size())), 0.3) << run.out;
}
#endif

TEST_F(CliTest, SeveralScriptsAreHeadedByTheirPaths) {
  const ProgramRun run = Cli({"main.ahk", "lib"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "==> main.ahk <==\n" + kMainReport + "\n==> " + Walked("lib/B.AHK") +
                " <==\n"
                "Line 1: \"LOOP\" shoud be followed by  \"%\", \"{\" or digit   ==> Loop, 3\n"
                "\n"
                "Found 1 error(s)\n"
                "Successful check at #.# seconds\n"
                "\n==> " +
                Walked("lib/deep/clean.ahk") +
                " <==\n"
                "Well Done! No Errors Found.\n"
                "Successful check at #.# seconds\n");
}

// A script that gives no report, left alone or not there, gets no header;
// a directory with no script at all is told, and is no failure.
TEST_F(CliTest, OnlyReportsAreHeaded) {
  fs::create_directory(dir_ / "v2");
  Write("v2/a.ahk", "#Requires AutoHotkey v2.0\nx = 1\n");
  fs::create_directories(dir_ / "empty" / "sub");
  Write("empty/sub/notes.txt", "x = 1\n");
  for (const char* jobs : {"1", "2"}) {
    const ProgramRun run = Cli({"--jobs", jobs, "v2", "missing.ahk", "main.ahk", "empty"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "==> main.ahk <==\n" + kMainReport);
    EXPECT_EQ(run.err,
              "File missing.ahk does not exist\n"
              "ahk-pitfalls-cli: skipped 1 script that declares AutoHotkey v2 (--include-v2 checks it)\n"
              "ahk-pitfalls-cli: no scripts found in empty\n");
  }
  const ProgramRun none = Cli({"empty"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "ahk-pitfalls-cli: no scripts found in empty\n");
  EXPECT_EQ(Cli({"--format", "json", "empty"}).out, "[]\n");
}

TEST_F(CliTest, GccFormatListsEveryFindingInPathOrder) {
  // "lib/B.AHK" sorts before "lib/Z/" and "lib-x/" only when the separator
  // is compared as "/" on every system.
  Write("lib-x.ahk", "y = 2\n");
  fs::create_directory(dir_ / "lib" / "Z");
  Write("lib/Z/z.ahk", "z = 3\n");
  const ProgramRun run = Cli({"--format", "gcc", "."});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            Walked("./lib-x.ahk") + ":1:1: warning: \"=\" usage as assignment [pitfall-2] ==> y = 2\n" +
                Walked("./lib/B.AHK") +
                ":1:1: warning: \"LOOP\" shoud be followed by  \"%\", \"{\" or digit "
                "[pitfall-4] ==> Loop, 3\n" +
                Walked("./lib/Z/z.ahk") +
                ":1:1: warning: \"=\" usage as assignment [pitfall-2] ==> z = 3\n" +
                Walked("./main.ahk") +
                ":1:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n" +
                Walked("./main.ahk") +
                ":2:1: warning: \"IF\" should be followed by \"(\" [pitfall-3] ==> if x\n");
  EXPECT_EQ(run.err, "");
}

#ifndef _WIN32
// A script someone sent may hold escape sequences. Pipes and files get
// every format's snippets as they are (the report the window's bytes, gcc
// and github decoded for display), and its paths and messages with every
// control character escaped, so that no name makes a line of its own; a
// terminal gets each decoded, with no control character raw.
TEST_F(CliTest, ATerminalGetsNoControlCharacterRaw) {
  const std::string odd = "e\x1b]0;x\x07.ahk";
  Write(odd, "x = \x1b[2J\x7f\xe9\tz ; ahk-pitfalls: ignore pitfall-\x1b[1m\n");
  const std::string safeWarning = ":1: unknown rule 'pitfall-\\x1b[1m' in an ahk-pitfalls comment; it accepts nothing\n";
  const std::string safePath = "e\\x1b]0;x\\x07.ahk";
  const struct {
    std::string format, piped, onTerminal;  // how standard output begins, the warning left out
  } cases[] = {
      {"report", "Line 1: \"=\" usage as assignment   ==> x = \x1b[2J\x7f\xe9\tz\n\nFound 1 error(s)\n",
       "Line 1: \"=\" usage as assignment   ==> x = \\x1b[2J\\x7f\xc3\xa9\tz\n\nFound 1 error(s)\n"},
      {"gcc", safePath + ":1:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = \x1b[2J\x7f\xc3\xa9\tz\n",
       safePath + ":1:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = \\x1b[2J\\x7f\xc3\xa9\tz\n"},
      {"github", "::warning file=" + odd + ",line=1,title=pitfall-2::\"=\" usage as assignment ==> x = \x1b[2J\x7f\xc3\xa9\tz\n",
       "::warning file=" + safePath + ",line=1,title=pitfall-2::\"=\" usage as assignment ==> x = \\x1b[2J\\x7f\xc3\xa9\tz\n"},
      {"json", "\"snippet\":\"x = \\u001b[2J\x7f\xc3\xa9\\tz\"}", "\"snippet\":\"x = \\u001b[2J\\u007f\xc3\xa9\\tz\"}"},
  };
  for (const auto& c : cases) {
    const ProgramRun piped = Cli({"--format", c.format, odd});
    EXPECT_EQ(piped.err, safePath + safeWarning);
    const ProgramRun shown = RunOnTerminal(AHK_CLI_PATH, {"--format", c.format, odd}, ScratchDir::Utf8(dir_));
    EXPECT_EQ(shown.status, 1);
    std::string out = shown.out;
    const std::size_t at = out.find(safePath + safeWarning);
    ASSERT_NE(at, std::string::npos) << c.format << ": " << out;
    out.erase(at, safePath.size() + safeWarning.size());
    if (c.format == "json") {
      EXPECT_NE(piped.out.find(c.piped), std::string::npos) << piped.out;
      EXPECT_NE(out.find(c.onTerminal), std::string::npos) << out;
      EXPECT_EQ(out.find('\x7f'), std::string::npos) << out;
    } else {
      EXPECT_EQ(piped.out.substr(0, c.piped.size()), c.piped);
      EXPECT_EQ(out.substr(0, c.onTerminal.size()), c.onTerminal);
    }
    for (const char control : out)
      EXPECT_TRUE(control == '\n' || control == '\t' || static_cast<unsigned char>(control) >= 0x20) << c.format << out;
  }
}
#endif

TEST_F(CliTest, JsonFormatIsOneDocument) {
  Write("block.ahk", "while (a)\n    x := 1\n    y := 2\n");
  Write("ansi.ahk", "x = caf\xe9\n");
  Write("odd.ahk", "x = a\x01" "b\x7f\x1f\"\\/\tc\n");
  const ProgramRun run = Cli({"--format=json", "block.ahk", "ansi.ahk", "odd.ahk"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "[\n"
            "{\"code\":\"pitfall-1\",\"file\":\"block.ahk\",\"keyword\":\"WHILE\",\"line\":3,\"message\":\"\\\"WHILE\\\" "
            "with at least 2 lines with same indent without \\\"{}\\\"\",\"rule\":1,"
            "\"snippet\":\"y := 2\"},\n"
            "{\"code\":\"pitfall-2\",\"file\":\"ansi.ahk\",\"keyword\":\"\",\"line\":1,\"message\":\"\\\"=\\\" usage as "
            "assignment\",\"rule\":2,\"snippet\":\"x = caf\xc3\xa9\"},\n"
            "{\"code\":\"pitfall-2\",\"file\":\"odd.ahk\",\"keyword\":\"\",\"line\":1,\"message\":\"\\\"=\\\" usage as "
            "assignment\",\"rule\":2,\"snippet\":\"x = a\\u0001b\x7f\\u001f\\\"\\\\/\\tc\"}\n"
            "]\n");
  EXPECT_EQ(Cli({"--format", "json", "lib/deep"}).out, "[]\n");
}

TEST_F(CliTest, GithubFormatEscapesWhatWorkflowCommandsRequire) {
  Write("a,b%.ahk", "x = 50% of a: b, c\nif (x) MsgBox, caf\xe9\n");
  const ProgramRun run = Cli({"--format", "github", "a,b%.ahk"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "::warning file=a%2Cb%25.ahk,line=1,title=pitfall-2::\"=\" usage as assignment ==> "
            "x = 50%25 of a: b, c\n"
            "::warning file=a%2Cb%25.ahk,line=2,title=pitfall-6::\"IF\" with command in the same "
            "line or it's missing a global \"(\" ==> if (x) MsgBox, caf\xc3\xa9\n");
  EXPECT_EQ(run.err, "");
}

// One result a line: the region runs from the first character of the
// statement to its end, in UTF-16 code units, as the language server has it.
TEST_F(CliTest, SarifResultsLocateTheStatement) {
  fs::create_directory(dir_ / "sub");
  Write("sub/u.ahk",
        "\tx = \xf0\x9f\x98\x80 ; emoji\n"
        "  Loop, 3 ;\n"
        "x = caf\xe9\n" +
            std::string(250, 'x') + " = 1\n");
  const ProgramRun run = Cli({"--format", "sarif", "sub"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  const std::string location =
      R"(,"locations":[{"physicalLocation":{"artifactLocation":{"uri":"sub/u.ahk","uriBaseId":"%SRCROOT%"},"region":{"startLine":)";
  const std::string rule2 = R"({"ruleId":"pitfall-2","ruleIndex":1,"level":"warning","message":{"text":"\"=\" usage as assignment"})";
  const std::string expected =
      "      \"results\": [\n        " + rule2 + location +
      R"(1,"startColumn":2,"endColumn":8,"snippet":{"text":"x = 😀"}}}}]},)" "\n        " +
      R"({"ruleId":"pitfall-4","ruleIndex":3,"level":"warning","message":{"text":"\"LOOP\" shoud be followed by  \"%\", \"{\" or digit"})" +
      location + R"(2,"startColumn":3,"endColumn":10,"snippet":{"text":"Loop, 3"}}}}]},)" "\n        " +
      rule2 + location + R"(3,"startColumn":1,"endColumn":9,"snippet":{"text":"x = café"}}}}]},)" "\n        " +
      R"({"ruleId":"pitfall-1","ruleIndex":0,"level":"warning","message":{"text":"\"LOOP\" with at least 2 lines with same indent without \"{}\""})" +
      location + R"(4,"startColumn":1,"endColumn":255}}}]},)" "\n        " +
      rule2 + location + R"(4,"startColumn":1,"endColumn":255}}}]})" "\n      ],\n"
      "      \"invocations\": [\n        {\"executionSuccessful\": true}\n      ]\n    }\n  ]\n}\n";
  ASSERT_GE(run.out.size(), expected.size());
  EXPECT_EQ(run.out.substr(run.out.size() - expected.size()), expected);
  EXPECT_EQ(run.out.rfind("{\n  \"$schema\": ", 0), 0u);
  EXPECT_NE(run.out.find(R"("originalUriBaseIds": {"%SRCROOT%": {"uri": "file:///)"), std::string::npos);

  const std::string empty = Cli({"--format", "sarif", "lib/deep/clean.ahk"}).out;
  EXPECT_NE(empty.find("      \"results\": [],\n"), std::string::npos);
  // A script that could not be checked is no successful run.
  EXPECT_NE(Cli({"--format", "sarif", "missing.ahk"}).out.find("\"executionSuccessful\": false"),
            std::string::npos);
}

// The pitfalls are those of v1: a walk leaves scripts that declare v2
// alone and says so; one named on the command line is checked.
TEST_F(CliTest, WalksLeaveScriptsThatDeclareV2Alone) {
  fs::create_directory(dir_ / "mixed");
  Write("mixed/a1.ahk", "x = 1\n");
  Write("mixed/b2.ahk", "; a v2 library\r\n#Requires AutoHotkey v2.0\r\nif InStr(x, \"D\") {\r\n}\r\n");
  Write("mixed/c1.ahk", "#Requires AutoHotkey v1.1.33+\nif x\n");
  Write("mixed/d2.ahk", "#requires autohotkey >=2\nget => this.size\n");
  const std::string skipLine =
      "ahk-pitfalls-cli: skipped 2 scripts that declare AutoHotkey v2 (--include-v2 checks them)\n";
  const std::string v1 = Walked("mixed/a1.ahk") + ":1:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n" +
                         Walked("mixed/c1.ahk") + ":2:1: warning: \"IF\" should be followed by \"(\" [pitfall-3] ==> if x\n";
  for (const char* jobs : {"1", "3"}) {
    const ProgramRun run = Cli({"--jobs", jobs, "--format", "gcc", "mixed"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, v1);
    EXPECT_EQ(run.err, skipLine);
  }
  const ProgramRun all = Cli({"--format", "gcc", "--include-v2", "mixed"});
  EXPECT_EQ(all.err, "");
  EXPECT_NE(all.out.find(Walked("mixed/b2.ahk") + ":3:1: warning: \"IF\" should be followed"), std::string::npos);
  EXPECT_NE(all.out.find(Walked("mixed/d2.ahk") + ":2:1: warning: \"=\" usage"), std::string::npos);

  const ProgramRun named = Cli({"--format", "gcc", "mixed/b2.ahk"});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, "");
  // Heads longer than what is kept for the check: the file is read again.
  fs::create_directory(dir_ / "long");
  const std::string block = "/*\n" + std::string(1 << 20, 'c') + "\n*/\n";
  Write("long/v1.ahk", block + "x = 1\n");
  Write("long/v2.ahk", block + "#Requires AutoHotkey v2\nx = 1\n");
  const ProgramRun longHeads = Cli({"--format", "gcc", "long"});
  EXPECT_EQ(longHeads.out, Walked("long/v1.ahk") + ":4:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n");
  EXPECT_EQ(longHeads.err, "ahk-pitfalls-cli: skipped 1 script that declares AutoHotkey v2 (--include-v2 checks it)\n");

  // Skipped scripts change no exit status.
  EXPECT_EQ(Cli({"--format", "gcc", "mixed", "--disable", "2,3"}).status, 0);
  const ProgramRun json = Cli({"--format", "json", "mixed"});
  EXPECT_NE(json.out.find("b2.ahk\",\"skipped\":\"declares AutoHotkey v2\"},\n{\"code\":\"pitfall-3\",\"file\":"), std::string::npos)
      << json.out;
  const ProgramRun sarif = Cli({"--format", "sarif", "mixed"});
  EXPECT_NE(sarif.out.find(R"("toolExecutionNotifications": [)"), std::string::npos);
  EXPECT_NE(sarif.out.find(R"("artifactLocation":{"uri":"mixed/d2.ahk","uriBaseId":"%SRCROOT%"})"),
            std::string::npos);
}

// What a walked v2 script includes is v2 code, left alone as the v2 script
// is, in every format and by --fix; named, or with --include-v2, it is
// checked.
TEST_F(CliTest, WhatAV2ScriptIncludesIsLeftAlone) {
  Write("proj/main.ahk", "#Requires AutoHotkey v2.0\n#Include src\\util.ahk\n#Include <Json>\n");
  Write("proj/src/util.ahk", "x = 1\n");
  Write("proj/Lib/Json.ahk", "y = 2\n");
  Write("proj/v1.ahk", "z = 3\n");
  const std::string v1Line = Walked("proj/v1.ahk") + ":1:1: warning: \"=\" usage as assignment [pitfall-2] ==> z = 3\n";
  for (const char* jobs : {"1", "3"}) {
    const ProgramRun run = Cli({"--jobs", jobs, "--format", "gcc", "proj"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, v1Line);
    EXPECT_EQ(run.err,
              "ahk-pitfalls-cli: skipped 1 script that declares AutoHotkey v2 (--include-v2 checks it)\n"
              "ahk-pitfalls-cli: skipped 2 scripts that v2 scripts include (--include-v2 checks them)\n");
  }
  // The scripts stay in the order of the arguments, a named one after a walk's.
  Write("named.ahk", "n = 1\n");
  EXPECT_EQ(Cli({"--format", "gcc", "proj", "named.ahk"}).out,
            v1Line + "named.ahk:1:1: warning: \"=\" usage as assignment [pitfall-2] ==> n = 1\n");
  const ProgramRun json = Cli({"--format", "json", "proj"});
  EXPECT_NE(json.out.find("Json.ahk\",\"skipped\":\"included by a script that declares AutoHotkey v2\"}"),
            std::string::npos)
      << json.out;
  const ProgramRun sarif = Cli({"--format", "sarif", "proj"});
  EXPECT_NE(sarif.out.find("Not checked: a script that declares AutoHotkey v2 includes it (--include-v2 checks it)"),
            std::string::npos);
  EXPECT_EQ(Cli({"--format", "gcc", "proj/src/util.ahk"}).status, 1);
  const std::string all = Cli({"--format", "gcc", "--include-v2", "proj"}).out;
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 3) << all;
  EXPECT_EQ(Cli({"--fix", "proj"}).status, 0);
  EXPECT_EQ(ScratchDir::Read(dir_ / "proj" / "src" / "util.ahk"), "x = 1\n");
  EXPECT_EQ(ScratchDir::Read(dir_ / "proj" / "v1.ahk"), "z := \"3\"\n");
}

// A file of a walk that is plainly no text is left alone with the reason;
// one named, or UTF-16 text, is checked.
TEST_F(CliTest, WalksLeaveFilesThatAreNoTextAlone) {
  fs::create_directory(dir_ / "bin");
  Write("bin/a.ahk", "x = 1\n");
  Write("bin/b.ahk", std::string("x = 1\0\1\2\n", 9));
  Write("bin/c.ahk", std::string("\xff\xfe\n\0x\0 \0=\0 \0" "1\0\n\0", 16));
  Write("bin/d.ahk", std::string(9000, 'y') + std::string("\nz = 1\0\n", 9));
  const std::string warning = "\"=\" usage as assignment [pitfall-2] ==> ";
  const ProgramRun run = Cli({"--format", "gcc", "bin"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, Walked("bin/a.ahk") + ":1:1: warning: " + warning + "x = 1\n" + Walked("bin/c.ahk") +
                         ":2:1: warning: " + warning + "x = 1\n" + Walked("bin/d.ahk") + ":2:1: warning: " + warning +
                         "z = 1\n");
  EXPECT_EQ(run.err, "ahk-pitfalls-cli: " + Walked("bin/b.ahk") +
                         ": not checked: it is not text (a NUL byte in its first 8000 bytes)\n");
  EXPECT_EQ(Cli({"bin/b.ahk"}).status, 1);
  EXPECT_EQ(Cli({"--format", "gcc", "bin", "--disable", "2"}).status, 0);
}

TEST_F(CliTest, StandardInputIsNamedDash) {
  const ProgramRun run = Cli({"--format", "gcc", "-"}, "x := 1\nLoop = 2\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "-:2:1: warning: \"=\" usage as assignment [pitfall-2] ==> Loop = 2\n"
            "-:2:1: warning: \"LOOP\" shoud be followed by  \"%\", \"{\" or digit [pitfall-4] ==> "
            "Loop = 2\n");
}

TEST_F(CliTest, StandardInputKeepsItsBytes) {
  // CR LF, a lone CR and Ctrl-Z reach the checker as they are, and the
  // report's lines end in LF on every system.
  const ProgramRun run = Cli({"-"}, "x = 1\r\ny := 2\rz = 3\r\n\x1aw = 4\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "Line 1: \"=\" usage as assignment   ==> x = 1\n"
            "Line 3: \"=\" usage as assignment   ==> z = 3\n"
            "\n"
            "Found 2 error(s)\n"
            "Successful check at #.# seconds\n");
}

// Notepad's "Unicode", either byte order: the findings of the same script
// in UTF-8 with a byte order mark, line for line, with UTF-8 snippets; and
// a walk still sees the v2 declaration.
TEST_F(CliTest, Utf16ScriptsGiveTheFindingsOfTheirUtf8) {
  const std::string sample = SourceText("examples/sample.ahk") + "name = caf\xC3\xA9 \xF0\x9F\x98\x80\n";
  const ProgramRun utf8 = Cli({"--format", "gcc", "-"}, "\xEF\xBB\xBF" + sample);
  EXPECT_EQ(utf8.status, 1);
  EXPECT_NE(utf8.out.find("-:16:1: warning: \"=\" usage as assignment [pitfall-2] ==> name = caf\xC3\xA9 \xF0\x9F\x98\x80\n"),
            std::string::npos) << utf8.out;
  std::size_t findings = 0;
  for (const char c : utf8.out) findings += c == '\n';
  EXPECT_EQ(findings, 7u);  // the sample's six and ours
  for (const bool little : {true, false}) {
    Write("utf16.ahk", Utf16File(sample, little));
    EXPECT_EQ(Cli({"--format", "gcc", "-"}, Utf16File(sample, little)).out, utf8.out) << little;
    EXPECT_NE(Cli({"--format", "json", "utf16.ahk"}).out.find("\"snippet\":\"name = caf\xC3\xA9 \xF0\x9F\x98\x80\""),
              std::string::npos) << little;
    fs::create_directories(dir_ / "v2");
    Write("v2/a.ahk", Utf16File("#Requires AutoHotkey v2.0\r\nx = 1\r\n", little));
    const ProgramRun v2 = Cli({"--format", "gcc", "v2"});
    EXPECT_EQ(v2.out, "");
    EXPECT_EQ(v2.err.rfind("ahk-pitfalls-cli: skipped 1 script ", 0), 0u) << v2.err;
  }
}

// What the scripts' comments accept leaves every format but SARIF, the
// count and the exit status; --no-ignore gives the window's report.
TEST_F(CliTest, IgnoreCommentsAcceptFindings) {
  Write("ignored.ahk",
        "x = 1 ; ahk-pitfalls: ignore pitfall-2\r\n"
        "; ahk-pitfalls: ignore-next-line pitfall-3, pitfall-7\r\n"
        "if x\r\n"
        "y = 2\r\n");
  const ProgramRun run = Cli({"ignored.ahk"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "Line 4: \"=\" usage as assignment   ==> y = 2\n\nFound 1 error(s)\nSuccessful check at #.# seconds\n");
  EXPECT_EQ(run.err, "ignored.ahk:2: unknown rule 'pitfall-7' in an ahk-pitfalls comment\n");
  // Each format gives the one finding left, and nothing of those accepted.
  const std::pair<const char*, std::string> formats[] = {
      {"gcc", "ignored.ahk:4:1: warning: \"=\" usage as assignment [pitfall-2] ==> y = 2\n"},
      {"github", "::warning file=ignored.ahk,line=4,title=pitfall-2::\"=\" usage as assignment ==> y = 2\n"},
      {"json", "[\n{\"code\":\"pitfall-2\",\"file\":\"ignored.ahk\",\"keyword\":\"\",\"line\":4,"
               "\"message\":\"\\\"=\\\" usage as assignment\",\"rule\":2,\"snippet\":\"y = 2\"}\n]\n"},
  };
  for (const auto& [format, want] : formats) {
    const ProgramRun one = Cli({"--format", format, "ignored.ahk"});
    EXPECT_EQ(one.status, 1) << format;
    EXPECT_EQ(one.out, want) << format;
  }

  const ProgramRun all = Cli({"--no-ignore", "--format", "gcc", "ignored.ahk"});
  EXPECT_EQ(all.err, "");
  EXPECT_EQ(all.out.substr(0, 17), "ignored.ahk:1:1: ");
  EXPECT_NE(all.out.find("ignored.ahk:3:1: "), std::string::npos);

  // All accepted: nothing found. From standard input as well.
  const std::string accepted = "; ahk-pitfalls: ignore-file pitfall-2\nx = 1\n";
  EXPECT_EQ(Cli({"--format", "gcc", "-"}, accepted).status, 0);
  const ProgramRun sarif = Cli({"--format", "sarif", "-"}, accepted);
  EXPECT_NE(sarif.out.find(R"("suppressions":[{"kind":"inSource"}])"), std::string::npos) << sarif.out;
  // A head longer than what is held is read twice; an ignore-file after
  // the first line of code accepts nothing, and says so.
  Write("large.ahk", std::string(3 << 20, ';') + "\n; ahk-pitfalls: ignore-file\nx = 1\n");
  EXPECT_EQ(Cli({"--format", "gcc", "large.ahk"}).out, "");
  Write("late.ahk", "x = 1\n" + std::string(3 << 20, ' ') + "\n; ahk-pitfalls: ignore-file\n");
  const ProgramRun late = Cli({"--format", "gcc", "late.ahk"});
  EXPECT_EQ(late.out, "late.ahk:1:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n");
  EXPECT_EQ(late.err, "late.ahk:3: ignore-file counts only in the script's head, before its first line of code; it accepts nothing\n");
}

// --report-unused-ignores: a comment that accepts nothing is a finding,
// after the script's others, and makes the exit status 1.
TEST_F(CliTest, UnusedIgnoreCommentsAreReportedWhenAskedFor) {
  Write("unused.ahk",
        "; AHK-PITFALLS: ignore-file pitfall-4, pitfall-2\r\n"  // accepts y = 1
        "; ahk-pitfalls: ignore-file pitfall-5\r\n"
        "x = 1 ; ahk-pitfalls: ignore pitfall-2\r\n"      // used
        "y = 1 ; ahk-pitfalls: ignore pitfall-3\r\n"      // not this line's rule
        "; ahk-pitfalls: ignore-next-line\r\n"            // nothing on the next line
        "z := 1\r\n");
  const ProgramRun run = Cli({"--report-unused-ignores", "--format", "gcc", "unused.ahk"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "unused.ahk:2:1: warning: ahk-pitfalls comment ignores nothing [unused-ignore] ==> ; ahk-pitfalls: ignore-file pitfall-5\n"
            "unused.ahk:4:1: warning: ahk-pitfalls comment ignores nothing [unused-ignore] ==> y = 1 ; ahk-pitfalls: ignore pitfall-3\n"
            "unused.ahk:5:1: warning: ahk-pitfalls comment ignores nothing [unused-ignore] ==> ; ahk-pitfalls: ignore-next-line\n");
  EXPECT_EQ(Cli({"--format", "gcc", "unused.ahk"}).status, 0);
  const ProgramRun report = Cli({"--report-unused-ignores", "-"}, "; ahk-pitfalls: ignore\nif x\n");
  EXPECT_EQ(report.out,
            "Line 2: \"IF\" should be followed by \"(\"   ==> if x\n"
            "Line 1: ahk-pitfalls comment ignores nothing   ==> ; ahk-pitfalls: ignore\n"
            "\n"
            "Found 2 error(s)\n"
            "Successful check at #.# seconds\n");
  // In SARIF, with a rule of its own; in json and github by its code.
  const ProgramRun sarif = Cli({"--report-unused-ignores", "--format", "sarif", "unused.ahk"});
  EXPECT_NE(sarif.out.find(R"("ruleId":"unused-ignore","ruleIndex":6)"), std::string::npos) << sarif.out;
  const ProgramRun json = Cli({"--report-unused-ignores", "--format", "json", "unused.ahk"});
  EXPECT_NE(json.out.find("{\"code\":\"unused-ignore\",\"file\":\"unused.ahk\",\"keyword\":\"\",\"line\":5,"
                          "\"message\":\"ahk-pitfalls comment ignores nothing\",\"rule\":7,"
                          "\"snippet\":\"; ahk-pitfalls: ignore-next-line\"}\n]\n"),
            std::string::npos) << json.out;
  const ProgramRun github = Cli({"--report-unused-ignores", "--format", "github", "unused.ahk"});
  EXPECT_NE(github.out.find("::warning file=unused.ahk,line=5,title=unused-ignore::ahk-pitfalls comment ignores "
                            "nothing ==> ; ahk-pitfalls: ignore-next-line\n"),
            std::string::npos) << github.out;

  // A comment for a rule that is disabled accepts nothing, and is reported;
  // so is one that cannot accept anything, unless unused-ignore is disabled.
  Write("disabled.ahk", "Loop, 3 ; ahk-pitfalls: ignore pitfall-4\nw = 7 ; ahk-pitfalls: ignore-file pitfall-2\n");
  const ProgramRun disabled = Cli({"--report-unused-ignores", "--disable", "4", "--format", "gcc", "disabled.ahk"});
  EXPECT_EQ(disabled.status, 1);
  EXPECT_EQ(disabled.out,
            "disabled.ahk:2:1: warning: \"=\" usage as assignment [pitfall-2] ==> w = 7\n"
            "disabled.ahk:1:1: warning: ahk-pitfalls comment ignores nothing [unused-ignore] ==> Loop, 3 ; ahk-pitfalls: ignore pitfall-4\n"
            "disabled.ahk:2:1: warning: ahk-pitfalls comment ignores nothing [unused-ignore] ==> w = 7 ; ahk-pitfalls: ignore-file pitfall-2\n");
  const ProgramRun off = Cli({"--report-unused-ignores", "--disable", "pitfall-4,unused-ignore", "--format", "gcc", "disabled.ahk"});
  EXPECT_EQ(off.out, "disabled.ahk:2:1: warning: \"=\" usage as assignment [pitfall-2] ==> w = 7\n");
}

#ifndef _WIN32
// What cannot be written or read is a failure, exit status 2: standard
// output that takes nothing (a full disk), and a folder of a walk that
// cannot be opened, here as its path runs past what the system takes.
TEST_F(CliTest, WhatCannotBeWrittenOrReadIsAFailure) {
  const ProgramRun full = RunProgram("/bin/sh", {"-c", "\"$0\" --format gcc main.ahk > /dev/full", AHK_CLI_PATH}, {},
                                     ScratchDir::Utf8(dir_));
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "ahk-pitfalls-cli: cannot write to standard output: No space left on device\n");
  // The fixed script is what reaches standard output: none is claimed.
  const ProgramRun fixed = RunProgram("/bin/sh", {"-c", "\"$0\" --fix - > /dev/full", AHK_CLI_PATH}, "x = 1\n",
                                      ScratchDir::Utf8(dir_));
  EXPECT_EQ(fixed.status, 2);
  EXPECT_EQ(fixed.err, "ahk-pitfalls-cli: cannot write the fixed script to standard output: No space left on device\n"
                       "ahk-pitfalls-cli: fixed 0 findings in 0 scripts\n");

  // Folders made one inside the other from where the last one is, past
  // PATH_MAX; taken down the same way.
  const std::string name(200, 'd');
  fs::create_directory(dir_ / "deep");
  int at = ::open((dir_ / "deep").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(at, 0);
  std::vector<int> folders{at};
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(::mkdirat(folders.back(), name.c_str(), 0700), 0);
    folders.push_back(::openat(folders.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_GE(folders.back(), 0);
  }
  const int last = ::openat(folders.back(), "x.ahk", O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(last, 0);
  ::close(last);
  const ProgramRun walk = Cli({"--format", "gcc", "main.ahk", "deep"});
  EXPECT_EQ(walk.status, 2);
  EXPECT_EQ(walk.out, "main.ahk:1:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n"
                      "main.ahk:2:1: warning: \"IF\" should be followed by \"(\" [pitfall-3] ==> if x\n");
  EXPECT_NE(walk.err.find("File name too long"), std::string::npos) << walk.err;
  ::unlinkat(folders.back(), "x.ahk", 0);
  for (std::size_t i = folders.size() - 1; i > 0; --i) {
    ::close(folders[i]);
    ::unlinkat(folders[i - 1], name.c_str(), AT_REMOVEDIR);
  }
  ::close(folders[0]);
}
#endif

// A baseline accepts today's findings by path, rule and snippet, so that
// moved code still matches and only what is new is reported.
TEST_F(CliTest, ABaselineLeavesOutTodaysFindings) {
  fs::create_directories(dir_ / "repo" / "ci");
  Write("repo/a.ahk", "x = 1\nif x\n    a()\n    b()\nx = 1\n");
  for (const char* jobs : {"1", "2"}) {
    // Writing the baseline was the job, so its findings are no failure.
    const ProgramRun written = Cli({"--jobs", jobs, "--write-baseline", "repo/ci/base.json", "--format", "gcc", "repo"});
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.err, "");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "repo" / "ci"), fs::directory_iterator()), 1);
    EXPECT_EQ(ScratchDir::Read(dir_ / "repo" / "ci" / "base.json"),
              "{\"findings\": [\n"
              "{\"count\": 1, \"path\": \"../a.ahk\", \"rule\": \"pitfall-1\", \"snippet\": \"b()\"},\n"
              "{\"count\": 2, \"path\": \"../a.ahk\", \"rule\": \"pitfall-2\", \"snippet\": \"x = 1\"},\n"
              "{\"count\": 1, \"path\": \"../a.ahk\", \"rule\": \"pitfall-3\", \"snippet\": \"if x\"}\n"
              "]}\n");
  }
  // The code moves down, and one more x = 1 and a new finding come.
  Write("repo/a.ahk", "; moved\nx = 1\nif x\n    a()\n    b()\nx = 1\nx = 1\nLoop, 2\n");
  const ProgramRun run = Cli({"--baseline", "repo/ci/base.json", "--format", "gcc", "repo"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, Walked("repo/a.ahk") + ":7:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n" +
                         Walked("repo/a.ahk") + ":8:1: warning: \"LOOP\" shoud be followed by  \"%\", \"{\" or digit [pitfall-4] ==> Loop, 2\n");
  const ProgramRun sarif = Cli({"--baseline", "repo/ci/base.json", "--format", "sarif", "repo"});
  std::size_t external = 0;
  for (std::size_t at = 0; (at = sarif.out.find(R"("suppressions":[{"kind":"external"}])", at)) != std::string::npos; ++at)
    ++external;
  EXPECT_EQ(external, 4u);
  // --fix mends only what the baseline does not accept, and reports as
  // the check does: the accepted are neither mended nor reported.
  // (The baseline accepts the first two x = 1, in the script's order.)
  const ProgramRun fixed = Cli({"--baseline", "repo/ci/base.json", "--fix", "--format", "gcc", "repo"});
  EXPECT_EQ(fixed.status, 0);
  EXPECT_EQ(fixed.out, "");
  EXPECT_EQ(ScratchDir::Read(dir_ / "repo" / "a.ahk"),
            "; moved\nx = 1\nif x\n    a()\n    b()\nx = 1\nx := \"1\"\nLoop 2\n");
  Write("repo/a.ahk", "x = 1\nif x\n    a()\n    b()\n");
  const ProgramRun accepted = Cli({"--baseline", "repo/ci/base.json", "--fix", "--format", "gcc", "repo"});
  EXPECT_EQ(accepted.status, 0);
  EXPECT_EQ(accepted.out, "");
  EXPECT_EQ(ScratchDir::Read(dir_ / "repo" / "a.ahk"), "x = 1\nif x\n    a()\n    b()\n");
  Write("repo/a.ahk", "x = 1\n");
  EXPECT_EQ(Cli({"--baseline", "repo/ci/base.json", "repo"}).status, 0);

  // A baseline that cannot be read stops the run before any check.
  Write("bad.json", "{\"findings\": [{\"path\": \"a.ahk\", \"rule\": \"pitfall-7\", \"snippet\": \"x\"}]}");
  for (const char* bad : {"bad.json", "missing.json", "main.ahk"}) {
    const ProgramRun failed = Cli({"--baseline", bad, "repo"});
    EXPECT_EQ(failed.status, 2) << bad;
    EXPECT_EQ(failed.out, "") << bad;
    EXPECT_EQ(failed.err.rfind("ahk-pitfalls-cli: cannot read the baseline " + std::string(bad) + ": ", 0), 0u) << failed.err;
  }
  EXPECT_EQ(Cli({"--baseline", "a", "--write-baseline", "b", "repo"}).status, 2);
  // A folder where a file is named says so.
  EXPECT_EQ(Cli({"--baseline", "repo", "repo"}).err, "ahk-pitfalls-cli: cannot read the baseline repo: it is a directory\n");
  EXPECT_EQ(Cli({"--config", "repo", "repo"}).err, "repo: the settings file is a directory\n");

  // One that cannot be written is told at once, before any check, and so
  // is a place that is no file: a folder, a FIFO or a device stays as it
  // is, whoever runs it (root may write to /dev/null's folder).
  const ProgramRun nowhere = Cli({"--write-baseline", "none/base.json", "repo"});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_EQ(nowhere.out, "");
  EXPECT_EQ(nowhere.err.rfind("ahk-pitfalls-cli: cannot write the baseline none/base.json: ", 0), 0u) << nowhere.err;
  fs::create_directories(dir_ / "repo" / "ci" / "taken" / "in");
  const ProgramRun taken = Cli({"--write-baseline", "repo/ci/taken", "--format", "gcc", "repo"});
  EXPECT_EQ(taken.status, 2);
  EXPECT_EQ(taken.out, "");
  EXPECT_EQ(taken.err, "ahk-pitfalls-cli: cannot write the baseline repo/ci/taken: it is a directory\n");
  EXPECT_TRUE(fs::is_directory(dir_ / "repo" / "ci" / "taken" / "in"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "repo" / "ci"), fs::directory_iterator()), 2);
#ifndef _WIN32
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const ProgramRun fifo = Cli({"--write-baseline", "fifo", "--format", "gcc", "repo"});
  EXPECT_EQ(fifo.status, 2);
  EXPECT_EQ(fifo.out, "");
  EXPECT_EQ(fifo.err, "ahk-pitfalls-cli: cannot write the baseline fifo: it is not a regular file\n");
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
#endif
}

// A project adopts the checks: its settings file leaves a folder out and a
// rule for lib/, two comments accept a finding each, and a baseline takes
// today's findings; then one more pitfall comes, and only it is reported.
TEST_F(CliTest, AProjectReportsOnlyItsNewFinding) {
  Write("repo/ahk-pitfalls.toml",
        "# the project's settings\n"
        "exclude = [\"vendor\"]\n"
        "baseline = \"ci/pitfalls-baseline.json\"\n"
        "[[override]]\n"
        "files = [\"lib/**\"]\n"
        "disable = [4]\n");
  Write("repo/vendor/json.ahk", "x = 1\n");
  Write("repo/lib/tools.ahk", "Loop, 3\nLoop, 4\n");
  const std::string sample =
      "count = 0 ; ahk-pitfalls: ignore pitfall-2\n"
      "; ahk-pitfalls: ignore-next-line pitfall-3\n"
      "if count > 3\n"
      "    MsgBox, many\n"
      "Loop, 3\n"
      "{\n"
      "}\n";
  Write("repo/sample.ahk", sample);
  fs::create_directories(dir_ / "repo" / "ci");
  const ProgramRun written = Cli({"--write-baseline", "repo/ci/pitfalls-baseline.json", "--format", "gcc", "repo"});
  EXPECT_EQ(written.out, Walked("repo/sample.ahk") + ":5:1: warning: \"LOOP\" shoud be followed by  \"%\", \"{\" or digit [pitfall-4] ==> Loop, 3\n");
  EXPECT_EQ(written.err, "");

  Write("repo/sample.ahk", sample + "total = 1\n");
  for (const char* jobs : {"1", "2"}) {
    const ProgramRun run = RunProgram(AHK_CLI_PATH, {"--jobs", jobs, "--format", "gcc", "."}, {},
                                      ScratchDir::Utf8(dir_ / "repo"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, Walked("./sample.ahk") + ":8:1: warning: \"=\" usage as assignment [pitfall-2] ==> total = 1\n");
    // What the baseline accepts is not counted.
    EXPECT_EQ(run.err, "ahk-pitfalls-cli: 1 finding in 1 of 2 scripts checked\n");
  }
  // The options over the file: --no-config reads none, --config names
  // one, --disable and --tab-width win, and a named script is checked even
  // where the walk would leave it.
  const std::string everything = Cli({"--no-config", "--format", "gcc", "repo"}).out;
  EXPECT_NE(everything.find(Walked("repo/vendor/json.ahk") + ":1:"), std::string::npos) << everything;
  EXPECT_NE(everything.find(Walked("repo/lib/tools.ahk") + ":2:"), std::string::npos) << everything;
  Write("other.toml", "disable = [2, 4]\n");
  EXPECT_EQ(Cli({"--config", "other.toml", "--format", "gcc", "repo"}).out, "");
  EXPECT_EQ(Cli({"--disable", "3", "--format", "gcc", "repo/lib"}).out,
            "repo/lib" + Walked("/tools.ahk") + ":1:1: warning: \"LOOP\" shoud be followed by  \"%\", \"{\" or digit [pitfall-4] ==> Loop, 3\n" +
            "repo/lib" + Walked("/tools.ahk") + ":2:1: warning: \"LOOP\" shoud be followed by  \"%\", \"{\" or digit [pitfall-4] ==> Loop, 4\n");
  EXPECT_EQ(Cli({"--format", "gcc", "repo/vendor/json.ahk"}).out,
            "repo/vendor/json.ahk:1:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n");

  // A wrong settings file stops the run before anything is written, with
  // where the mistake is; so does a baseline it names that cannot be read.
  Write("repo/lib/ahk-pitfalls.toml", "disable = [4]\ntab_width = 2\n");
  for (const char* jobs : {"1", "2"}) {
    const ProgramRun bad = Cli({"--jobs", jobs, "--format", "gcc", "repo"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    // The file's full path, as the lookup found it.
    const std::string told = Walked("/repo/lib/ahk-pitfalls.toml") +
                             ":2:1: unknown key 'tab_width'; see docs/configuration.md for the keys\n";
    EXPECT_EQ(bad.err.find(ScratchDir::Utf8(dir_)), 0u) << bad.err;
    EXPECT_EQ(bad.err.substr(bad.err.size() - std::min(bad.err.size(), told.size())), told);
  }
  fs::remove(dir_ / "repo" / "lib" / "ahk-pitfalls.toml");
  fs::remove(dir_ / "repo" / "ci" / "pitfalls-baseline.json");
  const ProgramRun noBaseline = Cli({"--format", "gcc", "repo"});
  EXPECT_EQ(noBaseline.status, 2);
  EXPECT_EQ(noBaseline.out, "");
  EXPECT_EQ(noBaseline.err.rfind("ahk-pitfalls-cli: cannot read the baseline ", 0), 0u) << noBaseline.err;
  EXPECT_NE(noBaseline.err.find("pitfalls-baseline.json (named in "), std::string::npos) << noBaseline.err;
  const ProgramRun missing = Cli({"--config", "none.toml", "repo"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "none.toml: cannot open the settings file\n");
}

TEST_F(CliTest, AScriptThatCannotBeCheckedDoesNotStopTheOthers) {
  const CliRun run = Cli({"--format", "gcc", "missing.ahk", "lib/deep/clean.ahk", "main.ahk"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "File missing.ahk does not exist\n");
  EXPECT_EQ(run.out.substr(0, 9), "main.ahk:");
  // The closing line counts what was checked, and says what was not.
  EXPECT_EQ(run.totals, "ahk-pitfalls-cli: 2 findings in 1 of 2 scripts checked, 1 not checked");

  EXPECT_EQ(Cli({"lib/deep/clean.ahk", "lib/deep"}).status, 0);
}

TEST_F(CliTest, DevicesAreNoScripts) {
  // Reading CON or /dev/tty would wait for the keyboard, /dev/zero never ends.
#ifdef _WIN32
  const std::vector<std::string> paths = {"NUL", "CON", "COM1", "\\\\.\\pipe\\ahk-none"};
#else
  const std::vector<std::string> paths = {"/dev/null", "/dev/zero", "/dev/tty"};
#endif
  for (const std::string& path : paths) {
    const ProgramRun run = Cli({"--format", "gcc", path});
    EXPECT_EQ(run.status, 2) << path;
#ifdef _WIN32
    // What Windows tells of its device names varies; neither is read.
    EXPECT_TRUE(run.err == "File " + path + " does not exist\n" ||
                run.err == "ahk-pitfalls-cli: " + path + ": not checked: it is a device\n")
        << run.err;
#else
    EXPECT_EQ(run.err, "ahk-pitfalls-cli: " + path + ": not checked: it is a device\n");
#endif
    EXPECT_EQ(run.out, "");
  }
#ifndef _WIN32
  // What stands there is told, and that it was not checked.
  ASSERT_EQ(::mkfifo((dir_ / "fifo.ahk").c_str(), 0600), 0);
  std::filesystem::create_symlink("loop.ahk", dir_ / "loop.ahk");
  std::filesystem::create_symlink("nowhere.ahk", dir_ / "gone.ahk");
  const ProgramRun run = Cli({"fifo.ahk", "loop.ahk", "gone.ahk", "missing.ahk"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "ahk-pitfalls-cli: fifo.ahk: not checked: it is a FIFO\n"
            "ahk-pitfalls-cli: loop.ahk: not checked: it is a loop of symbolic links\n"
            "ahk-pitfalls-cli: gone.ahk: not checked: it is a symbolic link to nothing\n"
            "File missing.ahk does not exist\n");
#endif
}

TEST_F(CliTest, UnicodeNamesGivenAndWalked) {
  const std::string name = "Pr\xc3\xbc" "fung \xc3\xa4\xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac.ahk";
  fs::create_directory(dir_ / "uni");
  Write("uni/" + name, "x = 1\n");
  const std::string line = ":1:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n";
  const ProgramRun given = Cli({"--format", "gcc", "uni/" + name});
  EXPECT_EQ(given.status, 1);
  EXPECT_EQ(given.out, "uni/" + name + line);
  EXPECT_EQ(Cli({"--format", "gcc", "uni"}).out, Walked("uni/") + name + line);
  EXPECT_NE(Cli({"--format", "json", "uni"}).out.find("\"file\":\"uni" + Walked("/") +
#ifdef _WIN32
                                                      "\\" +
#endif
                                                      name + "\""),
            std::string::npos);
}

#ifndef _WIN32
// A kill while the baseline is being made takes its new file away: here
// the run waits on standard input, its new file made, when it is ended.
// (Ctrl-C's SIGINT takes the same way; a shell's background job ignores
// it, so it is not sent here.)
TEST_F(CliTest, AKillLeavesNoNewFileBehind) {
  for (const char* signal : {"TERM", "HUP"}) {
    const std::string script =
        std::string("mkfifo in && { sleep 60 > in & holder=$!; } && "
                    "{ \"$0\" --write-baseline b.json - < in & run=$!; } && "
                    "i=0; while ! ls -a | grep -q '^\\.b\\.json\\.' && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; "
                    "kill -") + signal + " $run; wait $run; kill $holder; rm in; ls -a";
    const ProgramRun run = RunProgram("/bin/sh", {"-c", script, AHK_CLI_PATH}, {}, ScratchDir::Utf8(dir_));
    EXPECT_EQ(run.out.find(".b.json."), std::string::npos) << signal << ": " << run.out;
    EXPECT_EQ(run.out.find("b.json"), std::string::npos) << signal << ": " << run.out;
  }
}

// A file name that holds a workflow command on a line of its own makes no
// line of its own in any format, nor in a message.
TEST_F(CliTest, AFileNameMakesNoLineOfItsOwn) {
  const std::string name = "a\n::error file=x,line=1::injected\nb.ahk";
  Write(name, "x = 1\n");
  Write("two.ahk", "y = 2\n");
  for (const char* format : {"report", "gcc", "json", "sarif", "github"}) {
    const ProgramRun run = Cli({"--format", format, name, "two.ahk", "missing\n::error::x.ahk"});
    EXPECT_EQ(run.status, 2) << format;
    for (const std::string* text : {&run.out, &run.err}) {
      EXPECT_EQ(text->find("\n::error"), std::string::npos) << format << ": " << *text;
      EXPECT_NE(text->rfind("::error", 0), 0u) << format << ": " << *text;
    }
  }
}

TEST_F(CliTest, NamesThatAreNotUtf8KeepTheirBytes) {
  fs::create_directory(dir_ / "odd");
  Write("odd/b\xff\n.ahk", "x = 1\n");
  // The name's bytes, but its newline, which would make a line of its own.
  EXPECT_EQ(Cli({"--format", "gcc", "odd"}).out,
            "odd/b\xff\\x0a.ahk:1:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n");
  EXPECT_NE(Cli({"--format", "json", "odd"}).out.find("\"file\":\"odd/b\xc3\xbf\\n.ahk\""),
            std::string::npos);
  // The same bytes given on the command line.
  EXPECT_EQ(Cli({"--format", "gcc", "odd/b\xff\n.ahk"}).status, 1);
}
#endif

TEST_F(CliTest, DisableAndTabWidth) {
  const ProgramRun run = Cli({"--format", "gcc", "--disable", "2", "main.ahk"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "main.ahk:2:1: warning: \"IF\" should be followed by \"(\" [pitfall-3] ==> if x\n");
  EXPECT_EQ(Cli({"--disable=2,3", "main.ahk"}).out,
            "Well Done! No Errors Found.\nSuccessful check at #.# seconds\n");
  EXPECT_EQ(Cli({"--disable=2,3", "main.ahk"}).status, 0);

  Write("tabs.ahk", "while (a)\n\tx := 1\n    y := 2\n");
  EXPECT_EQ(Cli({"tabs.ahk"}).status, 1);
  EXPECT_EQ(Cli({"--tab-width", "2", "tabs.ahk"}).status, 0);
}

// --select names the rules to check and --disable takes from them, in any
// order; --exit-zero keeps findings from the status but not failures;
// --output-file takes what standard output would.
TEST_F(CliTest, SelectExitZeroAndOutputFile) {
  Write("three.ahk", "x = 1\nif x\nLoop, 3\n");
  const std::string if3 = "three.ahk:2:1: warning: \"IF\" should be followed by \"(\" [pitfall-3] ==> if x\n";
  const std::string loop4 =
      "three.ahk:3:1: warning: \"LOOP\" shoud be followed by  \"%\", \"{\" or digit [pitfall-4] ==> Loop, 3\n";
  EXPECT_EQ(Cli({"--format", "gcc", "--select", "3,pitfall-4", "three.ahk"}).out, if3 + loop4);
  EXPECT_EQ(Cli({"--format", "gcc", "--disable", "4", "--select", "3,4", "three.ahk"}).out, if3);
  // The settings file's disable leaves a --select alone, as a --disable.
  Write("sel/ahk-pitfalls.toml", "select = [\"pitfall-2\", 4]\ndisable = [4]\n");
  Write("sel/s.ahk", "x = 1\nif x\nLoop, 3\n");
  EXPECT_EQ(Cli({"--format", "gcc", "sel/s.ahk"}).out, "sel/s.ahk:1:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n");
  EXPECT_EQ(Cli({"--format", "gcc", "--select", "3", "sel/s.ahk"}).out,
            "sel/s.ahk:2:1: warning: \"IF\" should be followed by \"(\" [pitfall-3] ==> if x\n");

  EXPECT_EQ(Cli({"--exit-zero", "three.ahk"}).status, 0);
  EXPECT_EQ(Cli({"--exit-zero", "three.ahk", "missing.ahk"}).status, 2);
  EXPECT_EQ(Cli({"--exit-zero", "--diff", "three.ahk"}).status, 0);

  const ProgramRun toFile = Cli({"--format", "gcc", "--output-file", "out.txt", "three.ahk"});
  EXPECT_EQ(toFile.status, 1);
  EXPECT_EQ(toFile.out, "");
  std::ifstream written(dir_ / "out.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}),
            "three.ahk:1:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n" + if3 + loop4);
  EXPECT_EQ(Cli({"--output-file", "no-dir/out.txt", "three.ahk"}).status, 2);
  EXPECT_EQ(Cli({"--output-file", "three.ahk", "main.ahk"}).status, 2);  // a script is never the output
  EXPECT_EQ(Cli({"--format", "gcc", "three.ahk"}).out.substr(0, 13), "three.ahk:1:1");

  // The column is the statement's first character's: after blanks, which
  // count one each in bytes and in UTF-16 units alike.
  Write("col.ahk", "\t  x = 1\ny = 2\n");
  const ProgramRun columns = Cli({"--format", "gcc", "--select", "2", "col.ahk"});
  EXPECT_EQ(columns.out, "col.ahk:1:4: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n"
                         "col.ahk:2:1: warning: \"=\" usage as assignment [pitfall-2] ==> y = 2\n");
}

// An editor that pipes its buffer names the file it stands for: the
// settings file of that file's folder applies, with its excludes and its
// v2 rule, findings are told under its name, --fix writes to standard
// output and leaves the file alone.
TEST_F(CliTest, StandardInputStandsForTheFileNamed) {
  Write("piped/ahk-pitfalls.toml", "disable = [4]\nexclude = [\"vendor\"]\n");
  Write("piped/sub/s.ahk", "on disk\n");
  const std::string buffer = "x = 1\nLoop, 3\n";
  const ProgramRun run = Cli({"--format", "gcc", "--stdin-filename", "piped/sub/s.ahk"}, buffer);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "piped/sub/s.ahk:1:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n");
  EXPECT_NE(Cli({"--format", "json", "--stdin-filename", "piped/new.ahk", "-"}, buffer).out.find("\"file\":\"piped/new.ahk\""),
            std::string::npos);
  const ProgramRun fixed = Cli({"--fix", "--stdin-filename", "piped/sub/s.ahk"}, buffer);
  EXPECT_EQ(fixed.out, "x := \"1\"\nLoop, 3\n");
  EXPECT_EQ(fixed.status, 0);  // what is left is disabled
  std::ifstream disk(dir_ / "piped/sub/s.ahk", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(disk), {}), "on disk\n");
  // Excluded, or declaring v2: nothing to tell, as in a walk.
  EXPECT_EQ(Cli({"--format", "gcc", "--stdin-filename", "piped/vendor/v.ahk"}, buffer).out, "");
  EXPECT_EQ(Cli({"--format", "gcc", "--stdin-filename", "piped/v2.ahk"}, "#Requires AutoHotkey v2\n" + buffer).status, 0);
  EXPECT_EQ(Cli({"--stdin-filename", "piped/a.ahk", "main.ahk"}).status, 2);
}

// --quiet leaves the report of a walk with the findings alone: no clean
// script, no summary.
TEST_F(CliTest, QuietReportsOnlyFindings) {
  const ProgramRun run = Cli({"-q", "main.ahk", "lib/deep/clean.ahk", "lib/B.AHK"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "==> main.ahk <==\nLine 1: \"=\" usage as assignment   ==> x = 1\n"
                     "Line 2: \"IF\" should be followed by \"(\"   ==> if x\n"
                     "\n==> lib/B.AHK <==\nLine 1: \"LOOP\" shoud be followed by  \"%\", \"{\" or digit   ==> Loop, 3\n");
  EXPECT_EQ(Cli({"--quiet", "lib/deep/clean.ahk"}).out, "");
  EXPECT_EQ(Cli({"--quiet", "--format", "gcc", "main.ahk"}).out, Cli({"--format", "gcc", "main.ahk"}).out);
}

TEST_F(CliTest, WrongArgumentsAreAUsageError) {
  const std::vector<std::string> cases[] = {
      {},
      {"--bogus", "main.ahk"},
      {"--format", "xml", "main.ahk"},
      {"--tab-width", "four", "main.ahk"},
      {"--disable", "7", "main.ahk"},
      {"--disable", "x", "main.ahk"},
  };
  for (const std::vector<std::string>& args : cases) {
    const ProgramRun run = Cli(args);
    EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("ahk-pitfalls-cli: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\nTry 'ahk-pitfalls-cli --help'.\n"), std::string::npos);
  }
  const ProgramRun help = Cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--format"), std::string::npos);
  // Every rule, so that --disable can be used without the docs.
  EXPECT_NE(help.out.find("  4  pitfall-4       LOOP with a bad follower\n"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("  unused-ignore      Unused ignore comment"), std::string::npos) << help.out;
  EXPECT_EQ(Cli({"--version"}).out,
            "ahk-pitfalls-cli 1.0.0\nCopyright (c) 2026 the ahk-pitfalls developers. MIT License.\n");
}

}  // namespace

namespace {

std::string Framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The language server as the program runs it, on both systems: binary
// standard streams keep the framing's byte counts.
TEST_F(CliTest, LanguageServerLifecycleAndOneDocument) {
  const std::string input =
      Framed(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})") +
      Framed(R"({"jsonrpc":"2.0","method":"initialized","params":{}})") +
      Framed(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)"
             R"({"uri":"file:///a.ahk","languageId":"autohotkey","version":1,"text":"x := 1\r\nif x\r\n"}}})") +
      Framed(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})") +
      Framed(R"({"jsonrpc":"2.0","method":"exit"})");
  const ProgramRun run = Cli({"--lsp"}, input);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string diagnostics =
      R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":[)"
      R"({"code":"pitfall-3","message":"\"IF\" should be followed by \"(\"","range":{"end":)"
      R"({"character":4,"line":1},"start":{"character":0,"line":1}},"severity":2,)"
      R"("source":"ahk-pitfalls"}],"uri":"file:///a.ahk"}})";
  EXPECT_NE(run.out.find(Framed(diagnostics)), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(Framed(R"({"id":2,"jsonrpc":"2.0","result":null})")), std::string::npos);
  EXPECT_EQ(run.out.rfind("Content-Length: ", 0), 0u);

  EXPECT_EQ(Cli({"--lsp"}, "").status, 1);  // the input ended without shutdown
  EXPECT_EQ(Cli({"--lsp", "a.ahk"}).status, 2);
}

}  // namespace

// --diff shows what --fix would do and changes nothing; --fix rewrites the
// safe fixes, says how many, and reports what is left, the status
// following it; --unsafe-fixes takes the others too.
// --diff names each script as git does, so that git apply and patch -p1
// take the diff from the working folder: "./" and ".." go, a name with a
// space ends at a tab, one with other bytes is quoted.
TEST_F(CliTest, ADiffAppliesOnAwkwardPaths) {
  Write("repo/x y.ahk", "x = 1\n");
  Write("repo/caf\xC3\xA9.ahk", "Loop, 2\n");
  Write("repo/plain.ahk", "x = 2\n");
  const ProgramRun diff = Cli({"--diff", "./repo/../repo"});
  EXPECT_EQ(diff.status, 1);
  EXPECT_EQ(diff.out,
            "--- \"a/repo/caf\\303\\251.ahk\"\n+++ \"b/repo/caf\\303\\251.ahk\"\n@@ -1 +1 @@\n-Loop, 2\n+Loop 2\n"
            "--- a/repo/plain.ahk\n+++ b/repo/plain.ahk\n@@ -1 +1 @@\n-x = 2\n+x := \"2\"\n"
            "--- a/repo/x y.ahk\t\n+++ b/repo/x y.ahk\t\n@@ -1 +1 @@\n-x = 1\n+x := \"1\"\n");
#ifndef _WIN32
  Write("p.diff", diff.out);
  for (const char* apply : {"git apply --check p.diff", "patch -p1 --dry-run < p.diff"}) {
    const ProgramRun applied = RunProgram("/bin/sh", {"-c", apply}, {}, ScratchDir::Utf8(dir_));
    EXPECT_EQ(applied.status, 0) << apply << ": " << applied.out << applied.err;
  }
#endif
  // A full path below the working folder is named from there.
  const ProgramRun absolute = Cli({"--diff", ScratchDir::Utf8(dir_ / "repo" / "plain.ahk")});
  EXPECT_EQ(absolute.out.rfind("--- a/repo/plain.ahk\n+++ b/repo/plain.ahk\n", 0), 0u) << absolute.out;
}

// A script named twice, or through a link as well, is checked and fixed
// once, by the first path it was given by.
TEST_F(CliTest, AScriptNamedTwiceIsCheckedOnce) {
  Write("repo/a.ahk", "x = 1\n");
  std::vector<std::string> names = {"repo/a.ahk", "repo/../repo/a.ahk", "repo"};
#ifndef _WIN32
  fs::create_symlink("a.ahk", dir_ / "repo" / "b.ahk");
  names.push_back("repo/b.ahk");
#endif
  std::vector<std::string> check = {"--format", "gcc"};
  check.insert(check.end(), names.begin(), names.end());
  const ProgramRun run = Cli(check);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "repo/a.ahk:1:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n");
  EXPECT_EQ(run.err, "");
  std::vector<std::string> fix = {"--fix"};
  fix.insert(fix.end(), names.begin(), names.end());
  const ProgramRun fixed = Cli(fix);
  EXPECT_EQ(fixed.status, 0) << fixed.err;
  EXPECT_EQ(fixed.err, "ahk-pitfalls-cli: fixed repo/a.ahk (1 finding)\n"
                       "ahk-pitfalls-cli: fixed 1 finding in 1 script (pitfall-2: 1)\n");
  EXPECT_EQ(ScratchDir::Read(dir_ / "repo" / "a.ahk"), "x := \"1\"\n");
}

#ifndef _WIN32
// Which of a file's walked paths comes first is told in the walk's order,
// whether v2 scripts are looked for or not: a hard link in a later folder
// is a path given already, and an excluded path still counts as the file's
// first, so a link to it later is left alone too; a folder that holds only
// such paths found scripts all the same.
TEST_F(CliTest, AFileWalkedByTwoPathsIsCheckedByTheFirst) {
  Write("repo/ahk-pitfalls.toml", "exclude = [\"old/*.ahk\"]\n");
  Write("repo/a/one.ahk", "x = 1\n");
  Write("repo/old/gone.ahk", "y = 1\n");
  Write("repo/z/other.ahk", "w = 1\n");
  fs::create_directories(dir_ / "repo" / "b");
  fs::create_hard_link(dir_ / "repo" / "a" / "one.ahk", dir_ / "repo" / "b" / "two.ahk");
  fs::create_hard_link(dir_ / "repo" / "old" / "gone.ahk", dir_ / "repo" / "z" / "linked.ahk");
  fs::create_directories(dir_ / "links");
  fs::create_hard_link(dir_ / "repo" / "a" / "one.ahk", dir_ / "links" / "three.ahk");
  for (const char* v2 : {"", "--include-v2"}) {
    std::vector<std::string> args = {"--format", "gcc", "repo", "links"};
    if (*v2) args.push_back(v2);
    const ProgramRun run = Cli(args);
    EXPECT_EQ(run.status, 1) << v2;
    EXPECT_EQ(run.out, "repo/a/one.ahk:1:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n"
                       "repo/z/other.ahk:1:1: warning: \"=\" usage as assignment [pitfall-2] ==> w = 1\n")
        << v2;
    EXPECT_EQ(run.err, "") << v2;
  }
}
#endif

TEST_F(CliTest, FixRewritesTheSafeFixesAndReportsWhatIsLeft) {
  const std::string a = "x = 1\r\nif (x) MsgBox, hi\r\n";
  Write("repo/a.ahk", a);
  Write("repo/b.ahk", "Loop, 3\n  y()\n");
  Write("repo/c.ahk", "x := 1\n");
  auto read = [&](const char* name) {
    std::ifstream in(dir_ / "repo" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const CliRun diff = Cli({"--diff", "repo"});
  EXPECT_EQ(diff.status, 1);
  EXPECT_EQ(diff.totals, "");  // its summary is its last line
  // The names as git writes them, "/" between them on every system.
  EXPECT_EQ(diff.out, "--- a/repo/a.ahk\n+++ b/repo/a.ahk"
                      "\n@@ -1,2 +1,2 @@\n-x = 1\r\n+x := \"1\"\r\n if (x) MsgBox, hi\r\n"
                      "--- a/repo/b.ahk\n+++ b/repo/b.ahk"
                      "\n@@ -1,2 +1,2 @@\n-Loop, 3\n+Loop 3\n   y()\n");
  EXPECT_EQ(diff.err, "ahk-pitfalls-cli: would fix 2 findings in 2 scripts (pitfall-2: 1, pitfall-4: 1)\n");
  EXPECT_EQ(read("a.ahk"), a);
  EXPECT_EQ(Cli({"--diff", "repo/c.ahk"}).status, 0);

  const CliRun fix = Cli({"--fix", "--format", "gcc", "repo"});
  EXPECT_EQ(fix.status, 1);
  EXPECT_EQ(fix.totals, "ahk-pitfalls-cli: 1 finding in 1 of 3 scripts checked");  // what is left
  EXPECT_EQ(fix.out, Walked("repo/a.ahk") + ":2:1: warning: \"IF\" with command in the same line or it's missing a "
                                            "global \"(\" [pitfall-6] ==> if (x) MsgBox, hi\n");
  EXPECT_EQ(fix.err, "ahk-pitfalls-cli: fixed " + Walked("repo/a.ahk") + " (1 finding)\nahk-pitfalls-cli: fixed " +
                         Walked("repo/b.ahk") + " (1 finding)\n"
                         "ahk-pitfalls-cli: fixed 2 findings in 2 scripts (pitfall-2: 1, pitfall-4: 1)\n");
  EXPECT_EQ(read("a.ahk"), "x := \"1\"\r\nif (x) MsgBox, hi\r\n");
  EXPECT_EQ(read("b.ahk"), "Loop 3\n  y()\n");
  EXPECT_EQ(read("c.ahk"), "x := 1\n");

  const ProgramRun unsafe = Cli({"--fix", "--unsafe-fixes", "repo"});
  EXPECT_EQ(unsafe.status, 0);
  EXPECT_EQ(unsafe.err, "ahk-pitfalls-cli: fixed " + Walked("repo/a.ahk") +
                            " (1 finding)\nahk-pitfalls-cli: fixed 1 finding in 1 script (pitfall-6: 1)\n");
  EXPECT_EQ(read("a.ahk"), "x := \"1\"\r\nif (x)\r\n    MsgBox, hi\r\n");

  // Standard input goes to standard output, fixed; the status is what is left.
  const ProgramRun piped = Cli({"--fix", "-"}, "x = 1\nif (x) MsgBox, hi\n");
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, "x := \"1\"\nif (x) MsgBox, hi\n");
  EXPECT_EQ(Cli({"--fix", "-"}, "Loop, 2\n").status, 0);

  for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
           {"--unsafe-fixes", "repo"}, {"--fix", "--diff", "repo"}, {"--fix", "-", "repo"},
           {"--fix", "--write-baseline", "b.json", "repo"}}) {
    const ProgramRun run = Cli(wrong);
    EXPECT_EQ(run.status, 2) << wrong[0];
    EXPECT_EQ(run.out, "");
  }
}
