/*
 * Ties each format name to a function that makes its writer, so that picking a format and listing
 * the names both read the same table.
 */
#include "format_table.h"

#include "platform.h"
#include "sarif_output.h"

namespace {

// Gives each writer that needs only the stream the one function signature the table's make pointer
// takes.
template <class Writer>
std::unique_ptr<Output> Make(std::FILE* out) {
  return std::make_unique<Writer>(out);
}

// SARIF writes paths below the working directory relative to it.
std::unique_ptr<Output> MakeSarif(std::FILE* out) {
  return std::make_unique<SarifOutput>(out, CurrentDirectory());
}

}  // namespace

const OutputFormat kOutputFormats[5] = {
    {"report", "default", Make<ReportOutput>},
    {"gcc", "", Make<GccOutput>},
    {"json", "", Make<JsonOutput>},
    {"sarif", "SARIF 2.1.0", MakeSarif},
    {"github", "GitHub Actions annotations", Make<GithubOutput>},
};

const OutputFormat* FindOutputFormat(std::string_view name) {
  for (const OutputFormat& format : kOutputFormats)
    if (name == format.name) return &format;
  return nullptr;
}

std::string FormatNames(bool withHelp) {
  std::string names;
  const std::size_t count = std::size(kOutputFormats);
  for (std::size_t i = 0; i < count; ++i) {
    // With five rows, i from 1 to 3 puts a comma before the name and i = 4 puts " or ".
    if (i > 0) names += i + 1 == count ? " or " : ", ";
    names += kOutputFormats[i].name;
    if (withHelp && *kOutputFormats[i].help) names += std::string(" (") + kOutputFormats[i].help + ")";
  }
  return names;
}
