/*
 * Turns the arguments into the list of scripts to check. A directory is walked to its full depth
 * and gives its .ahk files, sorted; anything else is taken as it stands, whatever its extension.
 * Arguments keep their order and duplicates stay.
 */
#include "script_paths.h"

#include <algorithm>

#include "line_scan.h"
#include "platform.h"

namespace {

// The size test comes first, as size() - 4 would wrap around for shorter names.
bool HasAhkExtension(const std::string& name) {
  return name.size() >= 4 && UpperAscii(std::string_view(name).substr(name.size() - 4)) == ".AHK";
}

// Byte order of the paths with every separator taken as "/", so that the
// order is the same on every system.
bool PathBefore(const std::string& a, const std::string& b) {
  // Compares as unsigned, so bytes above 127 sort after ASCII whether or not char is signed.
  auto key = [](char c) -> unsigned char {
    for (const char* s = kPathSeparators; *s; ++s)
      if (c == *s) return '/';
    return static_cast<unsigned char>(c);
  };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return key(x) < key(y); });
}

void AddScriptsBelow(const std::string& top, std::vector<std::string>& out,
                     std::vector<std::string>& errors) {
  std::vector<std::string> found;
  std::vector<std::string> pending{top};
  std::vector<DirEntry> entries;
  while (!pending.empty()) {
    const std::string dir = pending.back();
    pending.pop_back();
    entries.clear();
    std::string error;
    // A listing that fails partway still gives the entries it read, and the walk goes on.
    const bool complete = ListDirectory(dir, entries, error);
    for (const DirEntry& entry : entries) {
      // A link to a directory is neither walked nor checked.
      if (entry.isLinkToDirectory) continue;
      if (entry.isDirectory)
        pending.push_back(JoinPath(dir, entry.name));
      else if (HasAhkExtension(entry.name))
        found.push_back(JoinPath(dir, entry.name));
    }
    if (!complete) errors.push_back("Could not read the directory " + dir + ": " + error);
  }
  std::sort(found.begin(), found.end(), PathBefore);
  out.insert(out.end(), found.begin(), found.end());
}

}  // namespace

std::vector<std::string> ExpandScriptPaths(const std::vector<std::string>& args,
                                           std::vector<std::string>& errors,
                                           std::vector<bool>* walked) {
  std::vector<std::string> paths;
  for (const std::string& arg : args) {
    const bool directory = arg != "-" && IsDirectory(arg);
    if (directory) AddScriptsBelow(arg, paths, errors);
    else paths.push_back(arg);
    // resize fills only the new slots: after one file, a directory with three scripts adds three
    // trues. `walked` must start empty to line up with the paths.
    if (walked) walked->resize(paths.size(), directory);
  }
  return paths;
}
