#pragma once

#include <string>

// `path` from `folder` on, its names separated by "/"; empty when `path` is
// not below `folder`. Both are full paths, compared as the system compares
// names. The one way a path is made relative to a folder, for the settings
// lookup and the workspace's scripts.
std::string PathBelow(const std::string& path, const std::string& folder);
