#pragma once

#include "ignore_comments.h"
#include "line_scan.h"
#include "script_reader.h"

// The comments of a whole script, read line by line as the check hands
// them over: what tests and fuzz targets compare the product's ways with.
// The head ends at the first line of code.
inline IgnoreComments ScanIgnoreComments(ScriptReader& script) {
  IgnoreComments found;
  std::int64_t lineNo = 0;
  HeadWatch head;
  while (!script.AtEnd()) {
    const std::string_view line = script.ReadLine();
    ++lineNo;
    if (!head.ended && (script.Tail() || !head.InHead(lineNo, line, script.Semicolon()))) {
      head.ended = true;
      found.headLines = lineNo - 1;
    }
    if (script.Semicolon() != std::string_view::npos) ScanLine(found, lineNo, line, script.CommentGap());
  }
  return found;
}
