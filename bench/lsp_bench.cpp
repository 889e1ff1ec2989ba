// The language server on a large script: the time from a didChange to its
// publishDiagnostics, in process. The script (AHK_BENCH_SCRIPT) is sent as an
// editor sends it, in UTF-8.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display_text.h"
#include "lsp_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

std::string Framed(const json& message) {
  const std::string body = message.dump();
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Gives the server one message each time it asks for input, and notes when.
class Messages : public ByteSource {
 public:
  explicit Messages(std::vector<std::string> messages) : messages_(std::move(messages)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    if (pending_.empty()) {
      if (next_ == messages_.size()) return 0;
      pending_ = std::move(messages_[next_++]);
      sent.push_back(Clock::now());
    }
    const std::size_t n = std::min(size, pending_.size());
    std::memcpy(buffer, pending_.data(), n);
    pending_.erase(0, n);
    return n;
  }
  std::vector<Clock::time_point> sent;

 private:
  std::vector<std::string> messages_;
  std::size_t next_ = 0;
  std::string pending_;
};

}  // namespace

int main() {
  const char* path = std::getenv("AHK_BENCH_SCRIPT");
  if (!path) return 2;
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = DisplayText(bytes.str());
  const std::string uri = "file:///bench.ahk";
  constexpr int kChanges = 20;

  std::vector<std::string> messages;
  messages.push_back(Framed({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
                             {"params", {{"capabilities", json::object()}}}}));
  messages.push_back(Framed({{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                             {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", text}}}}}}));
  // Typing in the middle of the script: one character in, one out.
  const std::int64_t middle = std::count(text.begin(), text.begin() + text.size() / 2, '\n');
  for (int i = 0; i < kChanges; ++i) {
    const json range = {{"start", {{"line", middle}, {"character", 0}}},
                        {"end", {{"line", middle}, {"character", i % 2}}}};
    messages.push_back(Framed({{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                               {"params", {{"textDocument", {{"uri", uri}, {"version", i + 2}}},
                                           {"contentChanges", {{{"range", range}, {"text", i % 2 ? "" : "x"}}}}}}}));
  }
  Messages source(std::move(messages));
  std::vector<Clock::time_point> published;
  LspServer server(
      source,
      [&](std::string_view out) {
        if (out.find("publishDiagnostics") != std::string_view::npos)
          published.push_back(Clock::now());
      },
      [] { return false; });
  server.Run();
  if (published.size() != kChanges + 1) return 1;

  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  std::vector<double> changes;
  for (int i = 0; i < kChanges; ++i) changes.push_back(ms(published[i + 1] - source.sent[i + 2]));
  std::sort(changes.begin(), changes.end());
  std::printf("%.1f %.1f %.1f %.1f\n", text.size() / 1048576.0, ms(published[0] - source.sent[1]),
              changes[changes.size() / 2], changes.back());
  return 0;
}
