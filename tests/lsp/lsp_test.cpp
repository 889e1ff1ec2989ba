// The language server in process, its streams replaced by strings.
#include "diagnostics.h"
#include "lsp_server.h"
#include "script_fixes.h"
#include "text_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../scratch_dir.h"
#include "file_uri.h"
#include "platform.h"

namespace {

using nlohmann::json;

std::string Framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
std::string Framed(const json& message) { return Framed(message.dump()); }
// A message as a copy, or null when there is none: a key it lacks then
// reads as null, where a const json's [] would be undefined.
json Copy(const json* message) { return message ? *message : json(); }

json Request(int id, const std::string& method, json params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}
json Notification(const std::string& method, json params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

// The URI of a scratch folder as editors give a workspace folder: without
// its final "/".
std::string FolderUri(const ScratchDir& dir) {
  std::string folder = DirectoryUri(ScratchDir::Utf8(dir.path()));
  folder.pop_back();
  return folder;
}

// initialize with that folder as the workspace, and no settings of the editor's.
json WorkspaceInit(const std::string& folder) {
  return Request(1, "initialize", {{"capabilities", json::object()},
                                   {"workspaceFolders", {{{"uri", folder}, {"name", "ws"}}}},
                                   {"initializationOptions", {{"ahkPitfalls", json::object()}}}});
}

// Input given a few bytes at a time, as a pipe may give it.
class ChunkedSource : public ByteSource {
 public:
  ChunkedSource(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, chunk_, bytes_.size() - pos_});
    bytes_.copy(buffer, n, pos_);
    pos_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

struct Session {
  int status = -1;
  std::vector<json> messages;  // what the server sent, in order

  std::vector<json> Diagnostics() const {
    std::vector<json> all;
    for (const json& m : messages)
      if (m.value("method", "") == "textDocument/publishDiagnostics") all.push_back(m.value("params", json()));
    return all;
  }
  const json* Response(int id) const {
    for (const json& m : messages)
      if (m.contains("id") && m.at("id") == id) return &m;
    return nullptr;
  }
};

// Runs the server on `input`; `waiting` tells it whether more input is there.
Session Serve(const std::string& input, std::size_t chunk = 1 << 20, bool waiting = false) {
  ChunkedSource source(input, chunk);
  std::string output;
  LspServer server(source, [&](std::string_view bytes) { output.append(bytes); },
                   [&] { return waiting; });
  Session session;
  session.status = server.Run();
  // Read back what was sent, checking its framing on the way.
  std::size_t pos = 0;
  while (pos < output.size()) {
    const std::size_t headerEnd = output.find("\r\n\r\n", pos);
    EXPECT_NE(headerEnd, std::string::npos);
    if (headerEnd == std::string::npos) break;
    const std::string header = output.substr(pos, headerEnd - pos);
    EXPECT_EQ(header.rfind("Content-Length: ", 0), 0u) << header;
    const std::size_t length = std::stoul(header.substr(16));
    session.messages.push_back(json::parse(output.substr(headerEnd + 4, length)));
    pos = headerEnd + 4 + length;
  }
  return session;
}

const std::string kInit = Framed(Request(1, "initialize", {{"capabilities", json::object()}})) +
                          Framed(Notification("initialized"));
const std::string kEnd = Framed(Request(99, "shutdown")) + Framed(Notification("exit"));

json Open(const std::string& uri, const std::string& text) {
  return Notification("textDocument/didOpen",
                      {{"textDocument", {{"uri", uri}, {"languageId", "autohotkey"}, {"version", 1}, {"text", text}}}});
}
json Change(const std::string& uri, json changes) {
  return Notification("textDocument/didChange",
                      {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", std::move(changes)}});
}
json Edit(int line, int from, int toLine, int to, const std::string& text) {
  return {{"range", {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", toLine}, {"character", to}}}}},
          {"text", text}};
}

// `text` with the edits of a workspace edit's document applied, in UTF-16
// units, as VS Code applies them.
std::string Edited(std::string text, const json& edits) {
  for (const json& edit : edits)
    ApplyEdit(text, {edit["range"]["start"]["line"], edit["range"]["start"]["character"]},
              {edit["range"]["end"]["line"], edit["range"]["end"]["character"]}, edit["newText"].get<std::string>(),
              PositionEncoding::Utf16);
  return text;
}

// The code actions that write an ignore-next-line comment, of those given.
json IgnoreActions(const json& actions) {
  json ignores = json::array();
  for (const json& action : actions)
    if (action["title"].get<std::string>().ends_with(" on this line")) ignores.push_back(action);
  return ignores;
}

TEST(LspServer, Lifecycle) {
  const Session s = Serve(kInit + kEnd);
  EXPECT_EQ(s.status, 0);
  ASSERT_NE(s.Response(1), nullptr);
  json result = Copy(s.Response(1))["result"];
  EXPECT_EQ(result["serverInfo"]["name"], "ahk-pitfalls");
  EXPECT_EQ(result["serverInfo"]["version"], AHK_VERSION);
  EXPECT_EQ(result["capabilities"]["textDocumentSync"]["change"], 2);
  EXPECT_EQ(result["capabilities"]["positionEncoding"], "utf-16");
  EXPECT_EQ(Copy(s.Response(99))["result"], nullptr);

  EXPECT_EQ(Serve(kInit + Framed(Notification("exit"))).status, 1);  // exit without shutdown
  EXPECT_EQ(Serve(kInit).status, 1);                                 // the input just ends

  const Session early = Serve(Framed(Request(5, "shutdown")) + kInit + Framed(Request(6, "nonsense")) +
                              Framed(Request(7, "$/cancelRequest")) + Framed(Notification("$/progress")) +
                              Framed(Notification("unknown/thing")) + Framed(Request(8, "initialize")) + kEnd +
                              Framed(Request(9, "shutdown")));
  EXPECT_EQ(Copy(early.Response(5))["error"]["code"], -32002);  // before initialize
  EXPECT_EQ(Copy(early.Response(6))["error"]["code"], -32601);
  EXPECT_EQ(Copy(early.Response(7))["error"]["code"], -32601);
  EXPECT_EQ(Copy(early.Response(8))["error"]["code"], -32600);  // a second initialize
  EXPECT_EQ(early.Response(9), nullptr);                     // nothing after exit
  EXPECT_EQ(early.messages.size(), 6u);                      // notifications get no answer
}

TEST(LspServer, FramingOfSplitAndJoinedMessages) {
  const std::string input = kInit + Framed(Open("file:///a.ahk", "x = 1\n")) + kEnd;
  for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, input.size()}) {
    const Session s = Serve(input, chunk);
    EXPECT_EQ(s.status, 0) << chunk;
    ASSERT_EQ(s.Diagnostics().size(), 1u) << chunk;
    EXPECT_EQ(s.Diagnostics()[0]["diagnostics"].size(), 1u);
  }
  // Header names in any case, other headers, a lone LF after a header line.
  const std::string body = Request(1, "initialize", {{"capabilities", json::object()}}).dump();
  const Session odd = Serve("content-length:" + std::to_string(body.size()) +
                            "\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n" + body);
  ASSERT_NE(odd.Response(1), nullptr);
}

TEST(LspServer, DiagnosticsAreTheCommandLinesFindings) {
  const std::string text =
      "; sample\r\nx := 1\r\n\tcount = 0 ; counts\r\nif count > 3\r\n    MsgBox, big\r\nLoop, 3\r\n"
      "while (a)\n    x := 1\n    y := 2\n\xc3\xa4 = \xf0\x9f\x98\x80 ;x\n";
  const Session s = Serve(kInit + Framed(Open("file:///s.ahk", text)) + kEnd);
  ASSERT_EQ(s.Diagnostics().size(), 1u);
  json d = s.Diagnostics()[0];
  EXPECT_EQ(d["uri"], "file:///s.ahk");
  struct Expected {
    int line, from, to;
    const char* code;
    const char* message;
  };
  const Expected expected[] = {
      {2, 1, 10, "pitfall-2", "\"=\" usage as assignment"},
      {3, 0, 12, "pitfall-3", "\"IF\" should be followed by \"(\""},
      {5, 0, 7, "pitfall-4", "\"LOOP\" shoud be followed by  \"%\", \"{\" or digit"},
      {8, 4, 10, "pitfall-1", "\"WHILE\" with at least 2 lines with same indent without \"{}\""},
  };
  ASSERT_EQ(d["diagnostics"].size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    json g = d["diagnostics"][i];
    EXPECT_EQ(g["range"]["start"]["line"], expected[i].line) << i;
    EXPECT_EQ(g["range"]["end"]["line"], expected[i].line) << i;
    EXPECT_EQ(g["range"]["start"]["character"], expected[i].from) << i;
    EXPECT_EQ(g["range"]["end"]["character"], expected[i].to) << i;
    EXPECT_EQ(g["code"], expected[i].code);
    EXPECT_EQ(g["message"], expected[i].message);
    EXPECT_EQ(g["severity"], 2);
    EXPECT_EQ(g["source"], "ahk-pitfalls");
  }
  // Line 10 is not flagged: its first character is no identifier byte.
}

TEST(LspServer, IncrementalChangesInUtf16AndUtf8) {
  const std::string text = "\xf0\x9f\x98\x80 := 1\r\nx := 2\r\n";
  // Turn "x := 2" into "x = 2" by deleting the colon, then the emoji's line
  // into an assignment by an edit after the emoji (two UTF-16 units).
  json changes = json::array({Edit(1, 2, 1, 3, ""), Edit(0, 2, 0, 6, " y = 1")});
  // A request between them makes the server answer, and so check, first.
  const std::string check = Framed(Request(2, "x/y"));
  const Session s = Serve(kInit + Framed(Open("file:///u.ahk", text)) + check +
                          Framed(Change("file:///u.ahk", changes)) + kEnd);
  ASSERT_EQ(s.Diagnostics().size(), 2u);
  EXPECT_TRUE(s.Diagnostics()[0]["diagnostics"].empty());
  json after = s.Diagnostics()[1]["diagnostics"];
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]["range"]["start"]["line"], 1);
  EXPECT_EQ(after[0]["range"]["end"]["character"], 5);

  // The same with UTF-8 positions, when the client offers them.
  const std::string init8 =
      Framed(Request(1, "initialize", {{"capabilities", {{"general", {{"positionEncodings", {"utf-8", "utf-16"}}}}}}}));
  // "zz" goes right after the emoji, at byte 8.
  json changes8 = json::array({Edit(0, 8, 0, 8, "zz")});
  const Session s8 = Serve(init8 + Framed(Open("file:///u.ahk", "x = \xf0\x9f\x98\x80 ;c\r\n")) +
                           Framed(Change("file:///u.ahk", changes8)) + kEnd);
  EXPECT_EQ(Copy(s8.Response(1))["result"]["capabilities"]["positionEncoding"], "utf-8");
  json after8 = s8.Diagnostics().back()["diagnostics"];
  ASSERT_EQ(after8.size(), 1u);
  EXPECT_EQ(after8[0]["range"]["start"]["line"], 0);
  EXPECT_EQ(after8[0]["range"]["end"]["character"], 10);  // bytes: the emoji counts four

  // A change without a range replaces the text; didClose clears the findings.
  const Session full = Serve(kInit + Framed(Open("file:///f.ahk", "")) + check +
                             Framed(Change("file:///f.ahk", json::array({{{"text", "x = 1"}}}))) + check +
                             Framed(Notification("textDocument/didClose", {{"textDocument", {{"uri", "file:///f.ahk"}}}})) + kEnd);
  ASSERT_EQ(full.Diagnostics().size(), 3u);
  EXPECT_EQ(full.Diagnostics()[1]["diagnostics"].size(), 1u);
  EXPECT_TRUE(full.Diagnostics()[2]["diagnostics"].empty());
}

TEST(LspServer, OnlyTheLatestTextIsCheckedWhileInputWaits) {
  std::string input = kInit + Framed(Open("file:///a.ahk", "x := 1\n"));
  for (int i = 0; i < 50; ++i) input += Framed(Change("file:///a.ahk", json::array({Edit(0, 2, 0, 4, i % 2 ? ":=" : "=")})));
  // The input never runs dry: the checks wait for the shutdown request.
  const Session s = Serve(input + kEnd, 1 << 20, true);
  ASSERT_EQ(s.Diagnostics().size(), 1u);
  EXPECT_TRUE(s.Diagnostics()[0]["diagnostics"].empty());  // the 50th change is ":=" again
}

TEST(LspServer, SettingsReachTheChecks) {
  const std::string text = "while (a)\n\tx := 1\n    y := 2\nz = 3\n";
  json init = Request(1, "initialize", {{"capabilities", json::object()},
                                              {"initializationOptions", {{"ahkPitfalls", {{"tabWidth", 2}}}}}});
  // The same for a document in a workspace folder, which starts with them.
  ScratchDir dir;
  const std::string folder = FolderUri(dir);
  json inFolder = init;
  inFolder["params"]["workspaceFolders"] = {{{"uri", folder}, {"name", "ws"}}};
  const Session atStart = Serve(Framed(inFolder) + Framed(Open(folder + "/t.ahk", text)) + kEnd);
  ASSERT_EQ(atStart.Diagnostics().size(), 1u);
  EXPECT_EQ(atStart.Diagnostics()[0]["diagnostics"].size(), 1u) << atStart.Diagnostics()[0];
  json change = Notification("workspace/didChangeConfiguration",
                                   {{"settings", {{"ahkPitfalls", {{"disable", {"Pitfall-2", 99, "x"}}}}}}});
  json unrelated = Notification("workspace/didChangeConfiguration", {{"settings", {{"other", 1}}}});
  const Session s = Serve(Framed(init) + Framed(Open("file:///t.ahk", text)) + Framed(Request(2, "x/y")) +
                          Framed(change) + Framed(Request(3, "x/y")) + Framed(unrelated) + kEnd);
  std::vector<json> d = s.Diagnostics();
  ASSERT_EQ(d.size(), 2u);
  ASSERT_EQ(d[0]["diagnostics"].size(), 1u);  // tab width 2: only z = 3
  EXPECT_EQ(d[0]["diagnostics"][0]["code"], "pitfall-2");
  ASSERT_EQ(d[1]["diagnostics"].size(), 1u);  // back to 4, without rule 2
  EXPECT_EQ(d[1]["diagnostics"][0]["code"], "pitfall-1");
}

// A document that declares v2 has no v1 pitfalls, until the declaration
// goes or the setting asks for them.
TEST(LspServer, DocumentsThatDeclareV2HaveNoFindings) {
  const std::string text = "#Requires AutoHotkey v2.0\nget => this.size\n";
  const std::string check = Framed(Request(2, "x/y"));
  json dropDeclaration = Change("file:///v2.ahk", json::array({Edit(0, 0, 1, 0, "")}));
  json include = Notification("workspace/didChangeConfiguration",
                                    {{"settings", {{"ahkPitfalls", {{"includeV2", true}}}}}});
  const Session s = Serve(kInit + Framed(Open("file:///v2.ahk", text)) + check + Framed(dropDeclaration) +
                          check + Framed(Change("file:///v2.ahk", json::array({{{"text", text}}}))) + check +
                          Framed(include) + kEnd);
  std::vector<json> d = s.Diagnostics();
  ASSERT_EQ(d.size(), 4u);
  EXPECT_TRUE(d[0]["diagnostics"].empty());
  ASSERT_EQ(d[1]["diagnostics"].size(), 1u);  // get => this.size
  EXPECT_EQ(d[1]["diagnostics"][0]["code"], "pitfall-2");
  EXPECT_TRUE(d[2]["diagnostics"].empty());   // declared again
  ASSERT_EQ(d[3]["diagnostics"].size(), 1u);  // includeV2
  EXPECT_EQ(d[3]["diagnostics"][0]["range"]["start"]["line"], 1);
}

// The script's ignore comments apply in the editor.
TEST(LspServer, IgnoreCommentsApply) {
  const Session s = Serve(kInit + Framed(Open("file:///i.ahk", "x = 1 ; ahk-pitfalls: ignore pitfall-2\ny = 2\n")) + kEnd);
  ASSERT_EQ(s.Diagnostics().size(), 1u);
  ASSERT_EQ(s.Diagnostics()[0]["diagnostics"].size(), 1u);
  EXPECT_EQ(s.Diagnostics()[0]["diagnostics"][0]["range"]["start"]["line"], 1);
}

// A comment the command line warns of is a diagnostic of its own, on the
// comment, after the findings; it offers no quick fix and no hover.
TEST(LspServer, CommentWarningsAreDiagnosticsOnTheComment) {
  const std::string text = "x = 1 ; ahk-pitfalls: ignore pitfall-9\ny = \"\xC3\xA9\" ; ahk-pitfalls: ignore-file  \n";
  const Session s = Serve(kInit + Framed(Open("file:///w.ahk", text)) +
                          Framed(Request(2, "textDocument/codeAction",
                                         {{"textDocument", {{"uri", "file:///w.ahk"}}},
                                          {"range", {{"start", {{"line", 0}, {"character", 0}}},
                                                     {"end", {{"line", 1}, {"character", 0}}}}}})) +
                          kEnd);
  ASSERT_EQ(s.Diagnostics().size(), 1u);
  json d = s.Diagnostics()[0]["diagnostics"];
  ASSERT_EQ(d.size(), 4u) << d;
  EXPECT_EQ(d[0]["code"], "pitfall-2");
  EXPECT_EQ(d[1]["code"], "pitfall-2");
  EXPECT_EQ(d[2], json::parse(R"({"message":"unknown rule 'pitfall-9' in an ahk-pitfalls comment; it accepts nothing",
    "range":{"end":{"character":38,"line":0},"start":{"character":6,"line":0}},"severity":2,"source":"ahk-pitfalls"})"));
  EXPECT_EQ(d[3]["message"], "ignore-file counts only on a comment line of its own; it accepts nothing");
  EXPECT_EQ(d[3]["range"]["start"], json::parse(R"({"character":8,"line":1})"));
  EXPECT_EQ(d[3]["range"]["end"], json::parse(R"({"character":35,"line":1})"));
  const json* actions = s.Response(2);
  ASSERT_NE(actions, nullptr);
  std::size_t ignores = 0;  // two for each finding (the line, the file); the others are fixes
  for (const json& action : actions->at("result")) ignores += action["title"].get<std::string>().starts_with("Ignore ");
  EXPECT_EQ(ignores, 4u);

  // Asked for, each comment that accepts nothing is an unused-ignore
  // finding too, shown faded, after the other findings.
  json init = Request(1, "initialize", {{"capabilities", json::object()},
                                              {"initializationOptions", {{"ahkPitfalls", {{"reportUnusedIgnores", true}}}}}});
  const Session unused = Serve(Framed(init) + Framed(Notification("initialized")) +
                               Framed(Open("file:///w.ahk", text)) + kEnd);
  ASSERT_EQ(unused.Diagnostics().size(), 1u);
  json u = unused.Diagnostics()[0]["diagnostics"];
  ASSERT_EQ(u.size(), 6u) << u;
  for (const int i : {2, 3}) {
    EXPECT_EQ(u[i]["code"], "unused-ignore");
    EXPECT_EQ(u[i]["tags"], json::array({1}));
    EXPECT_EQ(u[i]["range"]["start"]["line"], i - 2);
  }
  // Faded is the comment alone, not the statement before it.
  EXPECT_EQ(u[2]["range"]["start"]["character"], 6);
  EXPECT_EQ(u[3]["range"]["start"]["character"], 8);
  EXPECT_EQ(u[3]["range"]["end"]["character"], 35);
}

// Input in steps, each with what is done before the server reads it: the
// server has handled all before, and checked.
class StepSource : public ByteSource {
 public:
  struct Step {
    Step(std::function<void()> before, std::string bytes) : before(std::move(before)), bytes(std::move(bytes)) {}
    // The bytes made when the step comes.
    Step(std::function<void()> before, std::string, std::function<std::string()> make)
        : before(std::move(before)), make(std::move(make)) {}
    std::function<void()> before;
    std::string bytes;
    std::function<std::string()> make;
  };
  explicit StepSource(std::vector<Step> steps) : steps_(std::move(steps)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    while (at_ == steps_[step_].bytes.size()) {
      if (step_ + 1 == steps_.size()) return 0;
      at_ = 0;
      if (steps_[++step_].before) steps_[step_].before();
      if (steps_[step_].make) steps_[step_].bytes = steps_[step_].make();
    }
    const std::size_t n = std::min(size, steps_[step_].bytes.size() - at_);
    steps_[step_].bytes.copy(buffer, n, at_);
    at_ += n;
    return n;
  }

 private:
  std::vector<Step> steps_;
  std::size_t step_ = 0, at_ = 0;
};

// What the server sent so far.
std::vector<json> Sent(const std::string& output) {
  std::vector<json> messages;
  for (std::size_t pos = 0; pos < output.size();) {
    const std::size_t headerEnd = output.find("\r\n\r\n", pos);
    const std::size_t length = std::stoul(output.substr(pos + 16, headerEnd - pos - 16));
    messages.push_back(json::parse(output.substr(headerEnd + 4, length)));
    pos = headerEnd + 4 + length;
  }
  return messages;
}

std::vector<json> ServeSteps(std::vector<StepSource::Step> steps, std::string* sent = nullptr) {
  StepSource source(std::move(steps));
  std::string own;
  std::string& output = sent ? *sent : own;
  LspServer server(source, [&](std::string_view bytes) { output.append(bytes); }, [] { return false; });
  server.Run();
  return Sent(output);
}

// Each diagnostics message as the URI after `folder` and the codes it holds.
std::vector<std::string> Published(const std::vector<json>& messages, const std::string& folder) {
  std::vector<std::string> told;
  for (json m : messages) {
    if (m.value("method", "") != "textDocument/publishDiagnostics") continue;
    std::string line = m["params"]["uri"].get<std::string>().substr(folder.size());
    for (json d : m["params"]["diagnostics"]) line += " " + d["code"].get<std::string>();
    told.push_back(line);
  }
  return told;
}

const json* ResponseTo(const std::vector<json>& messages, int id) {
  for (const json& m : messages)
    if (m.contains("id") && m.at("id") == id && !m.contains("method")) return &m;
  return nullptr;
}

// The quick fix, as an editor applies it: asked for on the diagnostic's
// line, its edit sent back as a change; then the diagnostic is gone and
// the others stay.
TEST(LspServer, TheQuickFixIgnoresTheFinding) {
  const std::string uri = "file:///q.ahk";
  const std::string text = "if (a)\r\n\tx = 1\r\nLoop, 3\r\nt =\r\n(\r\nif y\r\n)\r\n";
  std::string sent;
  json ask = Request(2, "textDocument/codeAction",
                           {{"textDocument", {{"uri", uri}}},
                            {"range", {{"start", {{"line", 1}, {"character", 2}}}, {"end", {{"line", 2}, {"character", 0}}}}},
                            {"context", {{"diagnostics", json::array()}}}});
  std::vector<json> messages = ServeSteps(
      {
          {nullptr, kInit + Framed(Open(uri, text)) + Framed(ask)},
          {nullptr, {}, [&] {
             // Both actions taken, the lower line first so that the other's
             // place stays as it was.
             std::vector<json> now = Sent(sent);
             json actions = IgnoreActions(Copy(ResponseTo(now, 2))["result"]);
             json changes = json::array();
             for (auto action = actions.rbegin(); action != actions.rend(); ++action)
               for (json edit : (*action)["edit"]["changes"][uri])
                 changes.push_back({{"range", edit["range"]}, {"text", edit["newText"]}});
             return Framed(Change(uri, changes)) + Framed(Request(3, "x/y"));
           }},
          {nullptr, kEnd},
      },
      &sent);
  json actions = IgnoreActions(Copy(ResponseTo(messages, 2))["result"]);
  ASSERT_EQ(actions.size(), 2u);  // rules 2 and 4 on lines 1 and 2, none for the IF in the section
  EXPECT_EQ(actions[0]["title"], "Ignore pitfall-2 on this line");
  EXPECT_EQ(actions[0]["kind"], "quickfix");
  EXPECT_EQ(actions[0]["diagnostics"][0]["code"], "pitfall-2");
  EXPECT_EQ(actions[1]["title"], "Ignore pitfall-4 on this line");
  std::vector<json> published;
  for (json m : messages)
    if (m.value("method", "") == "textDocument/publishDiagnostics") published.push_back(m["params"]["diagnostics"]);
  ASSERT_EQ(published.size(), 2u);
  auto codes = [](const json& diagnostics) {
    std::string all;
    for (json d : diagnostics)
      all += std::to_string(d["range"]["start"]["line"].get<int>()) + " " + d["code"].get<std::string>() + ", ";
    return all;
  };
  EXPECT_EQ(codes(published[0]), "1 pitfall-2, 2 pitfall-4, 3 pitfall-2, 4 pitfall-1, 5 pitfall-3, ");
  // The two fixed are gone; the rest stay, two lines further down.
  EXPECT_EQ(codes(published[1]), "5 pitfall-2, 6 pitfall-1, 7 pitfall-3, ");
}

// Each finding's fixes are quick fixes on its diagnostic, the safe one
// preferred; source.fixAll.ahkPitfalls, asked for, applies every safe fix,
// as --fix does, in one edit.
TEST(LspServer, FixesAreQuickFixesAndFixAll) {
  const std::string uri = "file:///f.ahk";
  const std::string text = "x = \xC3\xA9\r\nif (x) MsgBox, hi\r\nLoop, 3\r\n  y()\r\n";
  auto ask = [&](int id, json context) {
    return Framed(Request(id, "textDocument/codeAction",
                          {{"textDocument", {{"uri", uri}}},
                           {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 0}}}}},
                           {"context", std::move(context)}}));
  };
  const Session s = Serve(kInit + Framed(Open(uri, text)) + ask(2, {{"diagnostics", json::array()}}) +
                          ask(3, {{"diagnostics", json::array()}, {"only", {"source.fixAll"}}}) +
                          ask(4, {{"diagnostics", json::array()}, {"only", {"quickfix"}}}) + kEnd);
  const json all = s.Response(2)->at("result");
  std::vector<std::string> titles;
  for (const json& action : all)
    titles.push_back(action["kind"].get<std::string>() + (action.contains("isPreferred") ? " preferred: " : ": ") +
                     action["title"].get<std::string>());
  EXPECT_EQ(titles, (std::vector<std::string>{
                        "quickfix preferred: Use an expression assignment: x := \"\xC3\xA9\"",
                        "quickfix: Ignore pitfall-2 on this line",
                        "quickfix: Ignore pitfall-2 in this file",
                        "quickfix: Move the command to its own line under the IF (changes what runs: v1 reads it as "
                        "part of the condition)",
                        "quickfix: Ignore pitfall-6 on this line",
                        "quickfix: Ignore pitfall-6 in this file",
                        "quickfix preferred: Drop the comma after LOOP: Loop 3",
                        "quickfix: Ignore pitfall-4 on this line",
                        "quickfix: Ignore pitfall-4 in this file",
                        // after a safe fix, as the light bulb shows it
                        "quickfix: Fix all safely fixable pitfalls",
                    }));
  EXPECT_EQ(all.back()["edit"], s.Response(3)->at("result")[0]["edit"]);
  EXPECT_EQ(all[2]["edit"]["changes"][uri][0]["newText"], "; ahk-pitfalls: ignore-file pitfall-2\r\n");
  // Ranges in UTF-16 units: the edit of line 0 after "x".
  EXPECT_EQ(all[0]["edit"]["changes"][uri][0],
            json::parse(R"({"newText":" := \"\u00e9\"","range":{"end":{"character":5,"line":0},"start":{"character":1,"line":0}}})"));
  EXPECT_EQ(all[3]["edit"]["changes"][uri][0]["newText"], "\r\n    ");

  // Only what is asked for; fixAll's edit makes what --fix makes.
  // Source actions only when asked for by name.
  const json fixAll = s.Response(3)->at("result");
  ASSERT_EQ(fixAll.size(), 1u);
  const std::string fixed = Edited(text, fixAll[0]["edit"]["changes"][uri]);
  EXPECT_EQ(fixed, "x := \"\xC3\xA9\"\r\nif (x) MsgBox, hi\r\nLoop 3\r\n  y()\r\n");
  EXPECT_EQ(fixed, FixScriptText(text, "/f.ahk", ScriptPlan{}, false).after.Text());
  for (const json& action : s.Response(4)->at("result")) EXPECT_EQ(action["kind"], "quickfix");
}

// A file gets as many diagnostics as the editor shows, the last saying how
// many more there are.
TEST(LspServer, AtMostWhatTheEditorShows) {
  const std::string uri = "file:///many.ahk";
  std::string text;
  for (int i = 0; i < 5; ++i) text += "x = " + std::to_string(i) + "\n";
  const json init = Request(1, "initialize", {{"capabilities", json::object()},
                                              {"initializationOptions", {{"ahkPitfalls", {{"maxDiagnostics", 3}}}}}});
  const Session s = Serve(Framed(init) + Framed(Notification("initialized")) + Framed(Open(uri, text)) + kEnd);
  ASSERT_FALSE(s.Diagnostics().empty());
  const json shown = s.Diagnostics().back()["diagnostics"];
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1]["message"], "\"=\" usage as assignment");
  EXPECT_EQ(shown[2]["message"], "\"=\" usage as assignment (and 2 more findings in this file, not shown)");
  EXPECT_EQ(shown[2]["range"]["start"]["line"], 2);
}

// A client that takes versioned edits gets each edit for the version of
// the text it was made from, so that one meant for an older text (a
// second fix-all on save) is refused instead of applied twice.
TEST(LspServer, EditsNameTheVersionTheyAreFor) {
  const std::string uri = "file:///v.ahk";
  const json init = Request(1, "initialize",
                            {{"capabilities", {{"workspace", {{"workspaceEdit", {{"documentChanges", true}}}}}}}});
  auto ask = [&](int id, const char* kind) {
    return Framed(Request(id, "textDocument/codeAction",
                          {{"textDocument", {{"uri", uri}}},
                           {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
                           {"context", {{"diagnostics", json::array()}, {"only", {kind}}}}}));
  };
  const Session s = Serve(Framed(init) + Framed(Notification("initialized")) + Framed(Open(uri, "y = 1\n")) +
                          Framed(Change(uri, json::array({Edit(0, 0, 0, 1, "x")}))) + ask(2, "source.fixAll") +
                          ask(3, "quickfix") + kEnd);
  for (const int id : {2, 3}) {
    const json actions = Copy(s.Response(id))["result"];
    ASSERT_FALSE(actions.empty()) << id;
    for (const json& action : actions) {
      const json& changes = action["edit"]["documentChanges"];
      ASSERT_EQ(changes.size(), 1u) << action;
      EXPECT_EQ(changes[0]["textDocument"], json({{"uri", uri}, {"version", 2}}));
      EXPECT_FALSE(action["edit"].contains("changes"));
    }
  }
  EXPECT_EQ(Copy(s.Response(2))["result"][0]["edit"]["documentChanges"][0]["edits"][0]["newText"], "x := \"1\"");
}

// A document whose file on disk starts with a byte order mark, which the
// editor's text has not, is checked and fixed as the command line reads
// the file: line 1 begins with the mark, so it has no finding.
TEST(LspServer, AMarkOnDiskCountsAsTheCommandLineCountsIt) {
  ScratchDir dir;
  const std::string text = "x = 1\ny = 2\n";
  const std::string path = dir.Write("m.ahk", "\xEF\xBB\xBF" + text);
  const std::string uri = DirectoryUri(ScratchDir::Utf8(dir.path())) + "m.ahk";
  const Session s = Serve(kInit + Framed(Open(uri, text)) +
                          Framed(Request(2, "textDocument/codeAction",
                                         {{"textDocument", {{"uri", uri}}},
                                          {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 0}}}}},
                                          {"context", {{"diagnostics", json::array()}, {"only", {"source.fixAll"}}}}})) +
                          kEnd);
  const std::vector<json> published = s.Diagnostics();
  ASSERT_FALSE(published.empty());
  const json& last = published.back()["diagnostics"];
  ASSERT_EQ(last.size(), 1u) << last;
  EXPECT_EQ(last[0]["range"]["start"]["line"], 1);
  const json fixAll = s.Response(2)->at("result");
  ASSERT_EQ(fixAll.size(), 1u);
  const std::string fixed = Edited(text, fixAll[0]["edit"]["changes"][uri]);
  EXPECT_EQ("\xEF\xBB\xBF" + fixed, FixScript({path}, ScriptPlan{}, false).after.bytes);
  EXPECT_EQ(fixed, "x = 1\ny := \"2\"\n");
}

// Over a diagnostic, its rule's section of docs/rules.md; elsewhere, nothing.
TEST(LspServer, HoverExplainsTheRule) {
  const std::string uri = "file:///h.ahk";
  auto hover = [&](int id, int line, int character) {
    return Framed(Request(id, "textDocument/hover",
                          {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}}));
  };
  std::vector<json> messages =
      ServeSteps({{nullptr, kInit + Framed(Open(uri, "x := 1\n  Loop, 3\n")) + hover(2, 1, 4) + hover(3, 0, 2) +
                                hover(4, 1, 0) + hover(5, 9, 9) + kEnd}});
  json over = Copy(ResponseTo(messages, 2))["result"];
  EXPECT_EQ(over["contents"]["kind"], "markdown");
  const std::string value = over["contents"]["value"];
  EXPECT_EQ(value.rfind("### Rule 4: LOOP with a bad follower\n", 0), 0u) << value;
  for (const char* part : {"    Line N: \"LOOP\" shoud be followed by  \"%\", \"{\" or digit", "Triggers:", "    Loop, 3\n",
                           "Corrected:", "Known false alarms:"})
    EXPECT_NE(value.find(part), std::string::npos) << part;
  EXPECT_EQ(value.find("## Rule 5"), std::string::npos);
  EXPECT_EQ(over["range"]["start"], json({{"line", 1}, {"character", 2}}));
  EXPECT_EQ(over["range"]["end"], json({{"line", 1}, {"character", 9}}));
  for (const int id : {3, 4, 5}) EXPECT_EQ(Copy(ResponseTo(messages, id))["result"], nullptr) << id;
}

// The project's settings file applies to each document below it, over the
// editor's settings; a wrong one is told once, shown on the file itself,
// and leaves the editor's settings until it is right again.
TEST(LspServer, TheProjectsSettingsFileApplies) {
  ScratchDir dir;
  dir.Write("ahk-pitfalls.toml", "disable = [2]\nexclude = [\"vendor\"]\n");
  const std::string found = JoinPath(FullPath(ScratchDir::Utf8(dir.path())), "ahk-pitfalls.toml");
  const std::string root = DirectoryUri(ScratchDir::Utf8(dir.path()));
  const std::string script = root + "a.ahk", vendored = root + "vendor/b.ahk";
  const std::string text = "x = 1\nLoop, 3\n";
  json init = Request(1, "initialize", {{"capabilities", {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}}},
                                              {"initializationOptions", {{"ahkPitfalls", {{"disable", {4}}}}}}});
  json watched = Notification("workspace/didChangeWatchedFiles",
                                    {{"changes", {{{"uri", root + "ahk-pitfalls.toml"}, {"type", 2}}}}});
  std::vector<json> messages = ServeSteps({
      {nullptr, Framed(init) + Framed(Notification("initialized")) + Framed(Open(script, text)) +
                    Framed(Open(vendored, text)) + Framed(Open("untitled:1", text))},
      {[&] { dir.Write("ahk-pitfalls.toml", "disable = [2]\nexlude = [\"vendor\"]\n"); }, Framed(watched)},
      {nullptr, Framed(Change(script, json::array({Edit(0, 0, 0, 0, ";\n")})))},
      {[&] { dir.Write("ahk-pitfalls.toml", "disable = [4, 2]\n"); }, Framed(watched)},
      {nullptr, kEnd},
  });
  std::vector<std::string> told;  // each diagnostic as URI, line and code; each message
  bool registered = false;
  for (json m : messages) {
    const std::string method = m.value("method", "");
    if (method == "client/registerCapability")
      registered = m["params"]["registrations"][0]["registerOptions"]["watchers"][0]["globPattern"] == "**/ahk-pitfalls.toml";
    if (method == "window/showMessage") told.push_back("message: " + m["params"]["message"].get<std::string>());
    if (method != "textDocument/publishDiagnostics") continue;
    const std::string uri = m["params"]["uri"];
    std::string line = uri == script ? "a" : uri == vendored ? "vendor" : uri == "untitled:1" ? "untitled" : uri;
    for (json d : m["params"]["diagnostics"])
      line += " " + std::to_string(d["range"]["start"]["line"].get<int>()) + ":" +
              std::to_string(d["range"]["start"]["character"].get<int>()) + " " + d.value("code", d["message"].get<std::string>());
    told.push_back(line);
  }
  EXPECT_TRUE(registered);
  const std::string fileUri = root + "ahk-pitfalls.toml";
  const std::string mistake = "unknown key 'exlude'; see docs/configuration.md for the keys";
  EXPECT_EQ(told, (std::vector<std::string>{
                      // The file's disable over the editor's, its exclude; an
                      // untitled document has the editor's.
                      "a 1:0 pitfall-4",
                      "vendor",
                      "untitled 0:0 pitfall-2",
                      // A mistake: the editor's settings, told once.
                      "a 0:0 pitfall-2",
                      "vendor 0:0 pitfall-2",
                      "untitled 0:0 pitfall-2",
                      "message: ahk-pitfalls: " + found + ":2:1: " + mistake,
                      fileUri + " 1:0 " + mistake,
                      "a 1:0 pitfall-2",
                      // Right again: the file's settings, and the mistake gone.
                      "a",
                      "vendor",
                      "untitled 0:0 pitfall-2",
                      fileUri,
                  }));
}

// Every script of the workspace's folders gets its findings, by the
// command line's rules: what the settings file excludes and v2 scripts are
// left alone, an open document's text wins over its file. Scripts created
// or deleted on disk are updated, and the walk reports its progress.
TEST(LspServer, TheWorkspacesScriptsHaveTheirFindings) {
  ScratchDir dir;
  dir.Write("ahk-pitfalls.toml", "exclude = [\"vendor\"]\n");
  dir.Write("a.ahk", "x = 1\n");
  dir.Write("lib/b b.ahk", "Loop, 3\n");
  dir.Write("vendor/c.ahk", "x = 1\n");
  dir.Write("v2.ahk", "#Requires AutoHotkey v2\nx = 1\n");
  dir.Write("clean.ahk", "x := 1\n");
  dir.Write("open.ahk", "x = 1\n");
  const std::string folder = FolderUri(dir);
  json init = Request(1, "initialize", {{"capabilities", {{"window", {{"workDoneProgress", true}}}}},
                                              {"workspaceFolders", {{{"uri", folder}, {"name", "ws"}}}}});
  json made = {{"jsonrpc", "2.0"}, {"id", "ahk-pitfalls-walk-1"}, {"result", nullptr}};
  json changed = Notification("workspace/didChangeWatchedFiles",
                                    {{"changes", {{{"uri", folder + "/new.ahk"}, {"type", 1}},
                                                  {{"uri", folder + "/a.ahk"}, {"type", 3}}}}});
  std::vector<json> messages = ServeSteps({
      {nullptr, Framed(init) + Framed(Notification("initialized")) + Framed(made) +
                    Framed(Open(folder + "/open.ahk", "y := 2\n"))},
      {[&] {
         dir.Write("new.ahk", "Loop, x\n");
         std::filesystem::remove(dir.path() / "a.ahk");
       },
       Framed(changed)},
      {nullptr, kEnd},
  });
  std::vector<std::string> told;
  for (json m : messages) {
    const std::string method = m.value("method", "");
    if (method == "window/workDoneProgress/create") told.push_back("create " + m["params"]["token"].get<std::string>());
    if (method == "$/progress") told.push_back("progress " + m["params"]["value"]["kind"].get<std::string>());
    if (method != "textDocument/publishDiagnostics") continue;
    std::string line = m["params"]["uri"].get<std::string>().substr(folder.size());
    for (json d : m["params"]["diagnostics"]) line += " " + d["code"].get<std::string>();
    told.push_back(line);
  }
  // The reports between begin and end follow the scripts checked.
  told.erase(std::remove(told.begin(), told.end(), "progress report"), told.end());
  EXPECT_EQ(told, (std::vector<std::string>{"create ahk-pitfalls-walk-1", "progress begin", "/open.ahk",
                                            "/a.ahk pitfall-2", "/lib/b%20b.ahk pitfall-4", "progress end",
                                            "/a.ahk", "/new.ahk pitfall-4"}));
}

// The walk lists one folder a step, as it checks one script a step: what
// comes meanwhile is answered before the rest of the tree is listed, and
// a folder is listed as it is when the walk comes to it.
TEST(LspServer, TheWalkListsAFolderAStep) {
  ScratchDir dir;
  dir.Write("a/x.ahk", "x = 1\n");
  dir.Write("b/x.ahk", "x = 1\n");
  const std::string folder = FolderUri(dir);
  const json hover = Request(2, "textDocument/hover", {{"textDocument", {{"uri", folder + "/none.ahk"}}},
                                                       {"position", {{"line", 0}, {"character", 0}}}});
  StepSource source({{nullptr, Framed(WorkspaceInit(folder)) + Framed(Notification("initialized"))},
                     {[&] { dir.Write("b/later.ahk", "x = 1\n"); }, Framed(hover)},
                     {nullptr, kEnd}});
  std::string sent;
  bool asked = false;
  // The hover comes once a/ is checked.
  LspServer server(source, [&](std::string_view bytes) { sent.append(bytes); },
                   [&] { return !asked && sent.find("/a/x.ahk") != std::string::npos && (asked = true); });
  server.Run();
  std::vector<std::string> told;
  for (const json& m : Sent(sent)) {
    if (m.value("id", json()) == 2) told.push_back("hover");
    if (m.value("method", "") == "textDocument/publishDiagnostics")
      told.push_back(m["params"]["uri"].get<std::string>().substr(folder.size()));
  }
  EXPECT_EQ(told, (std::vector<std::string>{"/a/x.ahk", "hover", "/b/later.ahk", "/b/x.ahk"}));
}

// The walk's progress may be cancelled: it stops where it is, and says so.
TEST(LspServer, TheWalkStopsWhenItsProgressIsCancelled) {
  ScratchDir dir;
  for (int i = 0; i < 20; ++i) dir.Write("s" + std::to_string(i) + ".ahk", "x = 1\n");
  const std::string folder = FolderUri(dir);
  json init = Request(1, "initialize", {{"capabilities", {{"window", {{"workDoneProgress", true}}}}},
                                        {"workspaceFolders", {{{"uri", folder}, {"name", "ws"}}}}});
  json made = {{"jsonrpc", "2.0"}, {"id", "ahk-pitfalls-walk-1"}, {"result", nullptr}};
  json cancel = Notification("window/workDoneProgress/cancel", {{"token", "ahk-pitfalls-walk-1"}});
  std::vector<json> messages = ServeSteps({
      {nullptr, Framed(init) + Framed(Notification("initialized")) + Framed(made) + Framed(cancel)},
      {nullptr, kEnd},
  });
  std::vector<std::string> told;
  for (json m : messages) {
    const std::string method = m.value("method", "");
    if (method == "$/progress") told.push_back("progress " + m["params"]["value"]["kind"].get<std::string>());
    if (method == "window/workDoneProgress/create") told.push_back("create");
    if (method == "textDocument/publishDiagnostics") told.push_back("published");
  }
  EXPECT_EQ(told, (std::vector<std::string>{"create", "progress begin", "progress end"}));
}

// What the walk published stays true: a settings change that takes
// findings away clears the scripts left with none, the same settings again
// walk nothing, and a folder removed or copied whole is seen.
TEST(LspServer, TheWalkClearsWhatItNoLongerReports) {
  ScratchDir dir;
  dir.Write("a.ahk", "x = 1\n");
  dir.Write("keep.ahk", "Loop, 3\nx = 1\n");
  dir.Write("lib/b.ahk", "Loop, 3\n");
  dir.Write("old.ah1", "Loop, 3\n");
  const std::string folder = FolderUri(dir);
  const json init = WorkspaceInit(folder);
  auto settings = [](json ours) {
    return Framed(Notification("workspace/didChangeConfiguration", {{"settings", {{"ahkPitfalls", ours}}}}));
  };
  auto watched = [&](const std::string& name, int type) {
    return Framed(Notification("workspace/didChangeWatchedFiles",
                               {{"changes", {{{"uri", folder + "/" + name}, {"type", type}}}}}));
  };
  std::vector<json> messages = ServeSteps({
      {nullptr, Framed(init) + Framed(Notification("initialized"))},
      {nullptr, settings(json::object())},
      {nullptr, settings({{"disable", {2}}})},
      {[&] { std::filesystem::remove_all(dir.path() / "lib"); }, watched("lib", 3)},
      {[&] { dir.Write("copy/keep.ahk", "Loop, 3\n"); }, watched("copy", 1)},
      {nullptr, kEnd},
  });
  const std::vector<std::string> told = Published(messages, folder);
  EXPECT_EQ(told, (std::vector<std::string>{
                      "/a.ahk pitfall-2", "/keep.ahk pitfall-4 pitfall-2", "/lib/b.ahk pitfall-4", "/old.ah1 pitfall-4",
                      // rule 2 off: a.ahk has nothing left; only the scripts
                      // that showed rule 2 are read again
                      "/a.ahk", "/keep.ahk pitfall-4",
                      "/lib/b.ahk",  // lib removed
                      "/copy/keep.ahk pitfall-4",
                  }));
}

// A client that tells of a change without the settings (VS Code's) is
// asked for them, for its workspace folder, and the answer applies; one
// that does not answer such requests is not asked.
TEST(LspServer, SettingsArePulledWhenAChangeComesWithoutThem) {
  ScratchDir dir;
  dir.Write("a.ahk", "x = 1\nLoop, 3\n");
  const std::string folder = FolderUri(dir);
  json init = WorkspaceInit(folder);
  init["params"]["capabilities"] = {{"workspace", {{"configuration", true}}}};
  const std::string told = Framed(Notification("workspace/didChangeConfiguration", {{"settings", nullptr}}));
  std::vector<json> messages = ServeSteps({
      {nullptr, Framed(init) + Framed(Notification("initialized"))},
      {nullptr, told},
      {nullptr, Framed({{"jsonrpc", "2.0"}, {"id", "ahk-pitfalls-settings-1"}, {"result", {{{"disable", {2}}}}}})},
      {nullptr, kEnd},
  });
  json asked;
  for (const json& m : messages)
    if (m.value("method", "") == "workspace/configuration" && m["id"] == "ahk-pitfalls-settings-1") asked = m;
  EXPECT_EQ(asked["params"]["items"],
            json::array({{{"section", "ahkPitfalls"}}, {{"section", "ahkPitfalls"}, {"scopeUri", folder}}}))
      << asked;
  EXPECT_EQ(Published(messages, folder), (std::vector<std::string>{"/a.ahk pitfall-2 pitfall-4", "/a.ahk pitfall-4"}));

  const std::vector<json> unasked = ServeSteps({{nullptr, Framed(WorkspaceInit(folder)) + told + kEnd}});
  EXPECT_TRUE(std::none_of(unasked.begin(), unasked.end(),
                           [](const json& m) { return m.value("method", "") == "workspace/configuration"; }));
}

// Each folder of a workspace has its own settings: the first walk waits
// for them, a document takes those of its folder (the deepest, for folders
// in folders), and a change in one folder's checks that folder as it says.
TEST(LspServer, EachFolderHasItsOwnSettings) {
  ScratchDir dir;
  const std::string script = "x = 1\nLoop, 3\n";
  dir.Write("one/a.ahk", script);
  dir.Write("two/a.ahk", script);
  dir.Write("two/in/a.ahk", script);
  const std::string root = FolderUri(dir), one = root + "/one", two = root + "/two", in = two + "/in";
  json init = Request(1, "initialize", {{"capabilities", {{"workspace", {{"configuration", true}}}}},
                                        {"workspaceFolders", {{{"uri", one}, {"name", "one"}},
                                                              {{"uri", two}, {"name", "two"}},
                                                              {{"uri", in}, {"name", "in"}}}},
                                        {"initializationOptions", {{"ahkPitfalls", json::object()}}}});
  const auto answer = [](const std::string& id, json result) {
    return Framed({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
  };
  const json off2 = {{"disable", {2}}}, off4 = {{"disable", {"pitfall-4"}}};
  std::vector<json> messages = ServeSteps({
      {nullptr, Framed(init) + Framed(Notification("initialized"))},
      {nullptr, answer("ahk-pitfalls-settings-1", {json::object(), off2, json::object(), off4})},
      {nullptr, Framed(Open(one + "/open.ahk", script))},
      {nullptr, Framed(Notification("workspace/didChangeConfiguration", {{"settings", nullptr}}))},
      {nullptr, answer("ahk-pitfalls-settings-2", {json::object(), off2, off2, off4})},
      // A folder added is walked once its settings come, which only turn
      // a rule off.
      {[&] { dir.Write("three/c.ahk", script); },
       Framed(Notification("workspace/didChangeWorkspaceFolders",
                           {{"event", {{"added", {{{"uri", root + "/three"}, {"name", "three"}}}}, {"removed", json::array()}}}}))},
      {nullptr, answer("ahk-pitfalls-settings-3", {json::object(), off2, off2, off4, off2})},
      {nullptr, kEnd},
  });
  json asked;
  for (const json& m : messages)
    if (m.value("method", "") == "workspace/configuration" && m["id"] == "ahk-pitfalls-settings-1") asked = m;
  EXPECT_EQ(asked["params"]["items"].size(), 4u) << asked;
  EXPECT_EQ(asked["params"]["items"][3], json({{"section", "ahkPitfalls"}, {"scopeUri", in}}));
  // Nothing is walked before the answer; then each folder as it says, and
  // a script of two folders once. The second answer turns rule 2 off in
  // two/ alone: the open document, and the scripts that showed rule 2,
  // are checked again.
  EXPECT_EQ(Published(messages, root),
            (std::vector<std::string>{"/one/a.ahk pitfall-4", "/two/a.ahk pitfall-2 pitfall-4",
                                      "/two/in/a.ahk pitfall-2", "/one/open.ahk pitfall-4", "/one/open.ahk pitfall-4",
                                      "/two/a.ahk pitfall-4", "/two/in/a.ahk pitfall-2", "/one/open.ahk pitfall-4",
                                      "/one/a.ahk pitfall-4", "/two/a.ahk pitfall-4", "/two/in/a.ahk pitfall-2",
                                      "/three/c.ahk pitfall-4"}));
}

// A finding's code links to its rule's section of docs/rules.md where the
// document is installed beside the server, as the packages lay it out.
TEST(LspServer, CodesLinkToTheInstalledRulesDocument) {
  ScratchDir dir;
  dir.Write("usr/bin/ahk-pitfalls-cli", "");
  dir.Write("usr/share/doc/ahk-pitfalls-cli/rules.md", "# The six rules\n");
  dir.Write("zip/ahk-pitfalls-cli.exe", "");
  dir.Write("zip/docs/rules.md", "# The six rules\n");
  dir.Write("build/cli/ahk-pitfalls-cli", "");
  const std::string root = DirectoryUri(FullPath(ScratchDir::Utf8(dir.path())));
  EXPECT_EQ(InstalledRulesDocument(ScratchDir::Utf8(dir.path() / "usr" / "bin" / "ahk-pitfalls-cli")),
            root + "usr/share/doc/ahk-pitfalls-cli/rules.md");
  EXPECT_EQ(InstalledRulesDocument(ScratchDir::Utf8(dir.path() / "zip" / "ahk-pitfalls-cli.exe")),
            root + "zip/docs/rules.md");
  EXPECT_EQ(InstalledRulesDocument(ScratchDir::Utf8(dir.path() / "build" / "cli" / "ahk-pitfalls-cli")), "");

  const std::vector<Diagnostic> items = {{0, 2, "", 0, 5}, {1, kUnusedIgnore, "", 2, 9}};
  const json linked = json::parse(DiagnosticsJson(items, {}, "file:///doc/rules.md"));
  EXPECT_EQ(linked[0]["codeDescription"]["href"], "file:///doc/rules.md#rule-2--used-as-assignment");
  EXPECT_EQ(linked[1]["codeDescription"]["href"], "file:///doc/rules.md#unused-ignore-unused-ignore-comment");
  EXPECT_FALSE(json::parse(DiagnosticsJson(items, {}, ""))[0].contains("codeDescription"));
}

// What a v2 script includes is v2 code: the walk clears what it gave such
// a script before it met the v2 script, and an open document of it is
// checked again to nothing.
TEST(LspServer, WhatAV2ScriptIncludesIsQuiet) {
  ScratchDir dir;
  dir.Write("Lib/early.ahk", "x = 1\n");  // walked before main.ahk
  dir.Write("open.ahk", "Loop, 3\n");
  dir.Write("main.ahk", "#Requires AutoHotkey v2\n#Include <early>\n#Include open.ahk\n#Include sub\\late.ahk\n");
  dir.Write("sub/late.ahk", "y = 2\n");
  dir.Write("v1.ahk", "z = 3\n");
  const std::string folder = FolderUri(dir);
  const json init = WorkspaceInit(folder);
  std::vector<json> messages = ServeSteps({
      {nullptr, Framed(init) + Framed(Notification("initialized")) + Framed(Open(folder + "/open.ahk", "Loop, 4\n"))},
      {nullptr, kEnd},
  });
  EXPECT_EQ(Published(messages, folder),
            (std::vector<std::string>{"/open.ahk pitfall-4", "/Lib/early.ahk pitfall-2", "/Lib/early.ahk", "/open.ahk",
                                      "/v1.ahk pitfall-2"}));
}

// A v2 script that includes a file no more, or is gone, leaves it a v1
// script again: its findings come back without a walk.
TEST(LspServer, WhatAV2ScriptIncludesNoMoreIsCheckedAgain) {
  ScratchDir dir;
  dir.Write("main.ahk", "#Requires AutoHotkey v2\n#Include one.ahk\n#Include two.ahk\n");
  dir.Write("one.ahk", "x = 1\n");
  dir.Write("two.ahk", "Loop, 3\n");
  const std::string folder = FolderUri(dir);
  auto changed = [&](const std::string& name, int type) {
    return Framed(Notification("workspace/didChangeWatchedFiles",
                               {{"changes", {{{"uri", folder + "/" + name}, {"type", type}}}}}));
  };
  std::vector<json> messages = ServeSteps({
      {nullptr, Framed(WorkspaceInit(folder)) + Framed(Notification("initialized"))},
      {[&] { dir.Write("main.ahk", "#Requires AutoHotkey v2\n#Include two.ahk\n"); }, changed("main.ahk", 2)},
      {[&] { std::filesystem::remove(dir.path() / "main.ahk"); }, changed("main.ahk", 3)},
      {nullptr, kEnd},
  });
  EXPECT_EQ(Published(messages, folder), (std::vector<std::string>{"/one.ahk pitfall-2", "/two.ahk pitfall-4"}));
}

// The editor's settings for how checks run: on save rather than as typed,
// no walk of the workspace, no quick fix.
TEST(LspServer, RunOnSaveNoWorkspaceNoQuickFix) {
  ScratchDir dir;
  dir.Write("a.ahk", "x = 1\n");
  const std::string folder = FolderUri(dir);
  const std::string uri = folder + "/open.ahk";
  json settings = {{"run", "onSave"}, {"checkWorkspace", false}, {"codeAction", {{"ignoreComment", {{"enable", false}}}}}};
  json init = Request(1, "initialize", {{"capabilities", json::object()},
                                              {"workspaceFolders", {{{"uri", folder}, {"name", "ws"}}}},
                                              {"initializationOptions", {{"ahkPitfalls", settings}}}});
  json actions = Request(2, "textDocument/codeAction",
                               {{"textDocument", {{"uri", uri}}},
                                {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 0}}}}}});
  std::vector<json> messages = ServeSteps({
      {nullptr, Framed(init) + Framed(Notification("initialized")) + Framed(Open(uri, "x := 1\n"))},
      {nullptr, Framed(Change(uri, json::array({Edit(0, 2, 0, 3, "")})))},
      {nullptr, Framed(Notification("textDocument/didSave", {{"textDocument", {{"uri", uri}}}}))},
      {nullptr, Framed(actions) + kEnd},
  });
  const std::vector<std::string> told = Published(messages, folder);
  // Opened, then saved: the edit alone published nothing, and a.ahk was not walked.
  EXPECT_EQ(told, (std::vector<std::string>{"/open.ahk", "/open.ahk pitfall-2"}));
  EXPECT_EQ(IgnoreActions(Copy(ResponseTo(messages, 2))["result"]), json::array());
}

// A walk with more findings than the client may have unanswered waits
// for its answer to a request sent after them, then goes on: a request for
// the settings, or ahkPitfalls/shown from a client that answers it once
// its window has taken the findings in (the extension).
TEST(LspServer, TheWalkWaitsForTheClientToTakeItsFindingsIn) {
  ScratchDir dir;
  std::string many;
  for (int i = 0; i < 4000; ++i) many += "x = " + std::to_string(i) + "\n";
  dir.Write("a.ahk", many);
  dir.Write("b.ahk", "x = 1\n");
  const std::string folder = FolderUri(dir);
  struct Case {
    json options;
    std::string request, id;
    json result;
  };
  const json showAll = {{"maxDiagnostics", 10000}};
  for (const Case& c : {Case{{{"ahkPitfalls", showAll}}, "workspace/configuration", "ahk-pitfalls-settings-1",
                             json::array({nullptr})},
                        Case{{{"ahkPitfalls", showAll}, {"answersShown", true}}, "ahkPitfalls/shown",
                             "ahk-pitfalls-shown-1", nullptr}}) {
    // All of a.ahk's 4000 findings, more than the client may have unanswered.
    json init = Request(1, "initialize", {{"capabilities", {{"workspace", {{"configuration", true}}}}},
                                          {"workspaceFolders", {{{"uri", folder}, {"name", "ws"}}}},
                                          {"initializationOptions", c.options}});
    json answer = {{"jsonrpc", "2.0"}, {"id", c.id}, {"result", c.result}};
    std::string sent;
    std::size_t beforeAnswer = 0;
    ServeSteps({{nullptr, Framed(init) + Framed(Notification("initialized"))},
                {[&] { beforeAnswer = sent.size(); }, Framed(answer)},
                {nullptr, kEnd}},
               &sent);
    std::vector<std::string> told;
    for (json m : Sent(sent.substr(0, beforeAnswer))) told.push_back(m.value("method", "response"));
    EXPECT_EQ(told, (std::vector<std::string>{"response", "textDocument/publishDiagnostics", c.request}));
    std::vector<json> after = Sent(sent.substr(beforeAnswer));
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0]["params"]["uri"], folder + "/b.ahk");
  }
}

TEST(LspServer, BadInputKeepsItAlive) {
  const std::string garbage = "Content-Length: 12x\r\n\r\n" +                        // malformed header
                              std::string("Content-Length: 5\r\n\r\n{oops") +       // not JSON
                              Framed(std::string("[1,2]")) +                         // not a request
                              Framed(json{{"jsonrpc", "2.0"}, {"id", 4}}.dump()) +   // no method
                              Framed(Request(5, "initialize", json::array())) +      // wrong params
                              Framed(std::string(10000, 'x') + "\r\n\r\n") +         // a long header line
                              "X-Other: 1\r\n\r\n";                                   // no length
  const std::string documents =
      Framed(Change("file:///never.ahk", json::array({Edit(0, 0, 0, 0, "x = 1")}))) +   // never opened
      Framed(Open("file:///a.ahk", "x := 1\n")) +
      Framed(Change("file:///a.ahk", json::array({Edit(90, 0, 99, 9, "\ny = 2"), {{"range", 3}, {"text", 1}}}))) +
      Framed(Notification("textDocument/didOpen", {{"textDocument", 7}})) +
      Framed(Notification("textDocument/didChange", json::array()));
  const Session s = Serve(garbage + kInit + documents + kEnd);
  EXPECT_EQ(s.status, 0);
  std::vector<int> codes;
  for (json m : s.messages)
    if (m.contains("error")) codes.push_back(m["error"]["code"]);
  EXPECT_EQ(codes, (std::vector<int>{-32700, -32700, -32600, -32600, -32602, -32700, -32700}));
  ASSERT_EQ(s.Diagnostics().size(), 1u);
  EXPECT_EQ(s.Diagnostics()[0]["uri"], "file:///a.ahk");
  EXPECT_EQ(s.Diagnostics()[0]["diagnostics"].size(), 1u);  // the range past the end appended y = 2

  // A Content-Length larger than what follows: the input ends, so does the server.
  EXPECT_EQ(Serve(kInit + "Content-Length: 1000\r\n\r\n{\"jsonrpc\":").status, 1);
}

}  // namespace
