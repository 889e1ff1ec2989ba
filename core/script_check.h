#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check_options.h"
#include "ignore_comments.h"
#include "report_sink.h"
#include "script_file.h"

// How a check of one script ended.
enum class CheckOutcome {
  Clean,      // checked, nothing found, or left alone
  Findings,   // checked, something found
  Message,    // the script could not be opened; nothing was reported
  ReadError,  // reading failed; the findings so far stay
};

// What the check of one script takes, its project's settings applied
// (ProjectChecks::PlanFor makes one for a script of a project).
struct ScriptPlan {
  CheckOptions options;
  bool excluded = false;       // its project leaves it alone
  bool skipIfV2 = false;       // left alone when it declares AutoHotkey v2, unless options.includeV2
  bool includedByV2 = false;   // a v2 script includes it: with skipIfV2, left alone as v2 code too
  bool skipIfNotText = false;  // left alone when it is plainly no text (IsPlainlyNotText)
  bool honourIgnores = false;  // its ignore comments accept findings
  bool reportUnusedIgnores = false;  // each comment that accepts nothing is a finding (kUnusedIgnore)
  AcceptedFindings* baseline = nullptr;  // accepts more findings, comments or not
  bool listedRegular = false;  // a walk's listing told it is a regular file: no look before it is opened
};

// Whether a text (UTF-16 decoded) is plainly no script: a NUL byte in its
// first 8000 bytes, the test git makes for a binary file. A walk leaves
// such a file alone, with the reason.
inline constexpr std::size_t kNotTextLook = 8000;
bool IsPlainlyNotText(std::string_view text);

// A script up to this size (as the rules read it) is held whole: its first
// look for comments and its check take it from memory. A larger one is
// read a second time on the same open when it needs a first look.
inline constexpr std::size_t kHeldScript = 256 << 10;

// The script to check: the file at `path`, or, when `text` is given, that
// text (an editor's document) standing for the file at `path`. "-" is
// standard input, when `files` opens it.
struct ScriptInput {
  std::string path;
  std::optional<std::string_view> text = std::nullopt;
};

// What a comment of the script that could not be read says, at its line.
struct CommentWarning {
  std::int64_t line;
  std::string text;
};

struct ScriptResult {
  CheckOutcome outcome = CheckOutcome::Clean;
  enum class Skipped { No, Excluded, DeclaresV2, IncludedByV2, NotText } skipped = Skipped::No;
  std::int64_t reported = 0;  // the findings not accepted, unused comments included
  std::vector<CommentWarning> warnings;  // in line order
  std::string message;  // why it could not be checked (Message, ReadError)
  // The same with the system's reason, where one is known: "it is a FIFO",
  // "cannot open it: Permission denied". The window says `message`, as it
  // always has; the command line says this.
  std::string reason;
};

// The script at `path` opened to be read, or null with `message` set to
// what every front end tells of it: the one way a script's file is opened.
// Nothing but a regular file is opened; `listedRegular` (ScriptPlan's)
// spares the look that tells so.
std::unique_ptr<ByteSource> OpenScript(const std::string& path, ScriptFiles& files, std::string& message,
                                       std::string* reason = nullptr, bool listedRegular = false);

// What every front end tells of a script whose bytes could not be read.
std::string ReadFailure(const std::string& path, const std::exception& error);

// Checks one script as `plan` says into `report`: its findings in their
// order, those that a comment or the baseline accepted marked so and given
// only to a report that takes them; no summary. The script is opened once
// and its bytes are read once, UTF-16 decoded once; a script too large to
// hold that may hold an ignore comment is read a second time on the same
// open, after a first look for the comments' mark.
ScriptResult CheckOneScript(const ScriptInput& input, const ScriptPlan& plan, ReportSink& report,
                            ScriptFiles& files = SystemFiles());
// The same, holding at most `holdUpTo` bytes of the file first, where the
// check above holds kHeldScript: a test takes the way of large scripts
// with small ones.
ScriptResult CheckOneScriptHolding(const ScriptInput& input, const ScriptPlan& plan, ReportSink& report,
                                   ScriptFiles& files, std::size_t holdUpTo);

// The report's summary after a check that reported `count` findings:
// "Well Done! No Errors Found.", or an empty line and "Found N error(s)".
void AddSummary(ReportSink& report, std::int64_t count);
