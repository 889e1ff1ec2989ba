// The walk of the workspace: every script in the client's folders gets its
// findings, by the command line's rules (v2 scripts left alone, the
// settings files and what they exclude), one script at a time while no
// message waits. An open document's text wins over its file.
#include <algorithm>

#include "file_uri.h"
#include "json_members.h"
#include "path_below.h"
#include "line_scan.h"
#include "lsp_server.h"
#include "platform.h"
#include "script_check.h"
#include "script_file.h"
#include "script_paths.h"

using nlohmann::json;
using namespace json_members;

namespace {

// FileChangeType of the protocol: 1 created, 2 changed, 3 deleted.
constexpr std::int64_t kDeleted = 3;

// `path` from `folder` on, names separated by "/"; none when it is not below.
std::optional<std::string> RelativeTo(const std::string& folder, const std::string& path) {
  std::string relative = PathBelow(path, folder);
  if (relative.empty()) return std::nullopt;
  return relative;
}

}  // namespace

void LspServer::ReadWorkspaceFolders(const json& folders) {
  // A folder kept keeps its settings; a new one has the window's until the
  // client tells its own.
  std::map<std::string, EditorChecks> known;
  for (const Folder& folder : folders_) known[folder.uri] = folder.checks;
  folders_.clear();
  for (const json& folder : folders) {
    const std::string* uri = StringMember(folder, "uri");
    if (!uri) continue;
    std::optional<std::string> path = PathOfFileUri(*uri);
    if (!path) continue;
    while (path->size() > 1 && IsPathSeparator(path->back())) path->pop_back();
    const auto it = known.find(*uri);
    folders_.push_back({*uri, *path, it != known.end() ? it->second : editorChecks_});
  }
}

void LspServer::ChangeWorkspaceFolders(const json& params) {
  const json* event = Member(params, "event", json::value_t::object);
  if (!event) return;
  std::vector<Folder> kept;
  const json* removed = Member(*event, "removed", json::value_t::array);
  for (const Folder& folder : folders_) {
    bool gone = false;
    for (const json& r : removed ? *removed : json::array()) {
      const std::string* uri = StringMember(r, "uri");
      gone = gone || (uri && *uri == folder.uri);
    }
    if (!gone) kept.push_back(folder);
  }
  json all = json::array();
  for (const Folder& folder : kept) all.push_back({{"uri", folder.uri}});
  if (const json* added = Member(*event, "added", json::value_t::array))
    for (const json& a : *added) all.push_back(a);
  ReadWorkspaceFolders(all);
  // A new folder may have settings of its own: it is walked with them.
  const json* added = Member(*event, "added", json::value_t::array);
  if (clientAnswersConfiguration_ && added && !added->empty()) {
    walkOnSettings_ = true;
    PullSettings();
    return;
  }
  StartWalk();
}

std::optional<std::string> LspServer::WalkedUri(const std::string& path) const {
  if (!checkWorkspace_ || !IsScriptName(path)) return std::nullopt;
  for (const Folder& folder : folders_)
    if (const std::optional<std::string> relative = RelativeTo(folder.path, path))
      return UriBelow(folder.uri, *relative);
  return std::nullopt;
}

namespace {

// Whether a document's URI names the file whose folded path is `folded`,
// however the client spells it.
bool NamesFile(const std::string& uri, const std::string& folded) {
  const std::optional<std::string> open = PathOfFileUri(uri);
  return open && FoldedPath(*open) == folded;
}

}  // namespace

bool LspServer::IsOpen(const std::string& path) const {
  const std::string folded = FoldedPath(path);
  for (const auto& [uri, document] : documents_)
    if (NamesFile(uri, folded)) return true;
  return false;
}

bool LspServer::RecheckOpen(const std::string& path) {
  const std::string folded = FoldedPath(path);
  bool open = false;
  for (auto& [uri, document] : documents_) {
    if (!NamesFile(uri, folded)) continue;
    document.checked = false;
    open = true;
  }
  return open;
}

// Settings files are read afresh for each walk. What the last walk gave
// and this one does not find is cleared once it has listed every folder.
void LspServer::StartWalk() {
  StopWalk();
  walk_.stale.emplace();
  for (const auto& [uri, rules] : walk_.published) walk_.stale->insert(uri);
  if (checkWorkspace_ && !folders_.empty()) {
    walk_.project.emplace(EditorSetup());
    walk_.v2.emplace(SystemFiles());
    for (const Folder& folder : folders_) WalkFolder(folder.path);
  }
  ClearStale();
  BeginProgress();
}

// Once the walk has listed every folder: a script it did not find is gone,
// or left out now; one it found is cleared by its check when nothing is left.
void LspServer::ClearStale() {
  if (walk_.foldersLeft > 0 || !walk_.stale) return;
  for (const std::string& uri : *walk_.stale) {
    if (!walk_.published.erase(uri)) continue;
    if (!documents_.count(uri)) Publish(uri, "[]");
  }
  walk_.stale.reset();
}

// The settings files are read afresh, as for a walk; what the others
// showed stays.
void LspServer::RecheckFor(RuleSet rules) {
  walk_.project.emplace(EditorSetup());
  for (const auto& [uri, shown] : walk_.published) {
    if ((shown & rules) == 0 || documents_.count(uri)) continue;
    const std::optional<std::string> path = PathOfFileUri(uri);
    if (!path) continue;
    walk_.scripts.push_back({*path, uri, walk_.project->PlanFor(*path, ProjectChecks::Origin::Walked)});
  }
  BeginProgress();
}

void LspServer::BeginProgress() {
  walk_.done = 0;
  walk_.lastPercent = -1;
  // The walk's progress, once the client has made its token.
  if (progressSupported_ && !walk_.scripts.empty()) {
    walk_.progressToken = "ahk-pitfalls-walk-" + std::to_string(++walk_.progressSerial);
    Send({{"jsonrpc", "2.0"},
          {"id", walk_.progressToken},
          {"method", "window/workDoneProgress/create"},
          {"params", {{"token", walk_.progressToken}}}});
  }
}

void LspServer::StopWalk() {
  walk_.scripts.clear();
  walk_.foldersLeft = 0;
  walk_.taken.clear();
  walk_.stale.reset();  // what the last walk published stays, as a cancel leaves it
  walk_.awaitsClient = false;
  walk_.sentBytes = 0;
  if (walk_.progressBegun) Progress({{"kind", "end"}});
  walk_.progressBegun = false;
  walk_.progressToken.clear();
}

void LspServer::HandleResponse(const json& id, const json& message) {
  // The client's window has taken in what was sent: the walk goes on. An
  // answer to an earlier one matches nothing below either.
  if (!walk_.shownRequest.empty() && id == walk_.shownRequest) {
    walk_.awaitsClient = false;
    return;
  }
  // The settings, asked for on a change or by the walk: the client has
  // taken in what it was sent before.
  if (id.is_string() && !settingsRequest_.empty() && id.get_ref<const std::string&>() == settingsRequest_) {
    settingsRequest_.clear();
    if (!walk_.clientTellsShown) walk_.awaitsClient = false;  // else ahkPitfalls/shown paces it
    const json* result = Member(message, "result", json::value_t::array);
    const bool walk = walkOnSettings_;
    walkOnSettings_ = false;
    if (result && !result->empty() && (*result)[0].is_object()) {
      std::map<std::string, EditorChecks> byFolder;
      for (std::size_t k = 0; k < settingsFolders_.size() && k + 1 < result->size(); ++k)
        if ((*result)[k + 1].is_object()) byFolder[settingsFolders_[k]] = EditorChecksOf((*result)[k + 1]);
      SettingsChanged({{"ahkPitfalls", (*result)[0]}}, byFolder, walk);
    } else if (walk) {
      StartWalk();
    }
    return;
  }
  if (!id.is_string() || walk_.progressToken.empty() || id.get_ref<const std::string&>() != walk_.progressToken) return;
  if (message.contains("error") || walk_.scripts.empty()) return;
  walk_.progressBegun = true;
  Progress({{"kind", "begin"},
            {"title", "ahk-pitfalls"},
            {"message", "checking the workspace's scripts"},
            {"cancellable", true},
            {"percentage", 0}});
}

void LspServer::AskShown() {
  walk_.sentBytes = 0;
  walk_.awaitsClient = true;
  walk_.shownRequest = "ahk-pitfalls-shown-" + std::to_string(++walk_.shownSerial);
  Send({{"jsonrpc", "2.0"}, {"id", walk_.shownRequest}, {"method", "ahkPitfalls/shown"}, {"params", nullptr}});
}

void LspServer::Progress(const json& value) {
  Send({{"jsonrpc", "2.0"}, {"method", "$/progress"}, {"params", {{"token", walk_.progressToken}, {"value", value}}}});
}

void LspServer::WalkStep() {
  const WalkedScript script = std::move(walk_.scripts.front());
  walk_.scripts.pop_front();
  if (script.folder) {
    ListFolder(script.path);
  } else {
    ++walk_.done;
    if (!IsOpen(script.path)) PublishWalked(script);
    else if (FileDeclaresV2(script.path, SystemFiles())) FollowV2(script.path);
    else if (walk_.v2) Freed(walk_.v2->Forget(script.path));
  }
  if (!walk_.progressBegun) return;
  if (walk_.scripts.empty()) {
    Progress({{"kind", "end"}, {"message", std::to_string(walk_.done) + " scripts checked"}});
    walk_.progressBegun = false;
    walk_.progressToken.clear();
    return;
  }
  // Of the scripts found so far: the share done is told once every folder
  // is listed, as it must only grow; a report for each percent, and while
  // listing for each 100 scripts.
  const std::size_t known = walk_.done + walk_.scripts.size() - walk_.foldersLeft;
  const bool listing = walk_.foldersLeft > 0;
  const int percent = listing ? walk_.lastPercent : static_cast<int>(walk_.done * 100 / std::max<std::size_t>(known, 1));
  const bool due = percent > walk_.lastPercent || (listing && !script.folder && walk_.done % 100 == 0);
  if (!due) return;
  walk_.lastPercent = std::max(percent, walk_.lastPercent);
  json report = {{"kind", "report"}, {"message", std::to_string(walk_.done) + "/" + std::to_string(known) + " scripts"}};
  if (walk_.lastPercent >= 0) report["percentage"] = walk_.lastPercent;
  Progress(report);
}

// Only a script with findings is published, and one that had some and has
// none now: most scripts of a workspace have nothing to tell.
void LspServer::PublishWalked(const WalkedScript& script) {
  FindingList findings(encoding_, maxDiagnostics_);
  ScriptPlan plan = script.plan;
  plan.includedByV2 = walk_.v2 && walk_.v2->Includes(script.path);
  const ScriptResult result = CheckOneScript({script.path}, plan, findings);
  if (result.skipped == ScriptResult::Skipped::DeclaresV2) FollowV2(script.path);
  else if (walk_.v2) Freed(walk_.v2->Forget(script.path));
  if (findings.items.empty()) {
    if (walk_.published.erase(script.uri)) Publish(script.uri, "[]");
    return;
  }
  RuleSet shown = findings.items.back().more > 0 ? kEveryRule : 0;
  for (const Diagnostic& item : findings.items) shown |= RuleSet{1} << (item.rule - 1);
  walk_.published[script.uri] = shown;
  const std::string diagnostics = DiagnosticsJson(findings.items, {}, rulesDocument_);
  Publish(script.uri, diagnostics);
  // Enough unanswered: the walk goes on once the client has taken it in.
  walk_.sentBytes += diagnostics.size();
  if (walk_.clientTellsShown && walk_.sentBytes >= WorkspaceWalk::kUnshown) {
    AskShown();
  } else if (!walk_.clientTellsShown && walk_.sentBytes >= WorkspaceWalk::kUnanswered && clientAnswersConfiguration_) {
    walk_.sentBytes = 0;
    walk_.awaitsClient = true;
    PullSettings();
  }
}

// What the v2 script at `path` includes is v2 code: what the walk gave it
// goes, and an open document of it is checked again, to nothing.
void LspServer::FollowV2(const std::string& path) {
  if (!walk_.v2) return;
  std::vector<std::string> freed;
  for (const std::string& included : walk_.v2->Follow(path, &freed)) {
    RecheckOpen(included);
    const std::optional<std::string> uri = WalkedUri(included);
    if (uri && !documents_.count(*uri) && walk_.published.erase(*uri)) Publish(*uri, "[]");
  }
  Freed(freed);
}

// Files that no v2 script includes any more are v1 scripts again: they are
// checked again, open or on disk.
void LspServer::Freed(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (RecheckOpen(path)) continue;
    const std::optional<std::string> uri = WalkedUri(path);
    if (!uri || !walk_.project) continue;
    const ScriptPlan plan = walk_.project->PlanFor(path, ProjectChecks::Origin::Walked);
    if (!plan.excluded) walk_.scripts.push_back({path, *uri, plan});
  }
}

// Scripts created, changed or deleted on disk are checked again; a
// settings file's change checks everything again with what applies now.
void LspServer::FilesChanged(const json& params) {
  const json* changes = Member(params, "changes", json::value_t::array);
  if (!changes) return;
  bool settings = false;
  for (const json& change : *changes) {
    const std::string* uri = StringMember(change, "uri");
    if (!uri) continue;
    const std::optional<std::string> path = PathOfFileUri(*uri);
    if (!path) continue;
    const std::size_t name = path->find_last_of(kPathSeparators);
    if (FoldedPath(path->substr(name == std::string::npos ? 0 : name + 1)) == FoldedPath(kProjectSettingsName)) {
      settings = true;
      continue;
    }
    const std::optional<std::int64_t> type = IntegerMember(change, "type");
    if (!IsScriptName(*path) && walk_.project) {
      // A folder: removed, what was published below it goes; made (moved
      // or copied there), its scripts are walked.
      if (type && *type == kDeleted) ClearBelow(*path);
      else if (IsDirectory(*path)) WalkFolder(*path);
      continue;
    }
    const std::optional<std::string> walked = WalkedUri(*path);
    if (!walked || !walk_.project) continue;
    if (type && *type == kDeleted) {
      if (!IsOpen(*path) && walk_.published.erase(*walked)) Publish(*walked, "[]");
      if (walk_.v2) Freed(walk_.v2->Forget(*path));
      continue;
    }
    const ScriptPlan plan = walk_.project->PlanFor(*path, ProjectChecks::Origin::Walked);
    if (plan.excluded) continue;
    if (walk_.v2) walk_.v2->Known(*path);
    walk_.scripts.push_front({*path, *walked, plan});
  }
  if (settings) {
    for (auto& [uri, document] : documents_) document.checked = false;
    StartWalk();
  }
}

void LspServer::ClearBelow(const std::string& folder) {
  for (const Folder& root : folders_) {
    const std::optional<std::string> relative = RelativeTo(root.path, folder);
    if (!relative) continue;
    const std::string prefix = UriBelow(root.uri, *relative) + "/";
    for (auto it = walk_.published.lower_bound(prefix); it != walk_.published.end() && it->first.starts_with(prefix);) {
      if (!documents_.count(it->first)) Publish(it->first, "[]");
      it = walk_.published.erase(it);
    }
  }
}

void LspServer::WalkFolder(const std::string& folder) {
  walk_.scripts.push_back({folder, {}, {}, true});
  ++walk_.foldersLeft;
}

// The folder's scripts and folders, in the walk's order, come next.
void LspServer::ListFolder(const std::string& folder) {
  std::vector<WalkEntry> entries;
  std::string error;  // a folder that cannot be read has no findings
  ListWalkEntries(folder, entries, error,
                  [&](const std::string& dir, const std::vector<DirEntry>& listed) { walk_.project->Listed(dir, listed); });
  std::vector<WalkedScript> next;
  for (WalkEntry& entry : entries) {
    if (entry.isFolder) {
      if (walk_.project->ExcludesFolder(entry.path)) continue;
      next.push_back({std::move(entry.path), {}, {}, true});
      ++walk_.foldersLeft;
      continue;
    }
    const std::optional<std::string> walked = WalkedUri(entry.path);
    if (!walked || walk_.taken.count(*walked)) continue;
    ScriptPlan plan = walk_.project->PlanFor(entry.path, ProjectChecks::Origin::Walked);
    if (plan.excluded) continue;
    plan.listedRegular = entry.isRegular;
    walk_.taken.insert(*walked);
    if (walk_.stale) walk_.stale->erase(*walked);
    if (walk_.v2) walk_.v2->Known(entry.path);
    next.push_back({std::move(entry.path), *walked, plan});
  }
  walk_.scripts.insert(walk_.scripts.begin(), std::make_move_iterator(next.begin()), std::make_move_iterator(next.end()));
  --walk_.foldersLeft;
  ClearStale();
}
