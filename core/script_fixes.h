#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fixes.h"
#include "script_check.h"

// One state of a script: its bytes, and for a UTF-16 script the text as
// the rules read it (decoded); the bytes are that text for any other.
struct ScriptVersion {
  std::string bytes;
  std::optional<std::string> decoded;
  std::string_view Text() const { return decoded ? std::string_view(*decoded) : std::string_view(bytes); }
};

// The fixes of one script as its project says: only findings that are
// reported (their rule on, no comment or baseline accepting them) are
// mended, in passes until no more apply.
struct ScriptFixes {
  ScriptVersion before, after;  // as read and as fixed (the same when nothing changed)
  std::vector<Fix> applied;
  std::string message;  // why the script could not be fixed; empty when it could
  std::string note;     // why a script that could be read was left alone, which is no failure
  bool Changed() const { return !applied.empty(); }
};

// Fixes the script `input` names (or its text, as an editor holds it);
// `unsafe` takes the unsafe fixes too. The bytes outside the edits stay as
// they were: the encoding, its byte order mark and the line ends (a new line
// takes the line end of the line it is made from). A UTF-16 script that its
// UTF-8 form cannot give back byte for byte is left alone, with a message.
// With `threads` above one, for a run that has cores to spare, a large
// script is fixed in pieces on them: what the fixes know of it (its model)
// and its fixes are found while it is checked, and the text they make is
// checked in pieces.
ScriptFixes FixScript(const ScriptInput& input, const ScriptPlan& plan, bool unsafe,
                      ScriptFiles& files = SystemFiles(), int threads = 1);

// Fixes a script's text as the rules read it (an editor's document),
// `path` being the file it stands for.
ScriptFixes FixScriptText(std::string_view text, const std::string& path, const ScriptPlan& plan, bool unsafe);

// Writes the fixed script in place of the file `fixes` were made from,
// through a new file beside it, unless the file changed since it was read.
// The message when it was not written, empty when it was.
std::string WriteFixedScript(const std::string& path, const ScriptFixes& fixes, ScriptFiles& files = SystemFiles());

// The name a diff gives the script at `path` (as given), so that git apply
// and patch -p1 find it from `workingDirectory`: below it, from there on,
// "./" and ".." taken away; elsewhere, from the root on; names separated by
// "/" on every system.
std::string PatchPath(const std::string& path, const std::string& workingDirectory);

// A unified diff of the text before and after, as `diff -u` writes it, with
// `path` in its headers ("a/PATH", "b/PATH", quoted as git quotes them);
// empty when they are the same. With `threads` above one, the lines of
// the two texts are found, matched, and the hunks written, in pieces side
// by side.
std::string UnifiedDiff(const std::string& path, std::string_view before, std::string_view after,
                        int threads = 1);
