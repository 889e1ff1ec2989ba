#pragma once

#include <string_view>

#include "script_reader.h"

// Whether a script declares AutoHotkey v2, as told by its head: the lines
// before the first one that is not blank, not a comment (';' lines and
// /* */ blocks) and not a directive (a line starting with '#'). A
// declaration is a #Requires AutoHotkey directive of its own line there
// whose version is 2 or higher (v2, v2.0, 2.1-alpha, >=2, >=v2.0, any case).

// Follows the head line by line and tells when it knows.
class HeadScan {
 public:
  enum class Verdict { Undecided, DeclaresV2, NoDeclaration };
  // The next line without its line end.
  Verdict Line(std::string_view line);

 private:
  bool first_ = true;     // a byte order mark may open the first line
  bool inBlock_ = false;  // inside a /* */ comment
};

// Whether `directive` (a line, blanks around it, without its comment) is
// #Requires AutoHotkey with a version of 2 or higher.
bool IsV2Requirement(std::string_view directive);

// Reads the script's head from `script` until it knows, or to its end:
// Undecided then, when the head is all that was given.
HeadScan::Verdict ScanHead(ScriptReader& script);

// Reads the script's head from `script` and stops at its end.
bool DeclaresV2(ScriptReader& script);
bool DeclaresV2(std::string_view text);
