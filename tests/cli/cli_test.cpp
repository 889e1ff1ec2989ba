// Runs the command line as editors and CI do, on a small set of scripts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>

#include "scratch_dir.h"
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "lib" / "deep");
    Write("main.ahk", "x = 1\nif x\n");
    Write("lib/B.AHK", "Loop, 3\n");
    Write("lib/deep/clean.ahk", "x := 1\n");
    Write("lib/notes.txt", "x = 1\n");
    Write("lib/a.ahk.bak", "x = 1\n");
    fs::create_directory_symlink(dir_ / "lib", dir_ / "lib" / "deep" / "loop");
  }
  void Write(const std::string& name, const std::string& bytes) { scratch_.Write(name, bytes); }

  Result Cli(const QStringList& args, const QByteArray& input = {}) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(dir_.string()));
    process.start(AHK_CLI_PATH, args);
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
  }

  ScratchDir scratch_;
  const fs::path dir_ = scratch_.path();
};

const std::string kMainReport =
    "Line 1: \"=\" usage as assignment   ==> x = 1\n"
    "Line 2: \"IF\" should be followed by \"(\"   ==> if x\n"
    "\n"
    "Found 2 error(s)\n"
    "Successful check at 0.0 seconds\n";

TEST_F(CliTest, ReportFormatIsTheWindowsReport) {
  const Result run = Cli({"main.ahk"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, kMainReport);
  EXPECT_EQ(run.err, "");

  const Result clean = Cli({"--format", "report", "lib/deep/clean.ahk"});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, "Well Done! No Errors Found.\nSuccessful check at 0.0 seconds\n");
}

TEST_F(CliTest, SeveralScriptsAreHeadedByTheirPaths) {
  const Result run = Cli({"main.ahk", "lib"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "==> main.ahk <==\n" + kMainReport +
                "\n==> lib/B.AHK <==\n"
                "Line 1: \"LOOP\" shoud be followed by  \"%\", \"{\" or digit   ==> Loop, 3\n"
                "\n"
                "Found 1 error(s)\n"
                "Successful check at 0.0 seconds\n"
                "\n==> lib/deep/clean.ahk <==\n"
                "Well Done! No Errors Found.\n"
                "Successful check at 0.0 seconds\n");
}

TEST_F(CliTest, GccFormatListsEveryFindingInPathOrder) {
  const Result run = Cli({"--format", "gcc", "."});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "./lib/B.AHK:1: warning: \"LOOP\" shoud be followed by  \"%\", \"{\" or digit "
            "[pitfall-4] ==> Loop, 3\n"
            "./main.ahk:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n"
            "./main.ahk:2: warning: \"IF\" should be followed by \"(\" [pitfall-3] ==> if x\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(CliTest, JsonFormatIsOneDocument) {
  Write("block.ahk", "while (a)\n    x := 1\n    y := 2\n");
  Write("ansi.ahk", "x = caf\xe9\n");
  const Result run = Cli({"--format=json", "block.ahk", "ansi.ahk"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "[\n"
            "{\"file\":\"block.ahk\",\"keyword\":\"WHILE\",\"line\":3,\"message\":\"\\\"WHILE\\\" "
            "with at least 2 lines with same indent without \\\"{}\\\"\",\"rule\":1,"
            "\"snippet\":\"y := 2\"},\n"
            "{\"file\":\"ansi.ahk\",\"keyword\":\"\",\"line\":1,\"message\":\"\\\"=\\\" usage as "
            "assignment\",\"rule\":2,\"snippet\":\"x = caf\xc3\xa9\"}\n"
            "]\n");
  EXPECT_EQ(Cli({"--format", "json", "lib/deep"}).out, "[]\n");
}

TEST_F(CliTest, StandardInputIsNamedDash) {
  const Result run = Cli({"--format", "gcc", "-"}, "x := 1\nLoop = 2\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "-:2: warning: \"=\" usage as assignment [pitfall-2] ==> Loop = 2\n"
            "-:2: warning: \"LOOP\" shoud be followed by  \"%\", \"{\" or digit [pitfall-4] ==> "
            "Loop = 2\n");
}

TEST_F(CliTest, AScriptThatCannotBeCheckedDoesNotStopTheOthers) {
  const Result run = Cli({"--format", "gcc", "missing.ahk", "lib/deep/clean.ahk", "main.ahk"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "File missing.ahk does not exist\n");
  EXPECT_EQ(run.out.substr(0, 9), "main.ahk:");

  EXPECT_EQ(Cli({"lib/deep/clean.ahk", "lib/deep"}).status, 0);
}

TEST_F(CliTest, NamesThatAreNotUtf8KeepTheirBytes) {
  fs::create_directory(dir_ / "odd");
  Write("odd/b\xff\n.ahk", "x = 1\n");
  EXPECT_EQ(Cli({"--format", "gcc", "odd"}).out,
            "odd/b\xff\n.ahk:1: warning: \"=\" usage as assignment [pitfall-2] ==> x = 1\n");
  EXPECT_NE(Cli({"--format", "json", "odd"}).out.find("\"file\":\"odd/b\xc3\xbf\\n.ahk\""),
            std::string::npos);
}

TEST_F(CliTest, DisableAndTabWidth) {
  const Result run = Cli({"--format", "gcc", "--disable", "2", "main.ahk"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "main.ahk:2: warning: \"IF\" should be followed by \"(\" [pitfall-3] ==> if x\n");
  EXPECT_EQ(Cli({"--disable=2,3", "main.ahk"}).out,
            "Well Done! No Errors Found.\nSuccessful check at 0.0 seconds\n");
  EXPECT_EQ(Cli({"--disable=2,3", "main.ahk"}).status, 0);

  Write("tabs.ahk", "while (a)\n\tx := 1\n    y := 2\n");
  EXPECT_EQ(Cli({"tabs.ahk"}).status, 1);
  EXPECT_EQ(Cli({"--tab-width", "2", "tabs.ahk"}).status, 0);
}

TEST_F(CliTest, WrongArgumentsAreAUsageError) {
  const QStringList cases[] = {
      {},
      {"--bogus", "main.ahk"},
      {"--format", "xml", "main.ahk"},
      {"--tab-width", "four", "main.ahk"},
      {"--disable", "7", "main.ahk"},
      {"--disable", "x", "main.ahk"},
  };
  for (const QStringList& args : cases) {
    const Result run = Cli(args);
    EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("ahk-pitfalls-cli: "), std::string::npos);
  }
  const Result help = Cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--format"), std::string::npos);
  EXPECT_EQ(Cli({"--version"}).out, "ahk-pitfalls-cli 1.0.0\n");
}

}  // namespace
