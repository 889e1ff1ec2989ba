#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform.h"

// The scripts named on the command line: a file stands for itself, "-" for
// standard input, and a directory for every file below it whose name ends in
// ".ahk" (any case), in byte order of their paths. Links to directories are
// not followed. Problems met while walking a directory are added to `errors`.
// `walked`, when given, tells for each script whether a walk found it.
std::vector<std::string> ExpandScriptPaths(const std::vector<std::string>& args,
                                           std::vector<std::string>& errors,
                                           std::vector<bool>* walked = nullptr);

// The same, script by script as they are found, already in their order:
// `add` takes each path and whether a walk found it. `noScripts`, when
// given, gets each directory in which the walk found no script.
// `excluded`, when given, tells which of the files and directories that a
// walk meets it leaves alone, and below; `listed`, when given, is told each
// directory's listing first.
void WalkScriptPaths(const std::vector<std::string>& args, std::vector<std::string>& errors,
                     const std::function<void(std::string path, bool walked)>& add,
                     std::vector<std::string>* noScripts = nullptr,
                     const std::function<bool(const std::string& path)>& excluded = {},
                     const std::function<void(const std::string& dir, const std::vector<DirEntry>& entries)>& listed = {});
