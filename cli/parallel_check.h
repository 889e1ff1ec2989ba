#pragma once

#include <functional>
#include <string>
#include <vector>

#include "output_formats.h"
#include "run_check.h"
#include "script_check.h"

// Where the check of one script writes: its report and its messages, that
// it left the script alone, or the end of its report.
class ScriptSink : public ReportSink, public CheckMessages {
 public:
  // Left alone as v2 code: it declares v2, or a v2 script includes it.
  virtual void Skipped(bool includedByV2) = 0;
  virtual void EndScript(std::int64_t reported, std::int64_t milliseconds) = 0;
};

// One script to check, and how: its plan was made as the walk found it.
struct ScriptToCheck {
  std::string path;
  ScriptPlan plan;
};

// Checks one script into `sink`.
using CheckOne = std::function<CheckOutcome(const ScriptToCheck& script, ScriptSink& sink)>;

// Gives the scripts to check in their order through `add`.
using FindScripts = std::function<void(const std::function<void(ScriptToCheck)>& add)>;

// Finds the scripts and checks them in order into `output` and `messages`;
// `start` runs once they are all found, before anything is written; when
// it returns false, nothing more is checked and nothing is written, and no
// outcome is returned. Returns each one's outcome. With more than one job and script, `jobs`
// threads check scripts side by side, also while more are being found, and
// what each gives is written in the scripts' order, byte for byte as with
// one job: the script whose turn it is writes as it goes, a later one is
// held until its turn. Threads run ahead of the script being written only
// while little is held.
std::vector<CheckOutcome> CheckAll(const FindScripts& find, const std::function<bool()>& start,
                                   int jobs, Output& output, CheckMessages& messages,
                                   const CheckOne& check);
