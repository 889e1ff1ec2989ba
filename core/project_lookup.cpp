#include "project_lookup.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string_view>

#include "glob.h"
#include "path_below.h"
#include "platform.h"

namespace {

}  // namespace

namespace {
std::atomic<std::uint64_t> lookups{0};
}  // namespace

ProjectLookup::ProjectLookup(ScriptFiles& files)
    : files_(files), workingDirectory_(CurrentDirectory()), serial_(++lookups) {}

std::string ProjectLookup::UseOnly(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  only_ = true;
  onlyFolder_ = {true, nullptr, path};
  const std::string full = FullPath(path, &workingDirectory_);
  onlyDir_ = ParentFolder(full).value_or(full);
  auto settings = std::make_shared<ProjectSettings>();
  SettingsError error = ReadProjectSettings(path, *settings, files_);
  if (error.empty()) onlyFolder_.settings = std::move(settings);
  else AddError(error);
  return error.Text();
}

void ProjectLookup::Listed(const std::string& dir, bool holdsSettingsFile) {
  if (holdsSettingsFile) return;  // read as any other
  const std::string full = FullPath(dir, &workingDirectory_);
  if (full.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  folders_[full].looked = true;
}

std::pair<const ProjectLookup::Folder*, std::string> ProjectLookup::Nearest(const std::string& folder) {
  std::pair<const Folder*, std::string> found{nullptr, {}};
  for (std::optional<std::string> dir = folder; dir; dir = ParentFolder(*dir)) {
    Folder& f = folders_[*dir];
    if (!f.looked) {
      f.looked = true;
      const std::string file = JoinPath(*dir, kProjectSettingsName);
      if (files_.IsRegularFile(file)) {
        f.file = file;
        auto settings = std::make_shared<ProjectSettings>();
        if (SettingsError error = ReadProjectSettings(file, *settings, files_); error.empty())
          f.settings = std::move(settings);
        else
          AddError(std::move(error));
      }
    }
    if (!f.file.empty()) {
      found = {&f, *dir};
      break;
    }
  }
  return found;
}

// The scripts of a walk come folder by folder: each folder, as its scripts'
// paths give it, is made full and looked up once.
ProjectLookup::Found ProjectLookup::For(const std::string& path) {
  std::size_t cut = path.size();
  while (cut > 0 && !IsPathSeparator(path[cut - 1])) --cut;
  const std::string_view name = std::string_view(path).substr(cut);
  if (name.empty() || name == "." || name == ".." || (path.size() > 1 && path[1] == ':' && cut <= 2))
    return ForFull(path);  // a root, or a drive's working directory
  // Each thread keeps the folder it looked up last: a walk gives a folder's
  // scripts one after the other. What a folder found never changes.
  thread_local struct {
    std::uint64_t lookup = 0;
    std::string folder;
    const GivenFolder* given = nullptr;
  } last;
  const GivenFolder* given = last.given;
  if (last.lookup != serial_ || last.folder.size() != cut || path.compare(0, cut, last.folder) != 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    given = &Given(path.substr(0, cut));
    last.lookup = serial_;
    last.folder.assign(path, 0, cut);
    last.given = given;
  }
  if (!given->folder) return {};
  std::string relative;
  if (given->below) relative = given->relative.empty() ? std::string(name) : given->relative + "/" + std::string(name);
  return {given->folder->settings.get(), given->folder->file, given->dir, std::move(relative)};
}

// Under the lock: the folder, as paths give it (with its separator, or
// empty for the working directory), looked up the first time.
const ProjectLookup::GivenFolder& ProjectLookup::Given(std::string folder) {
  auto [it, added] = givenFolders_.try_emplace(std::move(folder));
  GivenFolder& given = it->second;
  if (!added) return given;
  const std::string full = FullPath(it->first.empty() ? std::string(".") : it->first, &workingDirectory_);
  if (full.empty()) return given;
  if (only_) std::tie(given.folder, given.dir) = std::pair<const Folder*, std::string>(&onlyFolder_, onlyDir_);
  else std::tie(given.folder, given.dir) = Nearest(full);
  if (!given.folder) return given;  // no settings file applies
  given.below = full.size() == given.dir.size();  // the settings file's own folder
  if (!given.below) {
    given.relative = PathBelow(full, given.dir);
    given.below = !given.relative.empty();
  }
  return given;
}

ProjectLookup::Found ProjectLookup::ForFull(const std::string& path) {
  const std::string full = FullPath(path, &workingDirectory_);
  if (full.empty()) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  const Folder* folder = &onlyFolder_;
  std::string dir = onlyDir_;
  if (!only_) {
    const std::optional<std::string> parent = ParentFolder(full);
    if (!parent) return {};
    std::tie(folder, dir) = Nearest(*parent);
    if (!folder) return {};
  }
  return {folder->settings.get(), folder->file, dir, PathBelow(full, dir)};
}

// Under the lock.
void ProjectLookup::AddError(SettingsError error) { errors_.push_back(std::move(error)); }

std::vector<std::string> ProjectLookup::Errors() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> texts;
  for (const SettingsError& mistake : errors_) texts.push_back(mistake.Text());
  return texts;
}

std::vector<SettingsError> ProjectLookup::Mistakes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return errors_;
}

bool ProjectLookup::ReadWell(const std::string& file) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (only_ && onlyFolder_.file == file) return onlyFolder_.settings != nullptr;
  for (const auto& [dir, folder] : folders_)
    if (folder.file == file) return folder.settings != nullptr;
  return false;
}
