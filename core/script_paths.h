#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform.h"

// The scripts named on the command line, script by script as they are
// found, already in their order: a file stands for itself, "-" for
// standard input, and a directory for every file below it whose name ends
// in ".ahk" (any case), in byte order of their paths. Links to directories
// are not followed. Problems met while walking a directory are added to
// `errors`. `add` takes each path and whether a walk found it, and tells
// whether it takes the script (false: its project leaves it out).
// `noScripts`, when given, gets each directory in which the walk found no
// script it took. `excluded`, when given, tells which of the directories
// that a walk meets it leaves alone; `listed`, when given, is told each
// directory's listing first.
void WalkScriptPaths(const std::vector<std::string>& args, std::vector<std::string>& errors,
                     const std::function<bool(std::string path, bool walked)>& add,
                     std::vector<std::string>* noScripts = nullptr,
                     const std::function<bool(const std::string& path)>& excluded = {},
                     const std::function<void(const std::string& dir, const std::vector<DirEntry>& entries)>& listed = {});
