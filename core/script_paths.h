#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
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
// directory's listing first. A script is given once, by the first of its
// paths (FirstPaths); with `givenOnce` false, every path is given, and the
// caller does that (and tells `noScripts`) once it has their identities.
void WalkScriptPaths(const std::vector<std::string>& args, std::vector<std::string>& errors,
                     const std::function<bool(std::string path, bool walked, bool listedRegular)>& add,
                     std::vector<std::string>* noScripts = nullptr,
                     const std::function<bool(const std::string& path)>& excluded = {},
                     const std::function<void(const std::string& dir, const std::vector<DirEntry>& entries)>& listed = {},
                     bool givenOnce = true);

// Which of the paths found, in the walk's order, is the first of its file's
// (IdentityOf): a script named twice, or reached through a link as well as
// by its own name, is given once, by the first of its paths, as checked
// twice it would be reported twice, and fixed twice at once. A path whose
// identity cannot be had ("-", or nothing there) is always a first one. A
// path left out (excluded) still counts: a link to it later is not given
// either, and a directory that holds only such links found scripts.
class FirstPaths {
 public:
  bool First(const std::optional<FileIdentity>& identity) {
    return !identity || seen_.insert(*identity).second;
  }

 private:
  struct Hash {
    std::size_t operator()(const FileIdentity& id) const {
      return std::hash<std::uint64_t>()(id.file * 31 + id.volume);
    }
  };
  std::unordered_set<FileIdentity, Hash> seen_;
};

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
