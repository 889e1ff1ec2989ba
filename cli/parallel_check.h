#pragma once

#include <functional>
#include <string>
#include <vector>

#include "output_formats.h"
#include "run_check.h"

// Where the check of one script writes: its report and its messages, or
// that it left the script alone.
class ScriptSink : public ReportSink, public CheckMessages {
 public:
  virtual void Skipped() = 0;
};

// Checks the script `index` of the list into `sink`.
using CheckOne = std::function<CheckOutcome(std::size_t index, ScriptSink& sink)>;

// Checks `scripts` in order into `output` and `messages`, and returns each
// one's outcome. With more than one job and script, `jobs` threads check
// scripts side by side, and what each gives is written in the scripts'
// order, byte for byte as with one job: the script whose turn it is writes
// as it goes, a later one is held until its turn. Threads run at most a few
// scripts ahead of the one being written, so little is ever held.
std::vector<CheckOutcome> CheckAll(const std::vector<std::string>& scripts, int jobs,
                                   Output& output, CheckMessages& messages,
                                   const CheckOne& check);
