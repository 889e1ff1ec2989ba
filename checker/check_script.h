#pragma once

#include <cstdint>
#include <string_view>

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

// Where a check stands between two lines: the lines read, and rule 1's
// watch over consecutive lines (a block keyword's line was read, or its
// body's first line, whose indentation the next is held to). Nothing else
// goes from one line to the next: a check of the lines from a line start
// on, from a fresh state, finds what a check of the whole text finds in
// them wherever the lines before leave the check fresh (and the lines do
// not start as a UTF-16 byte order mark does, which the reader would take
// for one).
struct CheckState {
  std::int64_t lines = 0;
  std::string_view keyword;  // the block keyword watched, one of the rules' words, or empty
  bool bodyPending = false;
  std::int64_t bodyIndent = 0;
  // As at a script's start, but for the lines read.
  bool Fresh() const { return keyword.empty() && !bodyPending; }
};

// CheckScript from `state` on, for a text checked in pieces: its lines are
// numbered on from state.lines, and `state` is left where the check ends.
std::int64_t CheckScriptFrom(ScriptReader& script, ReportSink& report, std::int32_t tabWidth, RuleSet rules,
                             CheckState& state);
