#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "parallel_check.h"
#include "script_file.h"

// What --fix or --diff did to the scripts it was given.
struct FixTotals {
  std::int64_t fixes = 0;  // findings mended
  std::int64_t scripts = 0;  // scripts changed
  std::int64_t byRule[kRuleTableSize + 1] = {};  // by rule number
  bool failed = false;  // a script could not be read or written
  std::int64_t left = 0;  // findings reported after the fixes, for standard input
};

// Fixes the scripts, `jobs` side by side as CheckAll checks them, and in
// their order writes each in place, or, with `diff`, writes to `out` the
// unified diff of what would change and changes nothing. The script read from standard input (`stdinPath`:
// "-", or the name it stands for) is written fixed to `out`. What cannot be
// done is told through `messages`.
FixTotals FixScripts(const std::vector<ScriptToCheck>& scripts, bool unsafe, bool diff, int jobs,
                     ScriptFiles& files, CheckMessages& messages, std::FILE* out,
                     const std::string& stdinPath = "-");

// "1 finding", "3 findings": `n` with its noun.
std::string Counted(std::int64_t n, const char* one, const char* many);

// "fixed 3 findings in 2 scripts (pitfall-2: 2, pitfall-4: 1)", or with
// `diff` "would fix ...".
std::string FixSummary(const FixTotals& totals, bool diff);
