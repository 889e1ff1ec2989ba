#include "fix_scripts.h"

#include "platform.h"
#include "script_fixes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

std::string Counted(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

namespace {

// A diff, or a script fixed from standard input, byte for byte: the bytes
// are the script's, and patch and the editor take them as they are.
class RawOutput : public Output {
 public:
  using Output::Output;
  void AddLine(const std::string& text) override { std::fwrite(text.data(), 1, text.size(), out_); }
};

}  // namespace

FixTotals FixScripts(const std::vector<ScriptToCheck>& scripts, bool unsafe, bool diff, int jobs,
                     ScriptFiles& files, CheckMessages& messages, std::FILE* out, const std::string& stdinPath) {
  FixTotals totals;
  std::mutex totalsLock;
  const std::string workingDirectory = CurrentDirectory();
  // Scripts are fixed side by side as a check goes, and what each gives is
  // written in their order: the scheduler holds what comes early, within
  // its bound, whatever the tree's size.
  RawOutput output(out);
  const FindScripts find = [&](const std::function<void(ScriptToCheck)>& add) {
    for (const ScriptToCheck& script : scripts) add(script);
  };
  // A script fixed alone has the cores that jobs beyond one would take:
  // a large one is fixed, and its diff made, in pieces on them.
  const int threads = scripts.size() == 1 ? jobs : 1;
  const CheckOne fixOne = [&](const ScriptToCheck& script, ScriptSink& sink) {
    const ScriptFixes fixes = FixScript({script.path}, script.plan, unsafe, files, threads);
    const auto failed = [&] {
      std::lock_guard<std::mutex> lock(totalsLock);
      totals.failed = true;
      return CheckOutcome::Message;
    };
    if (!fixes.message.empty()) {
      // After --fix the check tells of a script it cannot read itself.
      if (!diff && script.path != stdinPath && !files.IsRegularFile(script.path)) return CheckOutcome::Message;
      sink.ShowMessage(fixes.message);
      return failed();
    }
    if (!fixes.note.empty()) sink.ShowMessage(fixes.note);
    std::int64_t left = 0;
    if (script.path == stdinPath && !diff) {
      // Standard input is fixed alone, in this thread (one job): what is
      // written is out at once.
      sink.AddLine(fixes.after.bytes);
      // The fixed script is only what reaches standard output.
      if (std::fflush(out) != 0 || std::ferror(out)) {
        sink.ShowMessage(std::string("ahk-pitfalls-cli: cannot write the fixed script to standard output: ") +
                         std::strerror(errno));
        return failed();
      }
      // Standard input is read once: what is left is counted on the text.
      class Ignore : public ReportSink {
       public:
        void Clear() override {}
        void AddLine(const std::string&) override {}
      } ignore;
      const std::string_view text = fixes.after.Text();
      left = CheckOneScript({script.path, text}, script.plan, ignore).reported;
    } else if (fixes.Changed()) {
      if (diff) {
        sink.AddLine(
            UnifiedDiff(PatchPath(script.path, workingDirectory), fixes.before.Text(), fixes.after.Text(), threads));
      } else if (const std::string error = WriteFixedScript(script.path, fixes, files); !error.empty()) {
        sink.ShowMessage(error);
        return failed();
      } else {
        // Each script changed is named, as a diff names it.
        sink.ShowMessage("ahk-pitfalls-cli: fixed " + script.path + " (" +
                         Counted(static_cast<std::int64_t>(fixes.applied.size()), "finding", "findings") + ")");
      }
    }
    std::lock_guard<std::mutex> lock(totalsLock);
    totals.left += left;
    if (!fixes.Changed()) return CheckOutcome::Clean;
    ++totals.scripts;
    for (const Fix& fix : fixes.applied) {
      ++totals.fixes;
      ++totals.byRule[fix.rule];
    }
    return CheckOutcome::Findings;
  };
  const bool fromStdin = std::any_of(scripts.begin(), scripts.end(),
                                     [&](const ScriptToCheck& script) { return script.path == stdinPath; });
  CheckAll(find, [] { return true; }, fromStdin ? 1 : jobs, output, messages, fixOne);
  std::fflush(out);
  return totals;
}

std::string FixSummary(const FixTotals& totals, bool diff) {
  std::string text = std::string(diff ? "would fix " : "fixed ") +
                     Counted(totals.fixes, "finding", "findings") + " in " +
                     Counted(totals.scripts, "script", "scripts");
  std::string rules;
  for (int rule = 1; rule <= kRuleTableSize; ++rule)
    if (totals.byRule[rule] > 0)
      rules += (rules.empty() ? "" : ", ") + std::string(RuleOf(rule).code) + ": " + std::to_string(totals.byRule[rule]);
  return rules.empty() ? text : text + " (" + rules + ")";
}
