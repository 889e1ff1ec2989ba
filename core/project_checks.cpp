/*
 * Works out how a script is to be checked: the caller's options come first, those of the deepest
 * workspace folder replace them, and the settings file found for the path is applied last. That
 * file can also exclude a walked script and name a baseline. Baselines are cached by path and
 * shared by the plans, which hold plain pointers to them, so this object must outlive its plans.
 * The mutex guards only the baseline cache and its errors; lookups run outside it.
 */
#include "project_checks.h"

#include "path_below.h"

ProjectChecks::ProjectChecks(Setup setup, ScriptFiles& files) : setup_(std::move(setup)), lookup_(files) {
  if (setup_.settingsFiles && !setup_.onlySettingsFile.empty()) lookup_.UseOnly(setup_.onlySettingsFile);
}

// Read the first time a script of its settings file needs it.
AcceptedFindings* ProjectChecks::BaselineOf(const ProjectLookup::Found& found) {
  if (setup_.baseline || !setup_.namedBaselines || found.settings->baseline.empty()) return setup_.baseline;
  const std::string& named = found.settings->baseline;
  // A relative name counts from the settings file's folder, not the current directory: "base.txt"
  // found for "C:\proj" becomes "C:\proj\base.txt".
  const std::string file = IsAbsolutePath(named) ? named : JoinPath(found.folder, named);
  // Held through the read too, so that threads wanting the same baseline read it once. A failed
  // read keeps its entry, so its error is recorded once and later calls get the same object.
  std::lock_guard<std::mutex> lock(mutex_);
  std::unique_ptr<Baseline>& known = baselines_[file];
  if (!known) {
    known = std::make_unique<Baseline>(file);
    if (const std::string error = known->Read(); !error.empty())
      baselineErrors_.push_back({file, found.file, error});
  }
  return known.get();
}

ScriptPlan ProjectChecks::PlanWithoutFile(Origin origin) const {
  const bool walked = origin == Origin::Walked;
  ScriptPlan plan;
  plan.options = setup_.options;
  plan.skipIfV2 = walked;
  plan.skipIfNotText = walked;
  plan.honourIgnores = setup_.honourIgnores;
  plan.reportUnusedIgnores = setup_.reportUnusedIgnores;
  plan.baseline = setup_.baseline;
  return plan;
}

// Folders that hold the same script nest, so the longer path is the deeper: "C:\w\sub" beats
// "C:\w". Of equal lengths the first stays.
std::pair<const CheckOptions*, bool> ProjectChecks::OwnFor(const std::string& path) const {
  const Setup::Folder* deepest = nullptr;
  for (const Setup::Folder& folder : setup_.folders)
    if ((!deepest || folder.path.size() > deepest->path.size()) && !PathBelow(path, folder.path).empty())
      deepest = &folder;
  if (!deepest) return {&setup_.options, setup_.reportUnusedIgnores};
  return {&deepest->options, deepest->reportUnusedIgnores};
}

ScriptPlan ProjectChecks::PlanFor(const std::string& path, Origin origin) {
  const bool walked = origin == Origin::Walked;
  ScriptPlan plan = PlanWithoutFile(origin);
  const auto [own, reportUnusedIgnores] = OwnFor(path);
  plan.options = *own;
  plan.reportUnusedIgnores = reportUnusedIgnores;
  if (!setup_.settingsFiles) return plan;
  const ProjectLookup::Found found = lookup_.For(path);
  if (!found.settings) return plan;
  // A script named on the command line is checked even where its project
  // leaves it out; the baseline its settings file names is read all the same.
  plan.excluded = walked && IsExcluded(*found.settings, found.relative);
  plan.options = SettingsFor(*found.settings, found.relative, *own, setup_.given);
  plan.baseline = BaselineOf(found);
  return plan;
}

bool ProjectChecks::ExcludesFolder(const std::string& path) {
  if (!setup_.settingsFiles) return false;
  const ProjectLookup::Found found = lookup_.For(path);
  if (!found.settings) return false;
  BaselineOf(found);  // told before anything is checked, as for a script
  return IsExcluded(*found.settings, found.relative);
}

void ProjectChecks::Listed(const std::string& dir, const std::vector<DirEntry>& entries) {
  if (!setup_.settingsFiles || !setup_.onlySettingsFile.empty()) return;
  bool holds = false;
  // Names are compared folded, and a directory or a link to one does not count as a settings file.
  for (const DirEntry& entry : entries)
    holds = holds || (!entry.isDirectory && !entry.isLinkToDirectory &&
                      FoldedPath(entry.name) == FoldedPath(kProjectSettingsName));
  lookup_.Listed(dir, holds);
}

std::vector<ProjectChecks::BaselineError> ProjectChecks::BaselineErrors() const {
  // The copy is made under the lock, as other threads may still be adding errors.
  std::lock_guard<std::mutex> lock(mutex_);
  return baselineErrors_;
}
