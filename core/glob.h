#pragma once

#include <string>
#include <string_view>

#include "platform.h"  // kPathsIgnoreCase

// The path patterns of a settings file, matched against paths relative to
// its folder with "/" between the names:
//   *      any characters within one name
//   ?      one character
//   [abc]  one of the characters, [a-z] a range, [!abc] none of them
//   **     as a whole name: any number of folders, none included
// A pattern that matches a folder matches everything below it too.

// Why `pattern` is no pattern, empty when it is one.
std::string GlobError(std::string_view pattern);

// Whether `pattern` (one that GlobError takes) matches `path`, or a folder
// that `path` is below. `ignoreCase` folds ASCII letters.
bool GlobMatches(std::string_view pattern, std::string_view path, bool ignoreCase);
