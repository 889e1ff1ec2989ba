#include "lsp_server.h"

#include <optional>

#include <algorithm>

#include "code_actions.h"
#include "diagnostics.h"
#include "display_text.h"
#include "file_uri.h"
#include "fixes.h"
#include "json_members.h"
#include "platform.h"
#include "project_checks.h"
#include "script_check.h"
#include "script_paths.h"
#include "script_fixes.h"
#include "rule_docs.h"

using nlohmann::json;
using namespace json_members;


// The code action kind of every safe fix of a document at once.
constexpr std::string_view kFixAllKind = "source.fixAll.ahkPitfalls";

namespace {

// JSON-RPC's and the protocol's error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;

// The URI of a settings file that the lookup found, by its full path.
std::string SettingsFileUri(const std::string& path) {
  bool relative = false;
  return ArtifactUri(path, {}, relative);
}


// Line `n` (from 1) of `text`.
std::string_view LineOf(std::string_view text, std::int64_t n) {
  std::size_t at = 0;
  for (std::int64_t line = 1; line < n; ++line) {
    const std::size_t end = FindLineEnd(text, at);
    if (end >= text.size()) return {};
    at = NextLine(text, end);
  }
  return text.substr(at, FindLineEnd(text, at) - at);
}

}  // namespace

LspServer::LspServer(ByteSource& in, std::function<void(std::string_view)> write,
                     std::function<bool()> inputWaiting)
    : reader_(in), write_(std::move(write)), inputWaiting_(std::move(inputWaiting)) {}

int LspServer::Run() {
  std::string body;
  while (!exit_) {
    // Changes that come faster than checks: only the latest text is checked.
    // The workspace's walk takes one script at a time while nothing waits,
    // so that it yields to every edit and request.
    if (!reader_.Buffered() && !inputWaiting_()) {
      CheckPending();
      // The walk waits while the client has not yet answered for what it
      // was sent: it goes at the client's pace.
      if (!walk_.scripts.empty() && !shutdown_ && !walk_.awaitsClient) {
        WalkStep();
        continue;
      }
    }
    const MessageReader::Status status = reader_.Next(body);
    if (status == MessageReader::Status::End) {
      if (!shutdown_) CheckPending();
      break;
    }
    if (status == MessageReader::Status::BadHeader) {
      RespondError(nullptr, kParseError, "Parse error: the message's header has no valid Content-Length");
      continue;
    }
    Handle(body);
  }
  return shutdown_ ? 0 : 1;
}

void LspServer::Handle(const std::string& body) {
  const json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    RespondError(nullptr, kParseError, "Parse error");
    return;
  }
  const json* id = nullptr;
  if (message.is_object() && message.contains("id")) {
    id = &message["id"];
    if (!id->is_number_integer() && !id->is_string()) {
      RespondError(nullptr, kInvalidRequest, "Invalid request: bad id");
      return;
    }
  }
  const std::string* method = StringMember(message, "method");
  if (!method) {
    // A response to a request of ours.
    if (id && (message.contains("result") || message.contains("error"))) return HandleResponse(*id, message);
    RespondError(id ? *id : json(nullptr), kInvalidRequest, "Invalid request");
    return;
  }
  static const json kNoParams = json::object();
  const json& params = message.contains("params") ? message["params"] : kNoParams;
  try {
    if (id) HandleRequest(*id, *method, params);
    else HandleNotification(*method, params);
  } catch (const std::exception& e) {
    if (id) RespondError(*id, kInternalError, e.what());
  }
}

void LspServer::HandleRequest(const json& id, const std::string& method, const json& params) {
  if (method == "initialize") {
    if (initialized_) return RespondError(id, kInvalidRequest, "initialize was already received");
    return Initialize(id, params);
  }
  if (!initialized_) return RespondError(id, kServerNotInitialized, "Server not initialized");
  if (shutdown_) return RespondError(id, kInvalidRequest, "The server is shutting down");
  // Answers come after the diagnostics of every change before them.
  CheckPending();
  if (method == "shutdown") {
    shutdown_ = true;
    return Respond(id, nullptr);
  }
  if (method == "textDocument/hover") return Hover(id, params);
  if (method == "textDocument/codeAction") return CodeActions(id, params);
  RespondError(id, kMethodNotFound, "Method not found: " + method);
}

void LspServer::HandleNotification(const std::string& method, const json& params) {
  if (method == "exit") {
    exit_ = true;
    return;
  }
  // Before initialize, and after shutdown, notifications are dropped.
  if (!initialized_ || shutdown_) return;
  if (method == "textDocument/didOpen") OpenDocument(params);
  else if (method == "textDocument/didChange") ChangeDocument(params);
  else if (method == "textDocument/didClose") CloseDocument(params);
  else if (method == "textDocument/didSave") {
    if (runOnSave_) SaveDocument(params);
  } else if (method == "initialized") {
    WatchSettingsFiles();
    // The settings at start are the window's: where folders may have
    // their own, the walk waits for them. One folder's are the window's.
    if (clientAnswersConfiguration_ && folders_.size() > 1) {
      walkOnSettings_ = true;
      PullSettings();
    } else {
      StartWalk();
    }
  } else if (method == "window/workDoneProgress/cancel") {
    // The walk stops where it is: what it published stays, the rest waits
    // for the next walk, or a save, to be checked.
    const std::string* token = StringMember(params, "token");
    if (token && !walk_.progressToken.empty() && *token == walk_.progressToken) StopWalk();
  } else if (method == "workspace/didChangeWatchedFiles") {
    FilesChanged(params);
  } else if (method == "workspace/didChangeWorkspaceFolders") {
    ChangeWorkspaceFolders(params);
  } else if (method == "workspace/didChangeConfiguration") {
    // A client that pushes the settings gives them here; one that is asked
    // for them (VS Code's) tells only that they changed.
    const json* settings = Member(params, "settings", json::value_t::object);
    if (settings && Member(*settings, "ahkPitfalls", json::value_t::object)) SettingsChanged(*settings);
    else if (clientAnswersConfiguration_ && (!settings || settings->empty())) PullSettings();
  }
  // $/ notifications and all others need nothing.
}

void LspServer::Initialize(const json& id, const json& params) {
  if (!params.is_object()) return RespondError(id, kInvalidParams, "initialize takes an object");
  const json* capabilities = Member(params, "capabilities", json::value_t::object);
  const json* general = capabilities ? Member(*capabilities, "general", json::value_t::object) : nullptr;
  const json* encodings = general ? Member(*general, "positionEncodings", json::value_t::array) : nullptr;
  if (encodings) {
    for (const json& e : *encodings)
      if (e == "utf-8") encoding_ = PositionEncoding::Utf8;
  }
  const json* workspace = capabilities ? Member(*capabilities, "workspace", json::value_t::object) : nullptr;
  const json* watched = workspace ? Member(*workspace, "didChangeWatchedFiles", json::value_t::object) : nullptr;
  const json* dynamic = watched ? Member(*watched, "dynamicRegistration", json::value_t::boolean) : nullptr;
  watchSettings_ = dynamic && dynamic->get<bool>();
  const json* workspaceEdit = workspace ? Member(*workspace, "workspaceEdit", json::value_t::object) : nullptr;
  const json* documentChanges =
      workspaceEdit ? Member(*workspaceEdit, "documentChanges", json::value_t::boolean) : nullptr;
  versionedEdits_ = documentChanges && documentChanges->get<bool>();
  const json* configuration = workspace ? Member(*workspace, "configuration", json::value_t::boolean) : nullptr;
  clientAnswersConfiguration_ = configuration && configuration->get<bool>();
  const json* window = capabilities ? Member(*capabilities, "window", json::value_t::object) : nullptr;
  const json* progress = window ? Member(*window, "workDoneProgress", json::value_t::boolean) : nullptr;
  progressSupported_ = progress && progress->get<bool>();
  // The settings first: the folders start with them.
  if (const json* options = Member(params, "initializationOptions", json::value_t::object)) {
    ReadEditorSettings(*options);
    const json* shown = Member(*options, "answersShown", json::value_t::boolean);
    walk_.clientTellsShown = shown && shown->get<bool>();
  }
  if (const json* folders = Member(params, "workspaceFolders", json::value_t::array)) {
    ReadWorkspaceFolders(*folders);
  } else if (const std::string* root = StringMember(params, "rootUri")) {
    ReadWorkspaceFolders(json::array({{{"uri", *root}}}));
  }
  initialized_ = true;
  Respond(id, {{"capabilities",
                {{"positionEncoding", encoding_ == PositionEncoding::Utf8 ? "utf-8" : "utf-16"},
                 {"textDocumentSync",
                  {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
                 {"hoverProvider", true},
                 {"codeActionProvider", {{"codeActionKinds", {"quickfix", kFixAllKind}}}},
                 {"workspace", {{"workspaceFolders", {{"supported", true}, {"changeNotifications", true}}}}}}},
               {"serverInfo", {{"name", "ahk-pitfalls"}, {"version", AHK_VERSION}}}});
}

// The settings of the checks, from the object under "ahkPitfalls".
EditorChecks LspServer::EditorChecksOf(const json& ours) {
  EditorChecks checks;
  const json* unused = Member(ours, "reportUnusedIgnores", json::value_t::boolean);
  checks.reportUnusedIgnores = unused && unused->get<bool>();
  const json* includeV2 = Member(ours, "includeV2", json::value_t::boolean);
  if (includeV2) checks.options.includeV2 = includeV2->get<bool>();
  if (const auto width = IntegerMember(ours, "tabWidth"); width && *width >= INT32_MIN && *width <= INT32_MAX)
    checks.options.tabWidth = static_cast<std::int32_t>(*width);
  if (const json* disable = Member(ours, "disable", json::value_t::array)) {
    for (const json& item : *disable) {
      int rule = 0;
      if (item.is_number_integer() && IsRuleNumber(item.get<std::int64_t>())) rule = item.get<int>();
      else if (item.is_string()) rule = RuleNamed(item.get_ref<const std::string&>());
      if (rule) checks.options.rules = Without(checks.options.rules, rule);
    }
  }
  return checks;
}

// {"ahkPitfalls": {"tabWidth": N, "disable": [rules, by number or code], "includeV2": B,
// "reportUnusedIgnores": B, ...}}:
// what is missing or not valid keeps the command line's default. Settings
// without ours, or ours as they were (VS Code's client sends at start what
// it gave in initialize), change nothing: false then.
bool LspServer::ReadEditorSettings(const json& settings) {
  const json* ours = Member(settings, "ahkPitfalls", json::value_t::object);
  if (!ours || *ours == editorSettings_) return false;
  editorSettings_ = *ours;
  const json* workspace = Member(*ours, "checkWorkspace", json::value_t::boolean);
  checkWorkspace_ = !workspace || workspace->get<bool>();
  const std::string* run = StringMember(*ours, "run");
  runOnSave_ = run && *run == "onSave";
  const json* action = Member(*ours, "codeAction", json::value_t::object);
  const json* ignore = action ? Member(*action, "ignoreComment", json::value_t::object) : nullptr;
  const json* enable = ignore ? Member(*ignore, "enable", json::value_t::boolean) : nullptr;
  ignoreCommentAction_ = !enable || enable->get<bool>();
  const auto most = IntegerMember(*ours, "maxDiagnostics");
  maxDiagnostics_ = most && *most > 0 ? static_cast<std::size_t>(*most) : kMaxDiagnostics;
  editorChecks_ = EditorChecksOf(*ours);
  return true;
}

void LspServer::PullSettings() {
  json items = json::array({{{"section", "ahkPitfalls"}}});
  settingsFolders_.clear();
  for (const Folder& folder : folders_) {
    items.push_back({{"section", "ahkPitfalls"}, {"scopeUri", folder.uri}});
    settingsFolders_.push_back(folder.uri);
  }
  settingsRequest_ = "ahk-pitfalls-settings-" + std::to_string(++settingsSerial_);
  Send({{"jsonrpc", "2.0"},
        {"id", settingsRequest_},
        {"method", "workspace/configuration"},
        {"params", {{"items", std::move(items)}}}});
}

namespace {

// Whether `after` differs from `before` only by rules turned off, which
// are added to `off`. Not while unused comments are reported, as a comment
// for a rule turned off accepts nothing from then on.
bool OnlyTurnsOff(const EditorChecks& before, const EditorChecks& after, RuleSet& off) {
  EditorChecks same = after;
  same.options.rules = before.options.rules;
  if (!(same == before) || (after.options.rules & ~before.options.rules) != 0) return false;
  if (after.reportUnusedIgnores && HasRule(after.options.rules, kUnusedIgnore)) return false;
  off |= before.options.rules & ~after.options.rules;
  return true;
}

}  // namespace

void LspServer::SettingsChanged(const json& settings, const std::map<std::string, EditorChecks>& byFolder,
                                bool walk) {
  json before = editorSettings_;
  const EditorChecks windowBefore = editorChecks_;
  std::vector<EditorChecks> foldersBefore;
  for (const Folder& folder : folders_) foldersBefore.push_back(folder.checks);
  bool changed = ReadEditorSettings(settings);
  // A folder the client told nothing of has the window's settings.
  for (Folder& folder : folders_) {
    const auto it = byFolder.find(folder.uri);
    folder.checks = it != byFolder.end() ? it->second : editorChecks_;
  }
  for (std::size_t k = 0; k < folders_.size(); ++k) changed = changed || !(folders_[k].checks == foldersBefore[k]);
  if (!changed) {
    if (walk) StartWalk();
    return;
  }
  for (auto& [uri, document] : documents_) document.checked = false;
  // Rules turned off, and nothing else: only findings go, so only the
  // scripts that showed one of those rules are read again.
  json now = editorSettings_;
  if (before.is_object()) before.erase("disable");
  now.erase("disable");
  RuleSet off = 0;
  bool onlyOff = before == now && OnlyTurnsOff(windowBefore, editorChecks_, off);
  for (std::size_t k = 0; k < folders_.size(); ++k)
    onlyOff = onlyOff && OnlyTurnsOff(foldersBefore[k], folders_[k].checks, off);
  if (!walk && onlyOff && walk_.scripts.empty() && walk_.project) {
    if (off != 0) RecheckFor(off);
    return;
  }
  StartWalk();
}

namespace {

// Whether the file a document stands for starts with a byte order mark
// (UTF-8 or UTF-16) that its text, as an editor holds it, has not.
bool MarkedOnDisk(const std::string& uri, std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return false;
  const std::optional<std::string> path = PathOfFileUri(uri);
  const std::unique_ptr<ByteSource> file = path ? OpenRegularFile(*path) : nullptr;
  if (!file) return false;
  char head[3] = {};
  std::size_t got = 0;
  try {
    while (got < sizeof head)
      if (const std::size_t n = file->Read(head + got, sizeof head - got)) got += n;
      else break;
  } catch (const std::exception&) {
    return false;
  }
  const std::string_view bytes(head, got);
  return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

}  // namespace

void LspServer::OpenDocument(const json& params) {
  const json* document = Member(params, "textDocument", json::value_t::object);
  const std::string* uri = document ? StringMember(*document, "uri") : nullptr;
  const std::string* text = document ? StringMember(*document, "text") : nullptr;
  if (!uri || !text) return;
  Document& opened = documents_[*uri] = Document{};
  opened.text = *text;
  opened.marked = MarkedOnDisk(*uri, *text);
  opened.version = IntegerMember(*document, "version");
}

void LspServer::ChangeDocument(const json& params) {
  const json* document = Member(params, "textDocument", json::value_t::object);
  const std::string* uri = document ? StringMember(*document, "uri") : nullptr;
  const json* changes = Member(params, "contentChanges", json::value_t::array);
  if (!uri || !changes) return;
  const auto it = documents_.find(*uri);
  if (it == documents_.end()) return;  // never opened: nothing to change
  it->second.version = IntegerMember(*document, "version");
  // Each change applies to the text the one before it left.
  for (const json& change : *changes) {
    const std::string* text = StringMember(change, "text");
    if (!text) continue;
    const json* range = Member(change, "range", json::value_t::object);
    if (!range) {
      it->second.text = *text;
      continue;
    }
    const auto start = PositionOf(*range, "start");
    const auto end = PositionOf(*range, "end");
    if (start && end) ApplyEdit(it->second.text, *start, *end, *text, encoding_);
  }
  // Checked as typed, or when saved.
  if (!runOnSave_) it->second.checked = false;
}

void LspServer::SaveDocument(const json& params) {
  const json* document = Member(params, "textDocument", json::value_t::object);
  const std::string* uri = document ? StringMember(*document, "uri") : nullptr;
  if (!uri) return;
  if (const auto it = documents_.find(*uri); it != documents_.end()) {
    it->second.checked = false;
    it->second.marked = MarkedOnDisk(*uri, it->second.text);  // as saved
  }
}

void LspServer::CloseDocument(const json& params) {
  const json* document = Member(params, "textDocument", json::value_t::object);
  const std::string* uri = document ? StringMember(*document, "uri") : nullptr;
  if (!uri || documents_.erase(*uri) == 0) return;
  // A script of the workspace gets the findings of its file on disk.
  if (const std::optional<std::string> path = PathOfFileUri(*uri); path && walk_.project) {
    const std::optional<std::string> walked = WalkedUri(*path);
    const ScriptPlan plan = walked ? walk_.project->PlanFor(*path, ProjectChecks::Origin::Walked) : ScriptPlan{};
    if (walked && !plan.excluded) {
      walk_.scripts.push_front({*path, *walked, plan});
      if (*walked == *uri) {
        walk_.published[*uri] = kEveryRule;  // what the document showed goes, findings or not
        return;
      }
    }
  }
  Publish(*uri, "[]");
}

// What the editor's checks take: its settings, and its scripts' settings
// files. A baseline does not apply: the editor shows every finding no
// comment accepts.
ProjectChecks::Setup LspServer::EditorSetup() const {
  ProjectChecks::Setup setup;
  setup.options = editorChecks_.options;
  setup.reportUnusedIgnores = editorChecks_.reportUnusedIgnores;
  for (const Folder& folder : folders_)
    setup.folders.push_back({folder.path, folder.checks.options, folder.checks.reportUnusedIgnores});
  setup.namedBaselines = false;
  return setup;
}

// Settings files are read afresh for each round of checks, so that an
// edit to one counts from the next change on, watched or not.
void LspServer::CheckPending() {
  std::optional<ProjectChecks> project;
  bool published = false;
  for (auto& [uri, document] : documents_) {
    if (document.checked) continue;
    document.checked = true;
    if (!project) project.emplace(EditorSetup());
    // A document stands for its file, which its project may leave out; the
    // pitfalls are those of v1, so one that declares v2 has none.
    const std::optional<std::string> path = PathOfFileUri(uri);
    ScriptPlan plan = path ? project->PlanFor(*path, ProjectChecks::Origin::Walked) : project->PlanWithoutFile(ProjectChecks::Origin::Walked);
    plan.includedByV2 = path && walk_.v2 && walk_.v2->Includes(*path);
    FindingList findings(encoding_, maxDiagnostics_);
    // With the mark its file starts with, if any: no finding is on line 1
    // then (the mark is no blank nor a name), nor are positions on other
    // lines moved.
    const std::string checked = document.Checked();
    const std::string_view text = checked;
    const ScriptResult result = CheckOneScript({path.value_or(uri), text}, plan, findings);
    document.diagnostics = std::move(findings.items);
    document.plan = plan;
    document.fixes.reset();
    document.warnings.clear();
    for (const CommentWarning& warning : result.warnings) {
      const std::string_view line = LineOf(document.text, warning.line);
      std::size_t end = line.size();
      while (end > 0 && static_cast<unsigned char>(line[end - 1]) <= ' ') --end;
      const std::size_t from = std::min(line.find(';'), end);
      document.warnings.push_back({warning.line - 1, warning.text, CharactersIn(line, from, encoding_),
                                   CharactersIn(line, end, encoding_)});
    }
    Publish(uri, DiagnosticsJson(document.diagnostics, document.warnings, rulesDocument_));
    published = true;
  }
  if (project) ReportMistakes(project->lookup());
  // The walk's next findings wait until the window has shown these.
  if (published && walk_.clientTellsShown && !walk_.scripts.empty()) AskShown();
}

// A wrong settings file is told once as a message, and stays as a
// diagnostic on the file itself until it is right again; meanwhile its
// scripts are checked with the editor's settings.
void LspServer::ReportMistakes(const ProjectLookup& lookup) {
  for (const SettingsError& mistake : lookup.Mistakes()) {
    std::string& shown = shownMistakes_[mistake.file];
    const std::string text = mistake.Text();
    if (shown == text) continue;
    shown = text;
    Send({{"jsonrpc", "2.0"},
          {"method", "window/showMessage"},
          {"params", {{"type", 1}, {"message", "ahk-pitfalls: " + text}}}});
    const std::int64_t line = std::max<std::int64_t>(mistake.line - 1, 0);
    const std::int64_t column = std::max<std::int64_t>(mistake.column - 1, 0);
    const json range = {{"start", {{"line", line}, {"character", column}}},
                        {"end", {{"line", line}, {"character", mistake.line > 0 ? column + 1 : 0}}}};
    const json diagnostic = {{"range", range}, {"severity", 1}, {"source", "ahk-pitfalls"}, {"message", mistake.message}};
    Publish(SettingsFileUri(mistake.file), json::array({diagnostic}).dump(-1, ' ', false, json::error_handler_t::replace));
  }
  for (auto it = shownMistakes_.begin(); it != shownMistakes_.end();) {
    if (lookup.ReadWell(it->first)) {
      Publish(SettingsFileUri(it->first), "[]");
      it = shownMistakes_.erase(it);
    } else {
      ++it;
    }
  }
}

// Asks the client to tell of changes to settings files, where it can.
void LspServer::WatchSettingsFiles() {
  if (!watchSettings_) return;
  // Folders too, made and removed (kinds 1 and 4): VS Code tells nothing
  // of the scripts in a folder moved, removed or copied whole.
  const json watchers = json::array({{{"globPattern", std::string("**/") + kProjectSettingsName}},
                                      {{"globPattern", ScriptGlob()}},
                                      {{"globPattern", "**/*"}, {"kind", 1 | 4}}});
  Send({{"jsonrpc", "2.0"},
        {"id", "ahk-pitfalls-watch"},
        {"method", "client/registerCapability"},
        {"params",
         {{"registrations",
           json::array({{{"id", "ahk-pitfalls-settings"},
                         {"method", "workspace/didChangeWatchedFiles"},
                         {"registerOptions", {{"watchers", watchers}}}}})}}}});
}

void LspServer::Publish(const std::string& uri, const std::string& diagnostics) {
  SendBody(R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":)" +
           diagnostics + ",\"uri\":" + json(uri).dump(-1, ' ', false, json::error_handler_t::replace) +
           "}}");
}

void LspServer::Send(const json& message) {
  SendBody(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

void LspServer::SendBody(const std::string& body) {
  write_("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

void LspServer::Respond(const json& id, json result) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void LspServer::RespondError(const json& id, int code, const std::string& message) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

const LspServer::Document* LspServer::DocumentOf(const json& params) const {
  const json* document = Member(params, "textDocument", json::value_t::object);
  const std::string* uri = document ? StringMember(*document, "uri") : nullptr;
  if (!uri) return nullptr;
  const auto it = documents_.find(*uri);
  return it == documents_.end() ? nullptr : &it->second;
}

// Over a diagnostic: its rule's section of docs/rules.md.
void LspServer::Hover(const json& id, const json& params) {
  const Document* document = DocumentOf(params);
  const std::optional<TextPosition> at = PositionOf(params, "position");
  if (!document || !at) return Respond(id, nullptr);
  std::string text;
  const Diagnostic* first = nullptr;
  std::vector<int> shown;
  for (const Diagnostic& d : document->diagnostics) {
    if (d.line != at->line || at->character < d.start || at->character > d.end) continue;
    if (!first) first = &d;
    if (std::find(shown.begin(), shown.end(), d.rule) != shown.end()) continue;
    shown.push_back(d.rule);
    if (!text.empty()) text += "\n\n---\n\n";
    text += kRuleDocs[d.rule - 1];
  }
  if (!first) return Respond(id, nullptr);
  Respond(id, {{"contents", {{"kind", "markdown"}, {"value", text}}},
               {"range", {{"start", {{"line", first->line}, {"character", first->start}}},
                          {"end", {{"line", first->line}, {"character", first->end}}}}}});
}

namespace {

json RangeJson(const TextPosition& start, const TextPosition& end) {
  return {{"start", {{"line", start.line}, {"character", start.character}}},
          {"end", {{"line", end.line}, {"character", end.character}}}};
}

// Whether the kinds the client asks for take `kind`: a kind takes the kinds
// under it, "source" takes "source.fixAll.ahkPitfalls". Asking for none
// takes any kind but source actions, which a client asks for by name (VS
// Code asks with none at each move of the cursor).
bool Wanted(const json& params, std::string_view kind) {
  const json* context = Member(params, "context", json::value_t::object);
  const json* only = context ? Member(*context, "only", json::value_t::array) : nullptr;
  if (!only) return !kind.starts_with("source");
  for (const json& item : *only) {
    if (!item.is_string()) continue;
    const std::string& asked = item.get_ref<const std::string&>();
    if (kind.starts_with(asked) && (kind.size() == asked.size() || kind[asked.size()] == '.')) return true;
  }
  return false;
}

}  // namespace

LspServer::DocumentFixes& LspServer::FixesOf(const Document& document) {
  if (!document.fixes) {
    DocumentFixes& made = document.fixes.emplace();
    std::vector<FindingAt> targets;
    for (const Diagnostic& d : document.diagnostics)
      if (IsRuleNumber(d.rule)) targets.push_back({d.line + 1, d.rule});
    if (!targets.empty()) made.fixes = FixesFor(document.text, targets, document.plan.options.tabWidth);
    // In line order, as the diagnostics are, each finding's safe fix first.
    std::stable_sort(made.fixes.begin(), made.fixes.end(), [](const Fix& a, const Fix& b) { return a.line < b.line; });
    made.works.assign(made.fixes.size(), -1);
  }
  return *document.fixes;
}

// For each diagnostic on the lines asked for: its fixes, the safe one
// preferred, each checked on its own against the whole document; then
json LspServer::EditOf(const std::string& uri, const Document& document, json edits) const {
  if (!versionedEdits_ || !document.version) return {{"changes", {{uri, std::move(edits)}}}};
  return {{"documentChanges",
           json::array({{{"textDocument", {{"uri", uri}, {"version", *document.version}}}, {"edits", std::move(edits)}}})}};
}

// "Ignore pitfall-N on this line", which writes the ignore-next-line
// comment above it. And "source.fixAll.ahkPitfalls": every safe fix of
// the document, as --fix makes them.
void LspServer::CodeActions(const json& id, const json& params) {
  const Document* document = DocumentOf(params);
  const json* range = Member(params, "range", json::value_t::object);
  const auto start = range ? PositionOf(*range, "start") : std::nullopt;
  const auto end = range ? PositionOf(*range, "end") : std::nullopt;
  json actions = json::array();
  if (!document || !start || !end) return Respond(id, actions);
  const std::string& uri = Member(params, "textDocument", json::value_t::object)->at("uri").get_ref<const std::string&>();
  const std::string& text = document->text;
  // The lines are indexed at the first edit: a request may make many.
  std::optional<LineIndex> lines;
  auto change = [&](std::size_t from, std::size_t to, std::string newText) {
    if (!lines) lines.emplace(text);
    return json{{"range", RangeJson(lines->PositionAt(from, encoding_), lines->PositionAt(to, encoding_))},
                {"newText", std::move(newText)}};
  };

  // Every safe fix of the document, as --fix makes them, with the settings
  // of the text's check, found once for the text: one edit over the lines
  // that changed, of the text without the mark. Null when nothing changes.
  const auto fixAllEdit = [&]() -> json {
    DocumentFixes& cache = FixesOf(*document);
    if (!cache.fixAll)
      cache.fixAll = FixScriptText(document->Checked(), PathOfFileUri(uri).value_or(uri), document->plan, false);
    const ScriptFixes& fixes = *cache.fixAll;
    if (!fixes.Changed()) return nullptr;
    std::string_view after = fixes.after.Text();
    if (document->marked) after.remove_prefix(3);
    std::size_t head = 0;
    while (head < text.size() && head < after.size() && text[head] == after[head]) ++head;
    while (head > 0 && text[head - 1] != '\n' && text[head - 1] != '\r') --head;
    std::size_t tail = 0;
    while (tail < text.size() - head && tail < after.size() - head &&
           text[text.size() - 1 - tail] == after[after.size() - 1 - tail])
      ++tail;
    return EditOf(uri, *document,
                  json::array({change(head, text.size() - tail,
                                      std::string(after.substr(head, after.size() - tail - head)))}));
  };

  if (Wanted(params, "quickfix")) {
    // The fixes of every diagnostic, found once for the document's text
    // with the tab width its check took; each checked on its own when it
    // is first offered.
    const std::int32_t tabWidth = document->plan.options.tabWidth;
    bool offeredSafe = false;  // then fix all is offered after them, as in the light bulb
    DocumentFixes& cache = FixesOf(*document);
    const std::vector<Fix>& fixes = cache.fixes;
    for (const Diagnostic& d : document->diagnostics) {
      if (d.line < start->line || d.line > end->line) continue;
      std::string diagnostic;
      AppendDiagnostic(diagnostic, d, rulesDocument_);
      const json diagnostics = json::array({json::parse(diagnostic)});
      if (IsRuleNumber(d.rule)) {
        bool preferred = false;
        const auto first = std::lower_bound(fixes.begin(), fixes.end(), d.line + 1,
                                            [](const Fix& f, std::int64_t line) { return f.line < line; });
        for (auto it = first; it != fixes.end() && it->line == d.line + 1; ++it) {
          const Fix& fix = *it;
          if (fix.rule != d.rule) continue;
          signed char& works = cache.works[static_cast<std::size_t>(it - fixes.begin())];
          if (works < 0) {
            if (!cache.found) cache.found = FindingsIn(text, tabWidth);
            works = !ApplyFixes(text, {fix}, tabWidth, &*cache.found).applied.empty();
          }
          if (!works) continue;
          json changes = json::array();
          for (const FixEdit& edit : fix.edits) changes.push_back(change(edit.offset, edit.offset + edit.length, edit.text));
          json action = {{"title", fix.title},
                         {"kind", "quickfix"},
                         {"diagnostics", diagnostics},
                         {"edit", EditOf(uri, *document, std::move(changes))}};
          if (fix.safe && !preferred) action["isPreferred"] = preferred = true;
          offeredSafe = offeredSafe || fix.safe;
          actions.push_back(std::move(action));
        }
      }
      if (!ignoreCommentAction_) continue;
      const auto ignore = [&](const std::optional<TextEdit>& edit, const char* where) {
        if (!edit) return;
        const json change = {{"range", RangeJson(edit->start, edit->end)}, {"newText", edit->newText}};
        actions.push_back({{"title", "Ignore " + std::string(RuleOf(d.rule).code) + where},
                           {"kind", "quickfix"},
                           {"diagnostics", diagnostics},
                           {"edit", EditOf(uri, *document, json::array({change}))}});
      };
      ignore(IgnoreNextLineEdit(text, d.line, d.rule, encoding_), " on this line");
      ignore(IgnoreFileEdit(text, d.rule, encoding_), " in this file");
    }
    if (offeredSafe)
      if (json edit = fixAllEdit(); !edit.is_null())
        actions.push_back({{"title", "Fix all safely fixable pitfalls"}, {"kind", "quickfix"}, {"edit", std::move(edit)}});
  }

  if (Wanted(params, kFixAllKind))
    if (json edit = fixAllEdit(); !edit.is_null())
      actions.push_back({{"title", "Fix all safely fixable pitfalls"}, {"kind", kFixAllKind}, {"edit", std::move(edit)}});
  Respond(id, actions);
}
