#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "report_sink.h"

// Each format prints as the findings come, so that nothing grows with the
// size of the script.
class Output : public ReportSink {
 public:
  explicit Output(std::FILE* out) : out_(out) {}
  // Called before the first script, before each script and after the last.
  virtual void BeginAll() {}
  virtual void BeginScript(const std::string& path, bool severalScripts) {
    (void)path, (void)severalScripts;
  }
  virtual void EndAll() {}
  // In place of a script's findings: the script was left alone, as it
  // declares AutoHotkey v2, or as a script that does includes it.
  virtual void SkipScript(const std::string& path, bool includedByV2) { (void)path, (void)includedByV2; }
  // After a script's findings, once it was checked: how many were
  // reported, and how long its check took.
  virtual void EndScript(std::int64_t reported, std::int64_t milliseconds) {
    (void)reported, (void)milliseconds;
  }
  void Clear() override {}
  bool allChecked = true;  // false once a script could not be checked; set before EndAll
  std::string decimalSeparator = ".";  // the user's, for the times the report gives
  // The output is a terminal: text is written decoded for display, with no
  // control character raw (AppendTerminalSafe), so that a script cannot
  // send escape sequences to whoever checks it. Set before BeginAll.
  bool terminal = false;
  bool quiet = false;  // the report leaves out clean scripts and the summaries (--quiet)

 protected:
  // On a terminal, text formats have their paths and snippets decoded
  // already, and newlines in them escaped (Shown).
  void Write(std::string_view text);
  // A path as this output shows it: with every control character escaped,
  // and on a terminal decoded for display.
  std::string Shown(std::string_view path) const;
  std::FILE* out_;
  std::string line_;  // reused, so that a finding costs no allocation
  bool json_ = false;  // what is written is JSON, whose strings escape controls their way

 private:
  std::string safe_;
};

// The report exactly as the window shows it; with several scripts, each
// report is headed by its script's path. A script that gives no report (it
// was left alone, or could not be opened) gets no header either.
class ReportOutput : public Output {
 public:
  using Output::Output;
  void BeginScript(const std::string& path, bool severalScripts) override;
  void AddLine(const std::string& line) override {
    if (!header_.empty()) WriteHeader();
    Write(line);
    Write("\n");
  }
  // Pipes and files get the window's bytes exactly; a terminal the text
  // decoded for display.
  void AddFinding(const Finding& finding) override;
  void EndScript(std::int64_t reported, std::int64_t milliseconds) override;

 private:
  void WriteHeader();
  std::string header_;  // the script's header, until its report begins
  bool first_ = true;
};

// PATH:LINE: warning: TEXT [pitfall-N] ==> SNIPPET, one line per finding,
// the snippet decoded for display as editors read these lines as UTF-8.
class GccOutput : public Output {
 public:
  using Output::Output;
  void BeginScript(const std::string& path, bool) override { path_ = Shown(path); }
  void AddLine(const std::string&) override {}
  void AddFinding(const Finding& finding) override;

 private:
  // What follows the column for one rule and keyword, up to the snippet.
  struct RulePiece {
    int rule;
    std::string keyword;
    std::string text;  // : warning: TEXT [pitfall-N] ==>
  };
  const std::string& PieceFor(const Finding& finding);

  std::string path_;
  std::vector<RulePiece> pieces_;
};

// GitHub Actions' workflow commands, which the runner shows as annotations:
// ::warning file=PATH,line=N,title=pitfall-N::TEXT ==> SNIPPET
class GithubOutput : public Output {
 public:
  using Output::Output;
  void BeginScript(const std::string& path, bool) override;
  void AddLine(const std::string&) override {}
  void AddFinding(const Finding& finding) override;

 private:
  std::string file_;  // ::warning file=PATH,line=
  std::string text_;
};

// Escapes text for a workflow command: its data, or (`property`) the value of
// one of its properties, where ':' and ',' are taken too.
void AppendCommandText(std::string& out, std::string_view text, bool property);

// One JSON array of findings, one object a line, its keys in alphabetical
// order. What repeats (the script's path, each rule's message) is written
// once and kept.
class JsonOutput : public Output {
 public:
  explicit JsonOutput(std::FILE* out) : Output(out) { json_ = true; }
  void BeginAll() override { Write("["); }
  void BeginScript(const std::string& path, bool) override;
  void AddLine(const std::string&) override {}
  void AddFinding(const Finding& finding) override;
  void SkipScript(const std::string& path, bool includedByV2) override;
  void EndAll() override { Write(any_ ? "\n]\n" : "]\n"); }

 private:
  // What follows the line number for one rule and keyword: the message, the
  // rule and the key of the snippet.
  struct RulePiece {
    int rule;
    std::string keyword;
    std::string code;  // {"code":C,
    std::string head;  // ,"keyword":K,"line":
    std::string tail;  // ,"message":M,"rule":N,"snippet":
  };
  const RulePiece& PieceFor(const Finding& finding);

  std::string file_;  // "file":PATH
  std::vector<RulePiece> pieces_;
  bool any_ = false;
};
