#include "script_fixes.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <future>
#include <memory>
#include <optional>

#include "path_below.h"
#include "pieces.h"
#include "platform.h"
#include "simd.h"
#include "text_source.h"
#include "utf16.h"
#include "v2_declaration.h"

namespace {

// What one check of every rule gives: all the findings, which tell whether
// a fix brings a new one, and those the check reports (their rule on, no
// comment or baseline accepting them), which are the ones to mend.
class ReportedFindings : public ReportSink {
 public:
  explicit ReportedFindings(RuleSet reportedRules) : reportedRules_(reportedRules) {}
  void Clear() override { all.clear(), reported.clear(); }
  void AddLine(const std::string&) override {}
  bool TakesAccepted() const override { return true; }
  void AddFinding(const Finding& finding) override {
    if (!IsRuleNumber(finding.rule)) return;
    all.push_back({finding.line, finding.rule});
    if (finding.accepted == Finding::Accepted::No && HasRule(reportedRules_, finding.rule))
      reported.push_back({finding.line, finding.rule});
  }
  std::vector<FindingAt> all, reported;

 private:
  RuleSet reportedRules_;
};

enum class Utf16 { No, Le, Be };

Utf16 Utf16Of(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xff' && bytes[1] == '\xfe') return Utf16::Le;
  if (bytes.size() >= 2 && bytes[0] == '\xfe' && bytes[1] == '\xff') return Utf16::Be;
  return Utf16::No;
}

// The text as the rules read it: UTF-16 as its UTF-8, the rest as it is.
std::string Decoded(std::string_view bytes) {
  MemorySource raw(bytes);
  TextSource text(raw);
  return ReadAll(text);
}

std::string Encoded(std::string_view text, Utf16 form) {
  if (form == Utf16::No) return std::string(text);
  const std::u16string units = Utf8ToUtf16(text);
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (const char16_t unit : units) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    bytes += form == Utf16::Le ? low : high;
    bytes += form == Utf16::Le ? high : low;
  }
  return bytes;
}

}  // namespace

namespace {

// Of the fixes of `every` finding, in its order, those of the findings
// `reported`; none when the two are not both in the report's order (by
// line, then rule), or a reported one is not among every one.
std::optional<std::vector<Fix>> FixesOfReported(std::vector<Fix> fixes, const std::vector<FindingAt>& every,
                                                const std::vector<FindingAt>& reported) {
  const auto before = [](const FindingAt& a, const FindingAt& b) {
    return a.line < b.line || (a.line == b.line && a.rule < b.rule);
  };
  if (!std::is_sorted(every.begin(), every.end(), before) ||
      !std::is_sorted(reported.begin(), reported.end(), before) ||
      !std::includes(every.begin(), every.end(), reported.begin(), reported.end(), before))
    return std::nullopt;
  if (every.size() == reported.size()) return fixes;
  std::size_t r = 0;
  std::erase_if(fixes, [&](const Fix& fix) {
    const FindingAt key{fix.line, fix.rule};
    while (r < reported.size() && before(reported[r], key)) ++r;
    return r == reported.size() || before(key, reported[r]);
  });
  return fixes;
}

// The fixes of `text`, in passes: the fixes taken, and the text they make
// in `after` (left empty when none was taken).
std::vector<Fix> FixInPasses(std::string_view text, const std::string& path, const ScriptPlan& plan, bool unsafe,
                             std::string& after, int threads = 1) {
  std::vector<Fix> applied;
  std::string_view current = text;
  // Every rule is checked, so that the same check tells whether a fix
  // brings a new finding; the disabled ones are not mended.
  ScriptPlan everyRule = plan;
  everyRule.options.rules = kAllRules | (plan.options.rules & ~kAllRules);
  // A fix left out because it met another is taken in the next pass.
  for (int pass = 0; pass < 8; ++pass) {
    ReportedFindings found(plan.options.rules);
    // The script's report comes after; this check uses up none of what the
    // baseline accepts.
    const std::shared_ptr<AcceptedFindings> baseline = plan.baseline ? plan.baseline->ForAnotherCheck() : nullptr;
    everyRule.baseline = baseline.get();
    // A finding's fixes depend on nothing but the script: as the text is
    // checked, on the threads the check leaves, its model is read and the
    // fixes of every finding the rules make are found, of which those of
    // the findings the check reports are kept.
    const bool alongside = threads > 1;
    const std::int32_t tabWidth = plan.options.tabWidth;
    std::vector<HeldLine> lines;
    struct Early {
      std::vector<FindingAt> every;
      std::vector<Fix> fixes;
    };
    std::future<Early> early;
    if (alongside)
      early = std::async(std::launch::async, [current, threads, tabWidth, &lines] {
        const int checking = (threads - 1) / 2;
        std::future<std::vector<FindingAt>> every = std::async(
            std::launch::async, [current, tabWidth, checking] { return FindingsIn(current, tabWidth, checking); });
        ScriptModel model = ReadScriptModel(current, threads - 1 - checking);
        Early out{every.get(), {}};
        // The fixes are taken, never offered: they need no titles.
        out.fixes = FixesFor(current, std::move(model), out.every, tabWidth, &lines, false, threads - 1);
        return out;
      });
    const ScriptResult result = CheckOneScript({path, current}, everyRule, found);
    if (result.skipped != ScriptResult::Skipped::No || found.reported.empty()) break;
    std::optional<std::vector<Fix>> kept;
    if (alongside) {
      Early got = early.get();
      kept = FixesOfReported(std::move(got.fixes), got.every, found.reported);
    }
    std::vector<Fix> fixes = kept ? std::move(*kept) : FixesFor(current, found.reported, tabWidth, &lines, false);
    if (!unsafe) std::erase_if(fixes, [](const Fix& fix) { return !fix.safe; });
    if (fixes.empty()) break;
    FixedText fixed = ApplyFixes(current, std::move(fixes), plan.options.tabWidth, &found.all, &lines, threads);
    if (fixed.applied.empty()) break;
    if (applied.empty()) applied = std::move(fixed.applied);
    else for (Fix& fix : fixed.applied) applied.push_back(std::move(fix));
    after = std::move(fixed.text);
    current = after;
    if (!fixed.clashed) break;
  }
  return applied;
}

// Whether the check of the script at `path` reports a finding, as its
// report would: the baseline is left whole for it.
bool ReportsAny(const std::string& path, ScriptPlan plan, ScriptFiles& files) {
  class AnyReported : public ReportSink {
   public:
    void Clear() override {}
    void AddLine(const std::string&) override {}
    void AddFinding(const Finding& finding) override {
      any = any || IsRuleNumber(finding.rule);
      enough = any;  // one is reason enough to read the script whole
    }
    bool any = false;
  } sink;
  const std::shared_ptr<AcceptedFindings> baseline = plan.baseline ? plan.baseline->ForAnotherCheck() : nullptr;
  plan.baseline = baseline.get();
  const ScriptResult result = CheckOneScript({path}, plan, sink, files);
  return sink.any || !result.message.empty();
}

// What is told of a script that declares v2, which is never fixed (the
// fixes are v1's: in v2, "if x = abc" compares with a variable abc).
std::string LeftAlone(const std::string& path, const ScriptPlan& plan) {
  // A walk that leaves v2 scripts alone says so already.
  if (plan.excluded || (plan.skipIfV2 && !plan.options.includeV2)) return {};
  return path + ": not fixed: it declares AutoHotkey v2, and the fixes are for v1";
}

}  // namespace

ScriptFixes FixScriptText(std::string_view text, const std::string& path, const ScriptPlan& plan, bool unsafe) {
  ScriptFixes out;
  out.before.bytes = text;
  if (plan.includedByV2 && plan.skipIfV2 && !plan.options.includeV2) {
    out.after = out.before;
    return out;
  }
  if (DeclaresV2(text)) {
    out.note = LeftAlone(path, plan);
    out.after = out.before;
    return out;
  }
  out.applied = FixInPasses(text, path, plan, unsafe, out.after.bytes);
  if (out.applied.empty()) out.after = out.before;
  return out;
}

ScriptFixes FixScript(const ScriptInput& input, const ScriptPlan& plan, bool unsafe, ScriptFiles& files,
                      int threads) {
  if (input.text) return FixScriptText(*input.text, input.path, plan, unsafe);
  ScriptFixes out;
  // Code that a v2 script includes is v2's; the walk says it left it alone.
  if (plan.excluded || (plan.includedByV2 && plan.skipIfV2 && !plan.options.includeV2)) return out;
  // Opened and read as the check opens and reads it, with its messages.
  const std::unique_ptr<ByteSource> file = OpenScript(input.path, files, out.message, nullptr, plan.listedRegular);
  if (!file) return out;
  // A script larger than a check holds is read whole only when its check,
  // which holds little, reports something to mend: a file of NUL bytes or
  // a large log named .ahk is no reason to take its size in memory.
  if (file->SizeHint() > kHeldScript && !ReportsAny(input.path, plan, files)) return out;
  try {
    out.before.bytes = ReadAll(*file);
  } catch (const std::exception& error) {
    out.message = ReadFailure(input.path, error);
    return out;
  }
  const Utf16 form = Utf16Of(out.before.bytes);
  bool comesBack = true;
  if (form != Utf16::No) {
    out.before.decoded = Decoded(out.before.bytes);
    comesBack = Encoded(*out.before.decoded, form) == out.before.bytes;
  }
  const std::string_view text = out.before.Text();
  if (DeclaresV2(text)) {
    out.note = LeftAlone(input.path, plan);
  } else {
    std::string fixed;
    out.applied = FixInPasses(text, input.path, plan, unsafe, fixed, threads);
    // With nothing to mend, a script its rewrite would not give back is
    // no failure.
    if (!comesBack && out.Changed()) {
      out.applied.clear();
      out.message =
          input.path + ": not fixed: its UTF-16 holds units that make no character, which a rewrite would lose";
    }
    if (out.Changed() && form != Utf16::No) {
      out.after.bytes = Encoded(fixed, form);
      out.after.decoded = std::move(fixed);
    } else if (out.Changed()) {
      out.after.bytes = std::move(fixed);
    }
  }
  if (!out.Changed()) out.after = out.before;
  return out;
}

std::string WriteFixedScript(const std::string& path, const ScriptFixes& fixes, ScriptFiles& files) {
  if (!fixes.Changed()) return {};
  // Another program may write the script since it was read: its new
  // content is not ours to replace, which Replace sees at the last moment.
  if (const std::string error = files.Replace(path, fixes.after.bytes, fixes.before.bytes); !error.empty()) {
    const bool refused = error == ScriptFiles::kChangedMeanwhile || error.starts_with("it can no longer");
    return path + ": not fixed: " + (refused ? "" : "cannot write it: ") + error;
  }
  return {};
}

namespace {

// Bytes of a text whose line ends a thread of its own finds: about a
// millisecond's work.
constexpr std::size_t kDiffBytesAPiece = std::size_t{4} << 20;

// The lines of a text with their line ends, as diff and patch take them:
// ended by LF alone, a CR before it or on its own being part of the line;
// held as where each starts, which takes half the room of the views.
class DiffLines {
 public:
  // On up to `threads` threads, each taking kDiffBytesAPiece bytes or more:
  // each counts the lines that start in its bytes, then puts their starts
  // in their place.
  explicit DiffLines(std::string_view text, int threads = 1) : text_(text) {
    const std::size_t pieces = PieceCount(text.size(), kDiffBytesAPiece, threads);
    if (pieces == 1) {
      starts_.reserve(text.size() / kBytesPerHeldLine + 2);
      if (!text.empty()) starts_.push_back(0);
      EachStart(0, text.size(), [this](std::size_t start) { starts_.push_back(start); });
      starts_.push_back(text.size());
      return;
    }
    // Pieces of whole blocks of 64 bytes.
    std::vector<std::size_t> from(pieces + 1), at(pieces + 1);
    for (std::size_t k = 0; k < pieces; ++k) from[k] = text.size() * k / pieces & ~std::size_t{63};
    from[pieces] = text.size();
    InPieces(pieces, [&](std::size_t k) {
      std::size_t count = 0;
      EachStart(from[k], from[k + 1], [&count](std::size_t) { ++count; });
      at[k + 1] = count;
    });
    at[0] = 1;  // the first line's start
    for (std::size_t k = 0; k < pieces; ++k) at[k + 1] += at[k];
    starts_.resize(at[pieces] + 1);
    starts_[0] = 0;
    starts_[at[pieces]] = text.size();
    InPieces(pieces, [&](std::size_t k) {
      std::size_t* to = starts_.data() + at[k];
      EachStart(from[k], from[k + 1], [&to](std::size_t start) { *to++ = start; });
    });
  }
  std::size_t size() const { return starts_.size() - 1; }
  std::string_view operator[](std::size_t k) const {
    return std::string_view(text_.data() + starts_[k], starts_[k + 1] - starts_[k]);
  }
  // The bytes of lines [from, to).
  std::size_t Bytes(std::size_t from, std::size_t to) const { return starts_[to] - starts_[from]; }

 private:
  // Each line start after an LF in [from, to), `from` a multiple of 64:
  // the LFs 64 bytes at a time, as bits, since most lines are short.
  template <typename Each>
  void EachStart(std::size_t from, std::size_t to, Each&& each) const {
    constexpr std::size_t kBlock = 64;
    for (std::size_t base = from; base < to; base += kBlock) {
      char room[kBlock];
      for (std::uint64_t lfs = BytesEqual64(BlockAt(text_, base, room), '\n'); lfs; lfs &= lfs - 1) {
        const std::size_t start = base + static_cast<std::size_t>(std::countr_zero(lfs)) + 1;
        if (start < text_.size()) each(start);
      }
    }
  }

  std::string_view text_;
  std::vector<std::size_t> starts_;
};

// A file's name in a diff's header as git writes it, so that git apply and
// patch take it: in C-style quotes with escapes when it holds a quote, a
// backslash, a control or a non-ASCII byte; else as it is, with a tab
// after it when it holds a space, where patch's name ends.
std::string HeaderName(const char* side, std::string_view path) {
  const std::string name = side + std::string(path);
  const bool quoted = std::any_of(name.begin(), name.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return c == '"' || c == '\\' || b < 0x20 || b >= 0x7F;
  });
  if (!quoted) return name.find(' ') == std::string::npos ? name : name + "\t";
  std::string out = "\"";
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    static constexpr std::string_view kNamed = "\a\b\t\n\v\f\r", kLetters = "abtnvfr";
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (const std::size_t named = kNamed.find(c); named != std::string_view::npos) {
      out += '\\';
      out += kLetters[named];
    } else if (b < 0x20 || b >= 0x7F) {
      out += '\\';
      out += static_cast<char>('0' + (b >> 6));
      out += static_cast<char>('0' + ((b >> 3) & 7));
      out += static_cast<char>('0' + (b & 7));
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// What follows a last line without a line end, as diff writes it.
constexpr std::string_view kNoNewline = "\n\\ No newline at end of file\n";

// A change of a diff: a line of the text before taken out, or one of the
// text after put in.
struct Change {
  char mark;  // '-' for a line of a taken out, '+' for one of b put in
  std::size_t ai, bi;
};

// A hunk of a diff: a run of a's lines and one of b's.
struct Hunk {
  std::size_t first, last;     // its changes
  std::size_t startA, startB;  // its first lines
  std::size_t countA, countB;  // its lines in a and in b
};

// Hunks written by one thread: some milliseconds' work.
constexpr std::size_t kHunksAPiece = 4096;

// The line of a after a change.
std::size_t NextA(const Change& c) { return c.mark == '-' ? c.ai + 1 : c.ai; }

// The changes that make b of a, found greedily from the lines (i, j) on,
// until i reaches `stop` or both reach their ends: fixes keep the lines
// they do not change in order, so a common line is found close ahead. Only
// the changes are kept: the lines between them are common, the same count
// in both. (i, j) is left where the match stops.
void MatchLines(const DiffLines& a, const DiffLines& b, std::size_t aEnd, std::size_t bEnd, std::size_t stop,
                std::size_t& i, std::size_t& j, std::vector<Change>& changes) {
  while ((i < aEnd || j < bEnd) && i < stop) {
    if (i < aEnd && j < bEnd && a[i] == b[j]) {
      ++i, ++j;
      continue;
    }
    // The nearest next match: a line of a that b has a little ahead. As a
    // fix changes lines in place, d lines replaced cost d, and win over
    // lines taken out and put in that cost as much.
    // A fix moves a line by a few at most (an outdent, a brace); 64 lines
    // ahead is far more, and bounds the look to a fixed cost per line.
    // The pairs (di, dj) are tried in the order of their cost, 2 di where
    // di = dj, else 2 (di + dj) + 1, and of di among equal costs: the first
    // that matches is the cheapest, and most often the first tried.
    constexpr std::size_t kLookAhead = 64;
    const std::size_t dis = std::min(kLookAhead, aEnd - i), djs = std::min(kLookAhead, bEnd - j);
    std::size_t bestI = aEnd, bestJ = bEnd;
    for (std::size_t cost = 1; cost < 4 * kLookAhead && bestI == aEnd; ++cost) {
      if (cost % 2 == 0) {
        const std::size_t d = cost / 2;
        if (d < dis && d < djs && a[i + d] == b[j + d]) bestI = i + d, bestJ = j + d;
        continue;
      }
      const std::size_t sum = cost / 2;
      for (std::size_t di = sum >= djs ? sum - djs + 1 : 0; di <= sum && di < dis; ++di) {
        const std::size_t dj = sum - di;
        if (di != dj && a[i + di] == b[j + dj]) {
          bestI = i + di, bestJ = j + dj;
          break;
        }
      }
    }
    while (i < bestI) changes.push_back({'-', i++, j});
    while (j < bestJ) changes.push_back({'+', i, j++});
  }
}

// A hunk as diff writes it, given to `put` piece by piece.
template <typename Put>
void WriteHunk(const Hunk& h, const std::vector<Change>& changes, const DiffLines& a, const DiffLines& b, Put&& put) {
  const auto line = [&put](char mark, std::string_view text) {
    put(std::string_view(&mark, 1));
    put(text);
    if (text.empty() || text.back() != '\n') put(kNoNewline);
  };
  // "-start,count": the count left out when it is 1, the start the line
  // before the run when the run is empty.
  const auto range = [&put](std::size_t start, std::size_t count) {
    char digits[48];
    char* end = std::to_chars(digits, digits + 20, count == 0 ? start : start + 1).ptr;
    if (count != 1) {
      *end++ = ',';
      end = std::to_chars(end, end + 20, count).ptr;
    }
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  };
  put("@@ -");
  range(h.startA, h.countA);
  put(" +");
  range(h.startB, h.countB);
  put(" @@\n");
  const Change& first = changes[h.first];
  for (std::size_t n = h.startA; n < first.ai; ++n) line(' ', a[n]);
  for (std::size_t m = h.first; m <= h.last; ++m) {
    const Change& c = changes[m];
    // The common lines since the change before.
    if (m > h.first)
      for (std::size_t n = NextA(changes[m - 1]); n < c.ai; ++n) line(' ', a[n]);
    if (c.mark == '-') line('-', a[c.ai]);
    else line('+', b[c.bi]);
  }
  // Context after, to the hunk's last line of a.
  for (std::size_t n = NextA(changes[h.last]); n < h.startA + h.countA; ++n) line(' ', a[n]);
}

}  // namespace

std::string PatchPath(const std::string& path, const std::string& workingDirectory) {
  if (path == "-") return path;
  const std::string full = FullPath(path, &workingDirectory);
  if (full.empty()) return path;
  if (std::string below = PathBelow(full, workingDirectory); !below.empty()) return below;
  // Elsewhere, from the root on: patch -p1 takes it from there.
  std::string names = full;
  for (char& c : names)
    if (IsPathSeparator(c)) c = '/';
  const std::size_t first = names.find_first_not_of('/');
  return first == std::string::npos ? names : names.substr(first);
}

std::string UnifiedDiff(const std::string& path, std::string_view before, std::string_view after, int threads) {
  const bool alongside = threads > 1;
  if (before == after) return {};
  // The lines of the text after are found on a thread of its own, when
  // there is one to spare, as those of the text before are.
  const int each = std::max(1, threads / 2);
  std::future<DiffLines> afterLines;
  if (alongside) afterLines = std::async(std::launch::async, [after, each] { return DiffLines(after, each); });
  const DiffLines a(before, each);
  const DiffLines b = alongside ? afterLines.get() : DiffLines(after);
  // Fixes change lines here and there: the changed runs are found by
  // matching the common lines in order, as a longest common subsequence
  // of the lines between the common head and tail.
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  // The middle, matched line by line greedily (MatchLines); a large one in
  // runs side by side, each from a line of a that b has too, found near
  // where it would lie in b: a run that the one before does not end at its
  // pair of lines is matched again from where that one ends, once it does.
  const std::size_t aEnd = a.size() - tail, bEnd = b.size() - tail;
  constexpr std::size_t kLinesARun = std::size_t{1} << 16;  // some milliseconds' work
  const std::size_t wanted = PieceCount(aEnd - head, kLinesARun, threads);
  struct Run {
    std::size_t i, j;  // where it starts
    std::vector<Change> changes;
    std::size_t endI = 0, endJ = 0;  // where it ends
  };
  std::vector<Run> runs{{head, head, {}}};
  for (std::size_t k = 1; k < wanted; ++k) {
    // Eight common lines, the nearest to where the line would lie in b.
    constexpr std::size_t kRun = 8, kNear = 2048;
    const std::size_t i = head + (aEnd - head) * k / wanted, guess = head + (bEnd - head) * k / wanted;
    if (i <= runs.back().i || i + kRun > aEnd) continue;
    const auto common = [&](std::size_t j) {
      if (j <= runs.back().j || j + kRun > bEnd) return false;
      for (std::size_t t = 0; t < kRun; ++t)
        if (a[i + t] != b[j + t]) return false;
      return true;
    };
    for (std::size_t d = 0; d < kNear; ++d) {
      if (common(guess + d)) {
        runs.push_back({i, guess + d, {}});
        break;
      }
      if (d > 0 && d <= guess && common(guess - d)) {
        runs.push_back({i, guess - d, {}});
        break;
      }
    }
  }
  const auto match = [&](std::size_t k, std::size_t i, std::size_t j) {
    Run& run = runs[k];
    run.changes.clear();
    const std::size_t stop = k + 1 < runs.size() ? runs[k + 1].i : SIZE_MAX;
    MatchLines(a, b, aEnd, bEnd, stop, i, j, run.changes);
    run.endI = i, run.endJ = j;
  };
  InPieces(runs.size(), [&](std::size_t k) { match(k, runs[k].i, runs[k].j); });
  std::vector<Change> changes = std::move(runs[0].changes);
  for (std::size_t k = 1; k < runs.size(); ++k) {
    const Run& last = runs[k - 1];
    if (last.endI != runs[k].i || last.endJ != runs[k].j) match(k, last.endI, last.endJ);
    changes.insert(changes.end(), runs[k].changes.begin(), runs[k].changes.end());
  }

  // Hunks: each change with kContext common lines around it; changes with
  // at most 2 * kContext common lines between them share one.
  constexpr std::size_t kContext = 3;
  std::vector<Hunk> hunks;
  for (std::size_t k = 0; k < changes.size();) {
    std::size_t last = k, added = 0, removed = 0;
    while (last + 1 < changes.size() && changes[last + 1].ai - NextA(changes[last]) <= 2 * kContext) ++last;
    for (std::size_t m = k; m <= last; ++m) ++(changes[m].mark == '-' ? removed : added);
    const Change& first = changes[k];
    // Common lines before the change, or the head of the file; after the
    // last one, common lines, then the tail.
    const std::size_t startA = first.ai >= kContext ? first.ai - kContext : 0;
    const std::size_t endA = std::min(a.size(), NextA(changes[last]) + kContext);
    const Hunk h{k, last, startA, first.bi - (first.ai - startA), endA - startA, endA - startA - removed + added};
    hunks.push_back(h);
    k = last + 1;
  }

  const std::string names = "--- " + HeaderName("a/", path) + "\n+++ " + HeaderName("b/", path) + "\n";
  const std::size_t pieces = PieceCount(hunks.size(), kHunksAPiece, threads);
  if (pieces == 1) {
    std::string out = names;
    for (const Hunk& h : hunks) WriteHunk(h, changes, a, b, [&out](std::string_view bytes) { out.append(bytes); });
    return out;
  }
  // In pieces of hunks side by side: each hunk's room is counted first,
  // then the diff is written once into its own room.
  std::vector<std::size_t> firstHunk(pieces + 1), at(pieces + 1);
  for (std::size_t k = 0; k <= pieces; ++k) firstHunk[k] = hunks.size() * k / pieces;
  InPieces(pieces, [&](std::size_t k) {
    std::size_t size = 0;
    for (std::size_t h = firstHunk[k]; h < firstHunk[k + 1]; ++h)
      WriteHunk(hunks[h], changes, a, b, [&size](std::string_view bytes) { size += bytes.size(); });
    at[k + 1] = size;
  });
  at[0] = names.size();
  for (std::size_t k = 0; k < pieces; ++k) at[k + 1] += at[k];
  std::string out(at[pieces], '\0');
  std::memcpy(out.data(), names.data(), names.size());
  InPieces(pieces, [&](std::size_t k) {
    char* to = out.data() + at[k];
    for (std::size_t h = firstHunk[k]; h < firstHunk[k + 1]; ++h)
      WriteHunk(hunks[h], changes, a, b, [&to](std::string_view bytes) {
        std::memcpy(to, bytes.data(), bytes.size());
        to += bytes.size();
      });
  });
  return out;
}
