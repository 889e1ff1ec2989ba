// Random scripts with every fix of their findings applied, the safe ones or
// all: the fixed text checks with no finding the original did not have
// (the mended ones gone, each rule's count no higher), every byte outside the edits is kept, and the
// diff of the two is empty only when nothing changed. After the safe fixes,
// the script reads as the same statements: each line the same kind of line,
// owning the next statement where it did, in a script that holds the same.
// The model read in pieces of a few lines side by side is the model read
// at once, and the text checked in pieces gives the findings of one check.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fixes.h"
#include "script_fixes.h"
#include "script_model.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

bool SameModel(const ScriptModel& was, const ScriptModel& is) {
  if (was.lines.size() != is.lines.size() || was.checkedLines != is.checkedLines) return false;
  for (std::size_t i = 0; i < was.model.size(); ++i)
    if (was.model[i].kind != is.model[i].kind || was.model[i].joined != is.model[i].joined ||
        was.model[i].ownsNext != is.model[i].ownsNext)
      return false;
  const ScriptContext &a = was.context, &b = is.context;
  return a.autoTrim == b.autoTrim && a.stringCaseSense == b.stringCaseSense && a.include == b.include &&
         a.syntaxDirectives == b.syntaxDirectives && a.ownTrim == b.ownTrim && a.binaryData == b.binaryData;
}

void FixAndCheck(std::string_view script, std::int32_t tabWidth, bool unsafe) {
  const std::vector<FindingAt> before = FindingsIn(script, tabWidth);
  std::vector<Fix> fixes = FixesFor(script, before, tabWidth);
  if (!unsafe) std::erase_if(fixes, [](const Fix& fix) { return !fix.safe; });
  const FixedText fixed = ApplyFixes(script, fixes, tabWidth);
  // Rule by rule, no more findings than before less those mended: a fix
  // may take another finding away with its own (an unsafe one may change
  // the blocks), but none comes.
  std::int64_t left[kRuleTableSize + 1] = {};
  for (const FindingAt& f : before) ++left[f.rule];
  for (const Fix& fix : fixed.applied) --left[fix.rule];
  for (const FindingAt& f : FindingsIn(fixed.text, tabWidth)) Require(--left[f.rule] >= 0);

  // The text is the original with the edits, and the original elsewhere.
  const std::size_t textEnd = std::min(script.find('\x1a'), script.size());
  std::vector<const FixEdit*> edits;
  for (const Fix& fix : fixed.applied)
    for (const FixEdit& edit : fix.edits) edits.push_back(&edit);
  std::sort(edits.begin(), edits.end(), [](const FixEdit* a, const FixEdit* b) { return a->offset < b->offset; });
  std::size_t from = 0, at = 0;
  for (const FixEdit* edit : edits) {
    Require(edit->offset >= from && edit->offset + edit->length <= textEnd);
    const std::size_t kept = edit->offset - from;
    Require(fixed.text.compare(at, kept, script.substr(from, kept)) == 0);
    at += kept;
    Require(fixed.text.compare(at, edit->text.size(), edit->text) == 0);
    at += edit->text.size();
    from = edit->offset + edit->length;
  }
  Require(fixed.text.substr(at) == script.substr(from));
  Require(UnifiedDiff("s.ahk", script, fixed.text).empty() == (fixed.text == script));

  if (unsafe) return;
  const ScriptModel was = ReadScriptModel(script), is = ReadScriptModel(fixed.text);
  Require(SameModel(was, is));
  Require(CallsALibrary(script, was) == CallsALibrary(fixed.text, is));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::int32_t tabWidth = static_cast<std::int32_t>(data[0] % 10) - 1;
  const std::string_view script(reinterpret_cast<const char*>(data) + 1, size - 1);
  Require(SameModel(ReadScriptModel(script), ReadScriptModel(script, 4, 1 + data[0] % 3)));
  Require(FindingsIn(script, tabWidth, 4, 1 + data[0] % 7) == FindingsIn(script, tabWidth));
  FixAndCheck(script, tabWidth, false);
  FixAndCheck(script, tabWidth, true);
  return 0;
}
