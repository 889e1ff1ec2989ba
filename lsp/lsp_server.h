#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "check_options.h"
#include "finding.h"
#include "lsp_reader.h"
#include "text_document.h"

// One finding as a diagnostic: its line (from 0) and range on it, counted
// as the client counts.
struct Diagnostic {
  std::int64_t line;
  int rule;
  std::string keyword;
  std::int64_t start, end;
};

// What an ignore comment that could not be read says, as a diagnostic of
// its own on the comment.
struct CommentDiagnostic {
  std::int64_t line;
  std::string text;
  std::int64_t start, end;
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
  struct Document {
    std::string text;
    bool checked = false;
    std::vector<Diagnostic> diagnostics;  // as last published
    std::vector<CommentDiagnostic> warnings;
  };

  void Handle(const std::string& body);
  void HandleRequest(const nlohmann::json& id, const std::string& method,
                     const nlohmann::json& params);
  void HandleNotification(const std::string& method, const nlohmann::json& params);
  void Initialize(const nlohmann::json& id, const nlohmann::json& params);
  bool ReadEditorSettings(const nlohmann::json& settings);
  void OpenDocument(const nlohmann::json& params);
  void ChangeDocument(const nlohmann::json& params);
  void CloseDocument(const nlohmann::json& params);
  void CheckPending();
  void Hover(const nlohmann::json& id, const nlohmann::json& params);
  void CodeActions(const nlohmann::json& id, const nlohmann::json& params);
  const Document* DocumentOf(const nlohmann::json& params) const;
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
  CheckOptions editorOptions_;  // the editor's; a project's settings file wins
  std::map<std::string, std::string> shownMistakes_;  // settings file: what is wrong with it
  bool watchSettings_ = false;  // the client lets us ask it to watch settings files
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exit_ = false;
};
