#include "script_paths.h"

#include <algorithm>

#include "line_scan.h"
#include "platform.h"

bool IsScriptName(std::string_view name) {
  for (const std::string_view extension : kScriptExtensions)
    if (name.size() >= extension.size() &&
        UpperAscii(name.substr(name.size() - extension.size())) == UpperAscii(extension))
      return true;
  return false;
}

std::string ScriptGlob() {
  std::string glob = "**/*.{";
  for (const std::string_view extension : kScriptExtensions) {
    if (glob.back() != '{') glob += ',';
    glob += extension.substr(1);
  }
  return glob + "}";
}

namespace {

// Byte order of the paths with every separator taken as "/", so that the
// order is the same on every system.
bool PathBefore(const std::string& a, const std::string& b) {
  auto key = [](char c) -> unsigned char {
    return IsPathSeparator(c) ? '/' : static_cast<unsigned char>(c);
  };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return key(x) < key(y); });
}

// Walks `dir` depth first with the entries of each directory in order:
// that is the order of the whole paths, so each script can be given as
// soon as it is found.
void AddScriptsBelow(const std::string& dir, std::vector<std::string>& errors,
                     const std::function<bool(std::string, bool, bool)>& add,
                     const std::function<bool(const std::string&)>& excluded,
                     const std::function<void(const std::string&, const std::vector<DirEntry>&)>& listed) {
  std::vector<WalkEntry> entries;
  std::string error;
  if (!ListWalkEntries(dir, entries, error, listed)) errors.push_back("Could not read the directory " + dir + ": " + error);
  for (WalkEntry& entry : entries) {
    if (!entry.isFolder) add(std::move(entry.path), true, entry.isRegular);
    else if (!excluded || !excluded(entry.path)) AddScriptsBelow(entry.path, errors, add, excluded, listed);
  }
}

}  // namespace

// A directory's name is ordered with its separator after it, so that the
// walk gives the paths in their byte order.
bool ListWalkEntries(const std::string& dir, std::vector<WalkEntry>& entries, std::string& error,
                     const std::function<void(const std::string&, const std::vector<DirEntry>&)>& listed) {
  std::vector<DirEntry> found;
  const bool complete = ListDirectory(dir, found, error);
  if (listed && complete) listed(dir, found);
  struct Keyed {
    std::string key;  // the name, with "/" after a directory's
    bool isFolder, isRegular;
  };
  std::vector<Keyed> keyed;
  for (const DirEntry& entry : found) {
    // A link to a directory is neither walked nor checked.
    if (entry.isLinkToDirectory) continue;
    if (entry.isDirectory) keyed.push_back({entry.name + "/", true, false});
    else if (IsScriptName(entry.name)) keyed.push_back({entry.name, false, entry.isRegular});
  }
  found.clear();
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return PathBefore(a.key, b.key); });
  entries.clear();
  entries.reserve(keyed.size());
  for (Keyed& entry : keyed) {
    if (entry.isFolder) entry.key.pop_back();
    entries.push_back({JoinPath(dir, entry.key), entry.isFolder, entry.isRegular});
  }
  return complete;
}

void WalkScriptPaths(const std::vector<std::string>& args, std::vector<std::string>& errors,
                     const std::function<bool(std::string, bool, bool)>& add,
                     std::vector<std::string>* noScripts,
                     const std::function<bool(const std::string&)>& excluded,
                     const std::function<void(const std::string&, const std::vector<DirEntry>&)>& listed,
                     bool givenOnce) {
  FirstPaths first;
  const auto once = [&](const std::string& path) {
    return !givenOnce || path == "-" || first.First(IdentityOf(path));
  };
  for (const std::string& arg : args) {
    if (arg != "-" && IsDirectory(arg)) {
      bool any = false;
      AddScriptsBelow(
          arg, errors,
          [&](std::string path, bool walked, bool listedRegular) {
            if (!once(path)) return any = true;  // found, and given already
            const bool taken = add(std::move(path), walked, listedRegular);
            any = any || taken;
            return taken;
          },
          excluded, listed);
      if (!any && noScripts) noScripts->push_back(arg);
    } else if (once(arg)) {
      add(arg, false, false);
    }
  }
}
