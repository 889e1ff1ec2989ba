#include "baseline.h"

#include <functional>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "display_text.h"
#include "json_text.h"

namespace fs = std::filesystem;

namespace {

// A path as the program keeps it (UTF-8 on Windows) and back.
fs::path NativePath(const std::string& path) {
#ifdef _WIN32
  return fs::path(std::u8string(path.begin(), path.end()));
#else
  return fs::path(path);
#endif
}

std::string Generic(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

fs::path Absolute(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return (ec ? path : absolute).lexically_normal();
}

}  // namespace

Baseline::Baseline(const std::string& file)
    : file_(NativePath(file)), dir_(Absolute(NativePath(file)).parent_path()),
      written_(std::make_unique<ReplacingFile>(file)) {}

std::string Baseline::PrepareWrite() { return written_->Open(); }

Baseline::Key Baseline::KeyOf(const std::string& path, const Finding& finding) const {
  std::string where = path;
  if (path != "-") {
    const fs::path absolute = Absolute(NativePath(path));
    const fs::path relative = absolute.lexically_relative(dir_);
    where = DisplayText(Generic(relative.empty() ? absolute : relative));
  }
  return {where, RuleOf(finding.rule).code,
          DisplayText(finding.snippet, finding.snippetCutInCharacter)};
}

bool Baseline::Accepts(const std::string& path, const Finding& finding) {
  const Key key = KeyOf(path, finding);
  const std::lock_guard<std::mutex> lock(mutex_);
  if (recording) {
    ++counts_[key];
    return false;
  }
  const auto it = counts_.find(key);
  if (it == counts_.end() || it->second == 0) return false;
  --it->second;
  return true;
}

namespace {

using BaselineKey = std::tuple<std::string, std::string, std::string>;

// One more check's view of a baseline: the counts as read, each used up
// here alone.
class BaselineAgain : public AcceptedFindings {
 public:
  BaselineAgain(const std::map<BaselineKey, std::int64_t>& read,
                std::function<BaselineKey(const std::string&, const Finding&)> key)
      : read_(read), key_(std::move(key)) {}
  bool Accepts(const std::string& path, const Finding& finding) override {
    BaselineKey key = key_(path, finding);
    const auto it = read_.find(key);
    if (it == read_.end()) return false;
    std::int64_t& used = used_[std::move(key)];
    if (used >= it->second) return false;
    ++used;
    return true;
  }

 private:
  const std::map<BaselineKey, std::int64_t>& read_;
  std::function<BaselineKey(const std::string&, const Finding&)> key_;
  std::map<BaselineKey, std::int64_t> used_;
};

}  // namespace

std::shared_ptr<AcceptedFindings> Baseline::ForAnotherCheck() {
  if (recording) return AcceptedFindings::ForAnotherCheck();
  return std::make_shared<BaselineAgain>(read_, [this](const std::string& path, const Finding& finding) {
    return KeyOf(path, finding);
  });
}

std::string Baseline::Read() {
  const std::u8string name = file_.u8string();
  const std::string path(name.begin(), name.end());
  if (std::string reason = NotARegularFile(path); !reason.empty()) return reason;
  std::ifstream in(file_, std::ios::binary);
  if (!in) return "it cannot be opened";
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return "it cannot be read";
  return Parse(text.str());
}

std::string Baseline::Parse(std::string_view text) {
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return "it is not JSON";
  const auto findings = doc.is_object() ? doc.find("findings") : doc.end();
  if (!doc.is_object() || findings == doc.end() || !findings->is_array())
    return "it has no \"findings\" array";
  std::size_t n = 0;
  for (const nlohmann::json& entry : *findings) {
    ++n;
    const auto member = [&](const char* key) -> const nlohmann::json* {
      const auto it = entry.is_object() ? entry.find(key) : entry.end();
      return entry.is_object() && it != entry.end() ? &*it : nullptr;
    };
    const nlohmann::json *path = member("path"), *rule = member("rule"),
                         *snippet = member("snippet"), *count = member("count");
    bool known = rule && rule->is_string();
    if (known) {
      known = false;
      for (const Rule& r : kRules) known = known || rule->get<std::string>() == r.code;
    }
    if (!path || !path->is_string() || !known || !snippet || !snippet->is_string() ||
        (count && (!count->is_number_integer() || count->get<std::int64_t>() < 1)))
      return "entry " + std::to_string(n) +
             " needs a path, a rule (pitfall-N), a snippet and a count of 1 or more";
    counts_[{path->get<std::string>(), rule->get<std::string>(), snippet->get<std::string>()}] +=
        count ? count->get<std::int64_t>() : 1;
  }
  read_ = counts_;
  return {};
}

std::string Baseline::Write() {
  std::string out = "{\"findings\": [\n";
  bool first = true;
  for (const auto& [key, count] : counts_) {
    const auto& [path, rule, snippet] = key;
    out += first ? "" : ",\n";
    first = false;
    out += "{\"count\": " + std::to_string(count) + ", \"path\": ";
    AppendJsonString(out, path);
    out += ", \"rule\": \"" + rule + "\", \"snippet\": ";
    AppendJsonString(out, snippet);
    out += '}';
  }
  out += first ? "]}\n" : "\n]}\n";
  return written_->Commit(out);
}
