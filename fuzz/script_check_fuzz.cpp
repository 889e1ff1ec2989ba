// Random input for the check of one script as its project says: a settings
// file, a 0 byte, then the script. The script is checked as a file held
// whole, as a file too large to hold (read again on its open, or opened
// again where its source cannot start over), and, when it is no UTF-16, as
// an editor's document: all must report the same findings, marks,
// warnings and counts. The first look for the comments' mark must find the
// rules that reading every line for comments finds.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "ignore_comments.h"
#include "../tests/scan_ignore_comments.h"
#include "project_checks.h"
#include "script_check.h"

namespace {

// Files in memory; with `rewinds` false, an open source cannot start over.
class MemoryFiles : public ScriptFiles {
 public:
  std::map<std::string, std::string> files;
  bool rewinds = true;
  bool IsRegularFile(const std::string& path) override { return files.count(path) > 0; }
  std::unique_ptr<ByteSource> Open(const std::string& path) override {
    const auto it = files.find(path);
    if (it == files.end()) return nullptr;
    if (rewinds) return std::make_unique<MemorySource>(it->second);
    struct Once : MemorySource {
      using MemorySource::MemorySource;
      bool Rewind() override { return false; }
    };
    return std::make_unique<Once>(it->second);
  }
};

// What a check gives, as one text.
struct Record : ReportSink {
  void Clear() override {}
  void AddLine(const std::string& line) override { text += "line " + line + "\n"; }
  void AddFinding(const Finding& f) override {
    text += std::to_string(f.line) + " " + std::to_string(f.rule) + " " + std::string(f.keyword) + " " +
            std::to_string(static_cast<int>(f.accepted)) + " " + std::string(f.snippet) + "\n";
  }
  bool TakesAccepted() const override { return true; }
  std::string text;
};

std::string Checked(const ScriptInput& input, const ScriptPlan& plan, MemoryFiles& files,
                    std::size_t holdUpTo = kHeldScript) {
  Record record;
  const ScriptResult result = CheckOneScriptHolding(input, plan, record, files, holdUpTo);
  std::string text = record.text;
  text += "outcome " + std::to_string(static_cast<int>(result.outcome)) + " skipped " +
          std::to_string(static_cast<int>(result.skipped)) + " reported " + std::to_string(result.reported) + "\n";
  for (const CommentWarning& w : result.warnings) text += std::to_string(w.line) + ": " + w.text + "\n";
  return text + result.message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = bytes.find('\0');
  MemoryFiles files;
  const std::string script = cut == std::string::npos ? bytes : bytes.substr(cut + 1);
  if (cut != std::string::npos) files.files["/p/ahk-pitfalls.toml"] = bytes.substr(0, cut);
  files.files["/p/s.ahk"] = script;
  // The first look at the script's head finds what reading every line
  // finds: the rules of the whole script's comments, and any comment; so
  // does the look at a held start and the rest.
  {
    MemorySource source(script);
    ScriptReader reader(source);
    const IgnoreComments read = ScanIgnoreComments(reader);
    const CommentMarks marks = FindCommentMarks(script);
    if (marks.fileRules != read.fileRules) std::abort();
    if (!marks.any && (!read.comments.empty() || !read.warnings.empty())) std::abort();
    for (const std::size_t hold : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
      const std::string_view held = std::string_view(script).substr(0, hold);
      MemorySource rest(std::string_view(script).substr(held.size()));
      if (FindCommentMarks(held, &rest).fileRules != read.fileRules) std::abort();
    }
  }
  for (const bool walked : {false, true}) {
    ProjectChecks::Setup setup;
    setup.reportUnusedIgnores = walked;
    ProjectChecks project(setup, files);
    const ScriptPlan plan = project.PlanFor("/p/s.ahk", walked ? ProjectChecks::Origin::Walked : ProjectChecks::Origin::Named);
    const std::string held = Checked({"/p/s.ahk"}, plan, files);
    for (const std::size_t hold : {1, 7, 64}) {
      for (const bool rewinds : {true, false}) {
        files.rewinds = rewinds;
        if (Checked({"/p/s.ahk"}, plan, files, hold) != held) std::abort();
      }
    }
    files.rewinds = true;
    const bool utf16 = script.size() >= 2 && ((script[0] == '\xFF' && script[1] == '\xFE') ||
                                              (script[0] == '\xFE' && script[1] == '\xFF'));
    const std::string_view text = script;
    if (!utf16 && Checked({"/p/s.ahk", text}, plan, files) != held) std::abort();
  }
  return 0;
}
