#pragma once

#include <cstdint>

#include "finding.h"
#include "report_sink.h"
#include "script_reader.h"

// Checks the script from its current position to its end: empties the
// report, adds one finding per pitfall found and returns how many were
// reported. Findings of rules missing from `rules` are not reported or
// counted; the watch for unbraced blocks runs all the same. A read error
// propagates as an exception, the findings so far staying in the report.
// The reader passes over the lines in which no rule can find anything
// (LineLookout); `everyLine` reads each through the rules instead, the
// reference that the tests and the fuzzer hold the quick way to.
std::int64_t CheckScript(ScriptReader& script, ReportSink& report, std::int32_t tabWidth,
                         RuleSet rules = kAllRules, bool everyLine = false);
