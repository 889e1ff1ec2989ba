#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <string>
#include <vector>

#include "project_settings.h"
#include "script_file.h"

// Finds the settings file that applies to each script: the nearest
// ahk-pitfalls.toml in the script's folder or a folder above it. Each
// folder is looked up once; scripts may be looked up from several threads.
class ProjectLookup {
 public:
  explicit ProjectLookup(ScriptFiles& files = SystemFiles());

  // Only the file at `path` applies, to every script (--config). Returns
  // what is wrong with it, empty when nothing is.
  std::string UseOnly(const std::string& path);

  // What a walk's listing of `dir` told: whether a settings file is there,
  // so that the folder needs no look of its own. A complete listing only.
  void Listed(const std::string& dir, bool holdsSettingsFile);

  struct Found {
    const ProjectSettings* settings = nullptr;  // null for none
    std::string file;      // the settings file's path
    std::string folder;    // its folder, which its paths are relative to
    std::string relative;  // the script's path from there with "/"; empty
                           // when the script is not below it
  };
  // The settings for the script or folder at `path`. A file that cannot be
  // read or has a mistake counts as none, and what is wrong is added to the
  // errors, once.
  Found For(const std::string& path);

  // Every mistake found so far, in the order found: as values, and as the
  // text the command line tells (SettingsError::Text).
  std::vector<SettingsError> Mistakes() const;
  std::vector<std::string> Errors() const;

  // Whether the settings file at `file` (as found) was read, without a mistake.
  bool ReadWell(const std::string& file) const;

 private:
  // A folder on disk, by its full path: its own settings file, looked for
  // once, and the nearest one from it up, found once from its parent's.
  struct Folder {
    bool looked = false;
    std::shared_ptr<const ProjectSettings> settings;  // of this folder's own file
    std::string file;
    bool resolved = false;
    const Folder* nearest = nullptr;  // the folder whose file applies, or null
    std::string nearestDir;
  };
  // Under the lock: the folder at `dir` (a full path) with its nearest found.
  const Folder& Resolved(const std::string& dir);

  ScriptFiles& files_;
  const std::string workingDirectory_;  // told once: relative paths are many
  mutable std::mutex mutex_;
  // Nodes keep their place, so that `nearest` stays good.
  std::unordered_map<std::string, Folder> folders_;
  bool only_ = false;
  Folder onlyFolder_;
  std::string onlyDir_;
  std::vector<SettingsError> errors_;
  void AddError(SettingsError error);
};
