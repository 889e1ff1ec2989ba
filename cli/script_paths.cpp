#include "script_paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "line_scan.h"

namespace fs = std::filesystem;

namespace {

bool HasAhkExtension(const std::string& name) {
  return name.size() >= 4 && UpperAscii(std::string_view(name).substr(name.size() - 4)) == ".AHK";
}

void AddScriptsBelow(const std::string& top, std::vector<std::string>& out,
                     std::vector<std::string>& errors) {
  std::vector<std::string> found;
  std::vector<fs::path> pending{top};
  while (!pending.empty()) {
    const fs::path dir = pending.back();
    pending.pop_back();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      // A link to a directory is neither walked nor checked.
      if (it->is_symlink(typeError) && it->is_directory(typeError)) continue;
      if (it->is_directory(typeError))
        pending.push_back(it->path());
      else if (HasAhkExtension(it->path().filename().string()))
        found.push_back(it->path().string());
    }
    if (ec) errors.push_back("Could not read the directory " + dir.string() + ": " + ec.message());
  }
  std::sort(found.begin(), found.end());
  out.insert(out.end(), found.begin(), found.end());
}

}  // namespace

std::vector<std::string> ExpandScriptPaths(const std::vector<std::string>& args,
                                           std::vector<std::string>& errors) {
  std::vector<std::string> paths;
  for (const std::string& arg : args) {
    std::error_code ec;
    if (arg != "-" && fs::is_directory(arg, ec))
      AddScriptsBelow(arg, paths, errors);
    else
      paths.push_back(arg);
  }
  return paths;
}
