#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "output_formats.h"

// The output formats, in the order the help lists them; the first is the
// default. A format is its name, what the help says of it after the name
// (nothing for most), and how its writer is made.
struct OutputFormat {
  const char* name;
  const char* help;
  std::unique_ptr<Output> (*make)(std::FILE* out);
};

extern const OutputFormat kOutputFormats[5];

// The format called `name`, or null.
const OutputFormat* FindOutputFormat(std::string_view name);

// "report, gcc, json, sarif or github", with each one's help when `withHelp`.
std::string FormatNames(bool withHelp);
