/*
 * Makes a path relative by matching the folder's bytes at its start and cutting them off.
 */
#include "path_below.h"

#include "platform.h"

std::string PathBelow(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.size() <= folder.size()) return {};
  for (std::size_t i = 0; i < folder.size(); ++i) {
    const bool same = IsPathSeparator(path[i]) ? IsPathSeparator(folder[i]) : FoldPathByte(path[i]) == FoldPathByte(folder[i]);
    if (!same) return {};
  }
  std::size_t start = folder.size();
  // The match must end at a whole name: "/a/bc" is not below "/a/b". A root ends in its separator
  // already.
  if (!IsPathSeparator(folder.back())) {
    if (!IsPathSeparator(path[start])) return {};
    ++start;
  }
  std::string relative = path.substr(start);
  for (char& c : relative)
    if (IsPathSeparator(c)) c = '/';
  return relative;
}
