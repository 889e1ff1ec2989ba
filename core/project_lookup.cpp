/*
 * Maps a script's path to the settings that govern it. A query makes the path absolute, then
 * climbs the parent folders until one holds a settings file, and caches the answer at each folder
 * passed. One mutex guards the cache, the single-file mode and the errors, so the private helpers
 * expect it held. A folder's listing saves a disk look only if it is told before a query reaches
 * that folder.
 */
#include "project_lookup.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "glob.h"
#include "path_below.h"
#include "platform.h"

ProjectLookup::ProjectLookup(ScriptFiles& files) : files_(files), workingDirectory_(CurrentDirectory()) {}

std::string ProjectLookup::UseOnly(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Set before the read, so a file with a mistake still stops the folder search: For then gives
  // null settings for every script.
  only_ = true;
  onlyFolder_ = Folder{};
  onlyFolder_.looked = true;
  onlyFolder_.file = path;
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
  // Looked at, with no file: Resolved skips the disk here and goes on to the parent.
  folders_[full].looked = true;
}

const ProjectLookup::Folder& ProjectLookup::Resolved(const std::string& dir) {
  // Stays valid through the recursive insertions below, as a rehash moves no element.
  Folder& f = folders_[dir];
  if (f.resolved) return f;
  if (!f.looked) {
    f.looked = true;
    const std::string file = JoinPath(dir, kProjectSettingsName);
    if (files_.IsRegularFile(file)) {
      // Kept even when reading fails, so a broken file still ends the climb instead of letting one
      // higher up apply.
      f.file = file;
      auto settings = std::make_shared<ProjectSettings>();
      if (SettingsError error = ReadProjectSettings(file, *settings, files_); error.empty())
        f.settings = std::move(settings);
      else
        AddError(std::move(error));
    }
  }
  if (!f.file.empty()) {
    f.nearest = &f;
    f.nearestDir = dir;
  } else if (const std::optional<std::string> parent = ParentFolder(dir)) {
    // A walk meets a folder's parent first: the way up is taken once.
    const Folder& above = Resolved(*parent);
    f.nearest = above.nearest;
    f.nearestDir = above.nearestDir;
  }
  f.resolved = true;
  return f;
}

ProjectLookup::Found ProjectLookup::For(const std::string& path) {
  const std::string full = FullPath(path, &workingDirectory_);
  if (full.empty()) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  const Folder* folder = &onlyFolder_;
  const std::string* dir = &onlyDir_;
  if (!only_) {
    const std::optional<std::string> parent = ParentFolder(full);
    if (!parent) return {};
    const Folder& from = Resolved(*parent);
    if (!from.nearest) return {};
    folder = from.nearest;
    dir = &from.nearestDir;
  }
  // The settings pointer is borrowed from the cached folder, so the lookup must outlive it; the
  // strings are copies.
  return {folder->settings.get(), folder->file, *dir, PathBelow(full, *dir)};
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
  // A file that no lookup has met yet falls through to false.
  for (const auto& [dir, folder] : folders_)
    if (folder.file == file) return folder.settings != nullptr;
  return false;
}
