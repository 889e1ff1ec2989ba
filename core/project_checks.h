#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "baseline.h"
#include "check_options.h"
#include "platform.h"
#include "project_lookup.h"
#include "project_settings.h"
#include "script_check.h"

// What the checks of one run share (the command line's run, or one round
// of the language server's checks): the settings files that apply to its
// scripts, each read once, and the baselines they name. Scripts may be
// planned from several threads.
class ProjectChecks {
 public:
  struct Setup {
    CheckOptions options;  // the caller's own: the command line's or the editor's
    OptionsGiven given;    // which of them the settings files do not change
    bool settingsFiles = true;     // false: no settings file applies (--no-config)
    std::string onlySettingsFile;  // when set, the one that applies to every script (--config)
    bool honourIgnores = true;
    bool reportUnusedIgnores = false;
    bool namedBaselines = true;    // the baselines settings files name apply
    AcceptedFindings* baseline = nullptr;  // the caller's, which wins over those
    // The caller's own for the scripts below a folder, in place of
    // `options` and `reportUnusedIgnores`: an editor's settings for each
    // folder of its workspace. The deepest folder that holds a script wins.
    struct Folder {
      std::string path;
      CheckOptions options;
      bool reportUnusedIgnores = false;
    };
    std::vector<Folder> folders;
  };
  explicit ProjectChecks(Setup setup, ScriptFiles& files = SystemFiles());

  // How a script came to be checked, which tells what of its project
  // applies to it.
  enum class Origin {
    Named,   // named by the user: checked, whatever its project leaves out
    Walked,  // found by a walk, or an editor's document that stands for its
             // file: its project's excludes apply, and a script of v2 is left alone
  };
  // The plan for the script at `path`, its settings file found and read,
  // and the baseline that names, the first time.
  ScriptPlan PlanFor(const std::string& path, Origin origin);
  // The plan with no settings file: the caller's own, for a script that
  // has no file (an editor's untitled document).
  ScriptPlan PlanWithoutFile(Origin origin) const;
  // Whether the folder at `path` is one its settings file leaves out, so
  // that a walk does not go below it.
  bool ExcludesFolder(const std::string& path);
  // What a walk's listing of the folder `dir` tells: whether a settings
  // file is there, so that the folder needs no look of its own.
  void Listed(const std::string& dir, const std::vector<DirEntry>& entries);

  // A baseline that a settings file names and that cannot be read.
  struct BaselineError {
    std::string file, namedIn, reason;
  };
  // What was wrong so far with the settings files, then the baselines.
  std::vector<std::string> SettingsErrors() const { return lookup_.Errors(); }
  std::vector<BaselineError> BaselineErrors() const;
  const ProjectLookup& lookup() const { return lookup_; }

 private:
  AcceptedFindings* BaselineOf(const ProjectLookup::Found& found);
  // The caller's own for the script at `path`: its folder's, or the setup's.
  std::pair<const CheckOptions*, bool> OwnFor(const std::string& path) const;

  Setup setup_;
  ProjectLookup lookup_;
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Baseline>> baselines_;  // those settings files name
  std::vector<BaselineError> baselineErrors_;
};
