#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "check_options.h"
#include "diagnostics.h"
#include "platform.h"
#include "project_checks.h"
#include "finding.h"
#include "fixes.h"
#include "script_fixes.h"
#include "lsp_reader.h"
#include "text_document.h"
#include "v2_includes.h"
#include "workspace_walk.h"

// What the editor's settings say of the checks themselves, which a
// workspace may set for each of its folders (VS Code's "resource" settings).
struct EditorChecks {
  CheckOptions options;  // a project's settings file wins
  bool reportUnusedIgnores = false;  // an ignore comment that accepts nothing is a diagnostic
  bool operator==(const EditorChecks&) const = default;
};

// The language server: the checks of the command line as
// diagnostics, live, in any editor that speaks the Language Server
// Protocol, over standard input and output.
class LspServer {
 public:
  // `write` sends bytes to the client; `inputWaiting` tells whether more
  // input is there to read without waiting.
  LspServer(ByteSource& in, std::function<void(std::string_view)> write,
            std::function<bool()> inputWaiting);

  // Serves until `exit` or the end of the input; returns the exit status:
  // 0 after a shutdown request, 1 otherwise.
  int Run();

 private:
  // The fixes of a document's text, made at the first request for them
  // after its check and kept until its next: moving the cursor asks for
  // them again and again.
  struct DocumentFixes {
    std::vector<Fix> fixes;             // every diagnostic's, in their order
    std::vector<signed char> works;     // per fix: -1 not tried yet, 0 or 1 once checked on its own
    std::optional<std::vector<FindingAt>> found;  // the text's, for those checks
    std::optional<ScriptFixes> fixAll;  // every safe fix, as --fix makes them
  };
  struct Document {
    std::string text;
    bool checked = false;
    std::vector<Diagnostic> diagnostics;  // as last published
    std::vector<CommentDiagnostic> warnings;
    ScriptPlan plan;  // that of the check that found them (its settings files), for their fixes
    mutable std::optional<DocumentFixes> fixes;
    // Its file on disk starts with a byte order mark, which the editor
    // leaves out of the text: it is checked and fixed with it, as the
    // command line reads the file.
    bool marked = false;
    // The client's version of the text, which edits made for it name, so
    // that the client refuses one meant for an older text.
    std::optional<std::int64_t> version;
    std::string Checked() const { return marked ? "\xEF\xBB\xBF" + text : text; }
  };

  void Handle(const std::string& body);
  void HandleRequest(const nlohmann::json& id, const std::string& method,
                     const nlohmann::json& params);
  void HandleNotification(const std::string& method, const nlohmann::json& params);
  void Initialize(const nlohmann::json& id, const nlohmann::json& params);
  // A workspace edit of one document: for the version of its text the
  // server holds, where the client takes that, so that an edit is never
  // applied to a text it was not made for.
  nlohmann::json EditOf(const std::string& uri, const Document& document, nlohmann::json edits) const;
  static EditorChecks EditorChecksOf(const nlohmann::json& ours);
  bool ReadEditorSettings(const nlohmann::json& settings);
  // New settings, pushed or pulled (with those of each folder, by its URI,
  // when pulled): what they change is checked again, and everything with
  // `walk` (the first walk, or a folder added, waited for them).
  void SettingsChanged(const nlohmann::json& settings, const std::map<std::string, EditorChecks>& byFolder = {},
                       bool walk = false);
  // Asks the client for the settings (workspace/configuration), the
  // window's and each folder's, for a client that tells of a change
  // without them.
  void PullSettings();
  void OpenDocument(const nlohmann::json& params);
  void ChangeDocument(const nlohmann::json& params);
  void CloseDocument(const nlohmann::json& params);
  void SaveDocument(const nlohmann::json& params);
  ProjectChecks::Setup EditorSetup() const;
  void CheckPending();
  // The walk of the workspace's folders (workspace_walk.cpp): every script
  // in them gets its findings, the open documents first.
  void StartWalk();
  // The scripts the walk showed a finding of `rules` in, checked again.
  void RecheckFor(RuleSet rules);
  void BeginProgress();
  void WalkStep();
  void StopWalk();
  // A folder removed or made on disk: what was published below it is
  // cleared, or its scripts are walked.
  void ClearBelow(const std::string& folder);
  void WalkFolder(const std::string& folder);
  void ListFolder(const std::string& folder);
  void ClearStale();
  void ReadWorkspaceFolders(const nlohmann::json& folders);
  void ChangeWorkspaceFolders(const nlohmann::json& params);
  void FilesChanged(const nlohmann::json& params);
  void HandleResponse(const nlohmann::json& id, const nlohmann::json& message);
  void Progress(const nlohmann::json& value);
  // Asks a client that tells so (WorkspaceWalk::clientTellsShown) to answer
  // once its window has taken in what came before; the walk waits.
  void AskShown();
  bool IsOpen(const std::string& path) const;
  // Its open documents are checked again; whether there is one.
  bool RecheckOpen(const std::string& path);
  std::optional<std::string> WalkedUri(const std::string& path) const;
  void PublishWalked(const WalkedScript& script);
  void FollowV2(const std::string& path);
  void Freed(const std::vector<std::string>& paths);
  void Hover(const nlohmann::json& id, const nlohmann::json& params);
  void CodeActions(const nlohmann::json& id, const nlohmann::json& params);
  const Document* DocumentOf(const nlohmann::json& params) const;
  static DocumentFixes& FixesOf(const Document& document);
  void ReportMistakes(const class ProjectLookup& lookup);
  void WatchSettingsFiles();
  void Publish(const std::string& uri, const std::string& diagnostics);

  void Send(const nlohmann::json& message);
  void SendBody(const std::string& body);
  void Respond(const nlohmann::json& id, nlohmann::json result);
  void RespondError(const nlohmann::json& id, int code, const std::string& message);

  MessageReader reader_;
  std::function<void(std::string_view)> write_;
  std::function<bool()> inputWaiting_;
  std::map<std::string, Document> documents_;
  PositionEncoding encoding_ = PositionEncoding::Utf16;
  EditorChecks editorChecks_;  // the window's: for a script in no folder, and a folder not told apart
  std::size_t maxDiagnostics_ = kMaxDiagnostics;  // a file's, at most
  nlohmann::json editorSettings_;  // as the client last gave them, so that the same again changes nothing
  std::map<std::string, std::string> shownMistakes_;  // settings file: what is wrong with it
  bool watchSettings_ = false;  // the client lets us ask it to watch settings files
  bool versionedEdits_ = false;  // the client takes edits that name the version they are for
  bool runOnSave_ = false;      // check a document when it is saved, not as it is typed
  bool ignoreCommentAction_ = true;  // the quick fix that writes an ignore comment

  // The workspace: its folders as the client named them, and the walk.
  struct Folder {
    std::string uri, path;
    EditorChecks checks;  // its own settings, as the client last gave them
  };
  std::vector<Folder> folders_;
  bool checkWorkspace_ = true;
  const std::string rulesDocument_ = InstalledRulesDocument(ExecutablePath());  // what a finding's code links to
  WorkspaceWalk walk_;  // its state; its steps are ours (workspace_walk.cpp), as they publish
  bool clientAnswersConfiguration_ = false;  // it answers workspace/configuration
  std::string settingsRequest_;  // the id of the last request for the settings
  std::vector<std::string> settingsFolders_;  // the folders it asked for, by URI, after the window
  bool walkOnSettings_ = false;  // the first walk waits for the folders' settings
  int settingsSerial_ = 0;
  bool progressSupported_ = false;  // the client shows $/progress
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exit_ = false;
};
