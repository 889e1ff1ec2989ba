#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "project_checks.h"
#include "rules.h"
#include "v2_includes.h"

// A script the walk of the workspace is to check: its path, the URI the
// client knows it by, and its plan as its settings files made it.
struct WalkedScript {
  std::string path, uri;
  ScriptPlan plan;
  // A folder still to list, whose scripts and folders take its place:
  // the walk lists one folder a step, as it checks one script a step.
  bool folder = false;
};

// What the walk of the workspace's folders holds between its steps
// (workspace_walk.cpp): the scripts still to check, the settings files and
// v2 includes of this walk, what it published, its pace and its progress.
struct WorkspaceWalk {
  std::deque<WalkedScript> scripts;    // still to check, and folders still to list
  std::set<std::string> taken;         // URIs this walk took: a script of two folders is checked once
  std::size_t foldersLeft = 0;         // folders among `scripts`
  // What the walks before published that this one has not found yet: once
  // it has listed every folder, what is left is cleared.
  std::optional<std::set<std::string>> stale;
  std::optional<ProjectChecks> project;  // the settings files of this walk
  // What this walk's v2 scripts include, as far as it went: such a script
  // is left alone as v2 code, on disk and open.
  std::optional<V2Includes> v2;
  // URIs the walk gave findings, with the rules among them (every rule
  // when some were left out), so that a rule turned off checks again only
  // the scripts that showed it.
  std::map<std::string, RuleSet> published;
  std::size_t done = 0;  // scripts this walk checked

  // The walk sends at most kUnanswered bytes of findings before the client
  // has answered a request for the settings sent after them, which it does
  // once it has taken in what came before: a client flooded with a
  // workspace's findings would answer an edit late. No clock sets the pace.
  static constexpr std::size_t kUnanswered = 256 << 10;
  // VS Code's extension host answers such a request at once, while its
  // window takes findings in at about 1.3 MB a second with the Problems
  // panel open (scripts/vscode-bench). The extension answers
  // ahkPitfalls/shown once the window has taken in what came before; after
  // 32 KiB, some 25 ms of the window's time, so that an edit's squiggles
  // wait behind little.
  static constexpr std::size_t kUnshown = 32 << 10;
  bool clientTellsShown = false;
  // After an edit's findings too, so that the walk's next ones come after
  // them; the walk goes on at the answer to the last one asked.
  int shownSerial = 0;
  std::string shownRequest;
  std::size_t sentBytes = 0;
  bool awaitsClient = false;

  // Its progress ($/progress), once the client made the token.
  int progressSerial = 0;
  std::string progressToken;
  bool progressBegun = false;
  int lastPercent = -1;
};
