#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report_sink.h"
#include "text_document.h"

// One finding as a diagnostic: its line (from 0) and range on it, counted
// as the client counts.
struct Diagnostic {
  std::int64_t line;
  int rule;
  std::string keyword;
  std::int64_t start, end;
  std::int64_t more = 0;  // on the last one sent: the findings of the file left out after it
};

// The diagnostics a file gets at most, by default: as many as VS Code shows
// of a file. The rest are counted on the last one, so that the server's
// memory and its messages stay bounded by what an editor shows, not by
// the script.
inline constexpr std::size_t kMaxDiagnostics = 1000;

// What an ignore comment that could not be read says, as a diagnostic of
// its own on the comment.
struct CommentDiagnostic {
  std::int64_t line;
  std::string text;
  std::int64_t start, end;
};

// Findings as diagnostics: their ranges, from the statement and the
// snippet the checker found, counted as the client counts.
class FindingList : public ReportSink {
 public:
  explicit FindingList(PositionEncoding encoding, std::size_t limit = kMaxDiagnostics)
      : encoding_(encoding), limit_(limit) {}
  void Clear() override { items.clear(); }
  void AddLine(const std::string&) override {}
  void AddFinding(const Finding& finding) override {
    if (items.size() >= limit_) {
      if (!items.empty()) ++items.back().more;
      return;
    }
    auto from = static_cast<std::size_t>(finding.snippet.data() - finding.statement.data());
    // An unused comment's range is the comment alone, which the editor
    // fades as code that does nothing: not the statement before it.
    if (finding.rule == kUnusedIgnore) from = std::min(finding.statement.find(';'), from + finding.snippet.size());
    items.push_back({finding.line - 1, finding.rule, std::string(finding.keyword), Units(finding, from),
                     Units(finding, finding.statement.size())});
  }
  std::vector<Diagnostic> items;

 private:
  // The statement starts at the line's first byte.
  std::int64_t Units(const Finding& finding, std::size_t bytes) const {
    return CharactersIn(finding.statement, bytes, finding.gap, encoding_);
  }
  PositionEncoding encoding_;
  std::size_t limit_;
};

// The diagnostics as publishDiagnostics carries them: a JSON array, the
// findings first. `rulesDocument`, when not empty, is the URI of
// docs/rules.md, to which each finding's code links (codeDescription).
std::string DiagnosticsJson(const std::vector<Diagnostic>& items, const std::vector<CommentDiagnostic>& warnings,
                            const std::string& rulesDocument);
void AppendDiagnostic(std::string& out, const Diagnostic& item, const std::string& rulesDocument);

// The URI of docs/rules.md as installed with the server at `executable`: in
// a docs folder beside it (the Windows zip and installer) or in the
// package's share/doc; empty when there is none, as in a build tree.
std::string InstalledRulesDocument(const std::string& executable);
