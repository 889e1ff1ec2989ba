#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

// What a script's file is called, for every walk (the command line's and
// the workspace's) and the editor's watcher: its name ends in one of
// kScriptExtensions, in any case. ".ah1" is what v1 scripts are named
// where v2 is the default.
inline constexpr const char* kScriptExtensions[] = {".ahk", ".ah1"};
bool IsScriptName(std::string_view name);
// The same as a glob of the Language Server Protocol: "**/*.{ahk,ah1}".
std::string ScriptGlob();

// The scripts named on the command line, script by script as they are
// found, already in their order: a file stands for itself, "-" for
// standard input, and a directory for every file below it that
// IsScriptName takes, in byte order of their paths. Links to directories
// are not followed. Problems met while walking a directory are added to
// `errors`. `add` takes each path, whether a walk found it and whether the
// walk's listing told it is a regular file, and tells whether it takes the
// script (false: its project leaves it out).
// `noScripts`, when given, gets each directory in which the walk found no
// script it took. `excluded`, when given, tells which of the directories
// that a walk meets it leaves alone; `listed`, when given, is told each
// directory's listing first.
void WalkScriptPaths(const std::vector<std::string>& args, std::vector<std::string>& errors,
                     const std::function<bool(std::string path, bool walked, bool listedRegular)>& add,
                     std::vector<std::string>* noScripts = nullptr,
                     const std::function<bool(const std::string& path)>& excluded = {},
                     const std::function<void(const std::string& dir, const std::vector<DirEntry>& entries)>& listed = {});

// One folder's step of a walk: the scripts and the folders in `dir` that a
// walk takes (no link to a folder), in the walk's order, each folder to be
// walked in its place. Returns whether the listing was complete, and why
// not in `error`; `listed`, when given, is told the listing first.
struct WalkEntry {
  std::string path;
  bool isFolder = false;
  bool isRegular = false;  // a script that the listing told is a regular file (DirEntry::isRegular)
};
bool ListWalkEntries(const std::string& dir, std::vector<WalkEntry>& entries, std::string& error,
                     const std::function<void(const std::string& dir, const std::vector<DirEntry>& entries)>& listed = {});
