#pragma once

#include <string>
#include <utility>
#include <vector>

#include "output_formats.h"

// One SARIF 2.1.0 log, for code-scanning services: the tool with one rule
// per pitfall, then one result a line as the findings come.
class SarifOutput : public Output {
 public:
  // `workingDirectory` is what relative paths are relative to; paths below
  // it are written relative to it.
  SarifOutput(std::FILE* out, std::string workingDirectory)
      : Output(out), workingDirectory_(std::move(workingDirectory)) {
    json_ = true;
  }
  void BeginAll() override;
  void BeginScript(const std::string& path, bool) override;
  void AddLine(const std::string&) override {}
  void AddFinding(const Finding& finding) override;
  // SARIF keeps accepted findings as suppressed results.
  bool TakesAccepted() const override { return true; }
  void SkipScript(const std::string& path, bool includedByV2) override;
  void EndAll() override;

 private:
  std::string workingDirectory_;
  std::string location_;
  std::string artifact_;  // the script's artifactLocation
  // Scripts left alone: their artifactLocations, and whether a v2 script
  // includes them (else they declare v2).
  std::vector<std::pair<std::string, bool>> skipped_;
  // Each rule's message, as JSON, by rule; a rule that names the block's
  // keyword has it for the keyword in keywords_.
  std::string messages_[kRuleTableSize];
  std::string keywords_[kRuleTableSize];
  bool any_ = false;
};
