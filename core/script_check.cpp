#include "script_check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "check_script.h"
#include "line_marks.h"
#include "text_source.h"
#include "v2_declaration.h"

namespace {

// The text held of one script. The memory is the thread's own and kept for
// its next script: allocating it anew for every script of a walk costs
// more than checking them. It starts small, as most scripts are.
class HeldText {
 public:
  // Reads `text` until its end or `limit` bytes; true at its end.
  bool ReadFrom(ByteSource& text, std::size_t limit) {
    std::vector<char>& bytes = Storage();
    for (;;) {
      if (size_ >= limit) return false;
      if (size_ == bytes.size()) bytes.resize(bytes.empty() ? 1 << 16 : 2 * bytes.size());
      const std::size_t n = text.Read(bytes.data() + size_, std::min(bytes.size(), limit) - size_);
      if (n == 0) return true;
      size_ += n;
    }
  }
  std::string_view bytes() const { return {Storage().data(), size_}; }

 private:
  static std::vector<char>& Storage() {
    thread_local std::vector<char> storage;
    return storage;
  }
  std::size_t size_ = 0;
};

// What the whole lines of a script's held head tell of a v2 declaration.
HeadScan::Verdict HeldHeadVerdict(std::string_view held) {
  std::size_t whole = held.size();
  while (whole > 0 && held[whole - 1] != '\n' && held[whole - 1] != '\r') --whole;
  MemorySource source(held.substr(0, whole));
  ScriptReader reader(source);
  return ScanHead(reader);
}

}  // namespace

void AddSummary(ReportSink& report, std::int64_t count) {
  if (count == 0) {
    report.AddLine("Well Done! No Errors Found.");
  } else {
    report.AddLine("");
    report.AddLine("Found " + std::to_string(count) + " error(s)");
  }
}

std::unique_ptr<ByteSource> OpenScript(const std::string& path, ScriptFiles& files, std::string& message,
                                       std::string* reason, bool listedRegular) {
  if (path.empty()) {
    message = "File name is empty";
    return nullptr;
  }
  // Nothing but a regular file is read: a FIFO or a device could block the
  // check or never end, and opening one may be felt by another program.
  const auto notRegular = [&] {
    message = "File " + path + " does not exist";
    if (reason)
      if (const std::string what = files.WhatStandsAt(path); !what.empty()) *reason = "it is " + what;
    return nullptr;
  };
  if (!listedRegular && !files.IsRegularFile(path)) return notRegular();
  errno = 0;
  std::unique_ptr<ByteSource> file = files.Open(path);
  if (!file) {
    const int openError = errno;
    // Gone, or something else, since the walk listed it.
    if (listedRegular && !files.IsRegularFile(path)) return notRegular();
    message = "Could not open the file " + path;
    if (reason && openError != 0) *reason = std::string("cannot open it: ") + std::strerror(openError);
  }
  return file;
}

bool IsPlainlyNotText(std::string_view text) {
  return text.substr(0, kNotTextLook).find('\0') != std::string_view::npos;
}

std::string ReadFailure(const std::string& path, const std::exception& error) {
  return "Could not read the file " + path + ": " + error.what();
}

ScriptResult CheckOneScript(const ScriptInput& input, const ScriptPlan& plan, ReportSink& report,
                            ScriptFiles& files) {
  return CheckOneScriptHolding(input, plan, report, files, kHeldScript);
}

ScriptResult CheckOneScriptHolding(const ScriptInput& input, const ScriptPlan& plan, ReportSink& report,
                                   ScriptFiles& files, std::size_t holdUpTo) {
  ScriptResult result;
  const std::string& path = input.path;
  if (plan.excluded) {
    result.skipped = ScriptResult::Skipped::Excluded;
    return result;
  }
  const auto fail = [&](CheckOutcome outcome, std::string message) {
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
  };
  if (plan.includedByV2 && plan.skipIfV2 && !plan.options.includeV2) {
    result.skipped = ScriptResult::Skipped::IncludedByV2;
    return result;
  }
  std::unique_ptr<ByteSource> file;
  if (!input.text) {
    std::string message;
    file = OpenScript(path, files, message, &result.reason, plan.listedRegular);
    if (!file) return fail(CheckOutcome::Message, std::move(message));
  }

  try {
    const bool skipV2 = plan.skipIfV2 && !plan.options.includeV2;
    std::optional<TextSource> text;  // the file, UTF-16 decoded
    if (file) text.emplace(*file);
    // Starts the file again from its first byte, on the same open where
    // it can; false when it cannot be opened again.
    const auto restart = [&] {
      text.reset();
      if (!file->Rewind()) {
        file = files.Open(path);
        if (!file) return false;
      }
      text.emplace(*file);
      return true;
    };

    HeldText heldText;
    std::string_view held;
    bool whole = true;
    if (input.text) {
      held = *input.text;
    } else if (plan.honourIgnores || skipV2 || plan.skipIfNotText) {
      // Standard input cannot be read twice: it is held whole.
      // At least what the look for a file that is no text reads.
      const std::size_t hold = plan.skipIfNotText ? std::max(holdUpTo, kNotTextLook) : holdUpTo;
      whole = heldText.ReadFrom(*text, path == "-" && plan.honourIgnores ? std::string::npos : hold);
      held = heldText.bytes();
    } else {
      whole = false;  // nothing to look at first: checked as it is read
    }

    if (plan.skipIfNotText && IsPlainlyNotText(held)) {
      result.skipped = ScriptResult::Skipped::NotText;
      result.reason = "it is not text (a NUL byte in its first 8000 bytes)";
      return result;
    }
    bool again = false;  // what was held has been read past and must be read again
    if (skipV2) {
      HeadScan::Verdict verdict = whole ? (DeclaresV2(held) ? HeadScan::Verdict::DeclaresV2 : HeadScan::Verdict::NoDeclaration)
                                        : HeldHeadVerdict(held);
      if (verdict == HeadScan::Verdict::Undecided) {  // a head longer than what is held
        PrefixedSource all(held, *text);
        ScriptReader reader(all);
        verdict = ScanHead(reader);
        again = true;
      }
      if (verdict == HeadScan::Verdict::DeclaresV2) {
        result.skipped = ScriptResult::Skipped::DeclaresV2;
        return result;
      }
    }
    // The ignore-file comments stand in the head, which what is held
    // takes in all but the rarest script: the check then reads on from
    // there, once.
    CommentMarks marks;
    if (plan.honourIgnores) {
      if (whole) {
        marks = FindCommentMarks(held, nullptr, !LineMarksPay());
      } else if (!again) {
        marks = FindCommentMarks(held, &*text);
        again = marks.readRest;
      } else {
        if (!restart()) return fail(CheckOutcome::Message, "Could not open the file " + path);
        marks = FindCommentMarks({}, &*text);
      }
    }
    if (again && !restart()) return fail(CheckOutcome::Message, "Could not open the file " + path);

    MemorySource memory(held);
    PrefixedSource heldThenRest(held, text ? static_cast<ByteSource&>(*text) : memory);
    ByteSource& source = whole ? static_cast<ByteSource&>(memory)
                         : again ? static_cast<ByteSource&>(*text)
                                 : static_cast<ByteSource&>(heldThenRest);
    ScriptReader reader(source, kScriptBufferSize);
    if (!plan.honourIgnores && !plan.baseline) {
      result.reported = CheckScript(reader, report, plan.options.tabWidth, plan.options.rules);
    } else {
      IgnoringSink ignoring(report, marks, plan.baseline, path);
      ignoring.wantsCommentLines = marks.any;
      if (plan.reportUnusedIgnores && HasRule(plan.options.rules, kUnusedIgnore)) ignoring.TrackUse();
      CheckScript(reader, ignoring, plan.options.tabWidth, plan.options.rules);
      ignoring.ReportUnusedComments();
      result.reported = ignoring.reported;
      for (auto& [line, warning] : ignoring.comments.warnings) result.warnings.push_back({line, std::move(warning)});
    }
  } catch (const std::exception& e) {
    file.reset();
    return fail(CheckOutcome::ReadError, ReadFailure(path, e));
  }
  result.outcome = result.reported == 0 ? CheckOutcome::Clean : CheckOutcome::Findings;
  return result;
}
