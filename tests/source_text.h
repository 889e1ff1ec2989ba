#pragma once

#include <fstream>
#include <sstream>
#include <string>

// A file of the source tree, such as examples/sample.ahk. Under Wine the
// build machine's root is drive Z:.
inline std::string SourceText(const std::string& path) {
#ifdef _WIN32
  std::ifstream in("Z:" AHK_SOURCE_DIR "/" + path, std::ios::binary);
#else
  std::ifstream in(AHK_SOURCE_DIR "/" + path, std::ios::binary);
#endif
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}
