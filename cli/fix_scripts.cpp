#include "fix_scripts.h"

#include "platform.h"
#include "script_fixes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <thread>

namespace {

std::string Counted(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

FixTotals FixScripts(const std::vector<ScriptToCheck>& scripts, bool unsafe, bool diff, int jobs,
                     ScriptFiles& files, CheckMessages& messages, std::FILE* out, const std::string& stdinPath) {
  FixTotals totals;
  const std::string workingDirectory = CurrentDirectory();
  // Scripts are fixed side by side a batch at a time, then written in
  // their order: a batch holds little, whatever the tree's size. Four a
  // thread, so that a thread with short scripts takes more while a long
  // one is fixed, and the batch still ends soon after its slowest.
  constexpr std::size_t kScriptsPerThread = 4;
  const std::size_t batch = static_cast<std::size_t>(std::max(jobs, 1)) * kScriptsPerThread;
  std::vector<ScriptFixes> fixed;
  for (std::size_t first = 0; first < scripts.size(); first += batch) {
    const std::size_t count = std::min(batch, scripts.size() - first);
    fixed.assign(count, {});
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
      for (std::size_t k; (k = next++) < count;) {
        const ScriptToCheck& script = scripts[first + k];
        fixed[k] = FixScript({script.path}, script.plan, unsafe, files);
      }
    };
    std::vector<std::thread> threads;
    // Standard input is read here, in this thread, as it is one script alone.
    const int helpers = std::min<int>(std::max(jobs, 1), static_cast<int>(count)) - 1;
    for (int t = 0; t < helpers; ++t) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();

    for (std::size_t k = 0; k < count; ++k) {
      const ScriptToCheck& script = scripts[first + k];
      const ScriptFixes& fixes = fixed[k];
      if (!fixes.message.empty()) {
        // After --fix the check tells of a script it cannot read itself.
        if (!diff && script.path != stdinPath && !files.IsRegularFile(script.path)) continue;
        messages.ShowMessage(fixes.message);
        totals.failed = true;
        continue;
      }
      if (!fixes.note.empty()) messages.ShowMessage(fixes.note);
      if (script.path == stdinPath && !diff) {
        std::fwrite(fixes.after.data(), 1, fixes.after.size(), out);
        // The fixed script is only what reaches standard output.
        if (std::fflush(out) != 0 || std::ferror(out)) {
          messages.ShowMessage(std::string("ahk-pitfalls-cli: cannot write the fixed script to standard output: ") +
                               std::strerror(errno));
          totals.failed = true;
          continue;
        }
        // Standard input is read once: what is left is counted on the text.
        class Ignore : public ReportSink {
         public:
          void Clear() override {}
          void AddLine(const std::string&) override {}
        } ignore;
        const std::string_view text = fixes.TextAfter();
        totals.left += CheckOneScript({script.path, text}, script.plan, ignore).reported;
      } else if (fixes.Changed()) {
        if (diff) {
          const std::string text =
              UnifiedDiff(PatchPath(script.path, workingDirectory), fixes.TextBefore(), fixes.TextAfter());
          std::fwrite(text.data(), 1, text.size(), out);
        } else if (const std::string error = WriteFixedScript(script.path, fixes, files); !error.empty()) {
          messages.ShowMessage(error);
          totals.failed = true;
          continue;
        } else {
          // Each script changed is named, as a diff names it.
          messages.ShowMessage("ahk-pitfalls-cli: fixed " + script.path + " (" +
                               Counted(static_cast<std::int64_t>(fixes.applied.size()), "finding", "findings") + ")");
        }
      }
      if (!fixes.Changed()) continue;
      ++totals.scripts;
      for (const Fix& fix : fixes.applied) {
        ++totals.fixes;
        ++totals.byRule[fix.rule];
      }
    }
  }
  std::fflush(out);
  return totals;
}

std::string FixSummary(const FixTotals& totals, bool diff) {
  std::string text = std::string(diff ? "would fix " : "fixed ") +
                     Counted(totals.fixes, "finding", "findings") + " in " +
                     Counted(totals.scripts, "script", "scripts");
  std::string rules;
  for (int rule = 1; rule <= kRuleCount; ++rule)
    if (totals.byRule[rule] > 0)
      rules += (rules.empty() ? "" : ", ") + std::string(RuleOf(rule).code) + ": " + std::to_string(totals.byRule[rule]);
  return rules.empty() ? text : text + " (" + rules + ")";
}
