#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check_options.h"
#include "project_settings.h"

// What the command line asks for.
struct CliOptions {
  bool help = false;
  bool version = false;
  bool lsp = false;  // serve the Language Server Protocol instead
  bool noIgnore = false;  // report what the scripts' ignore comments accept too
  std::string baseline;       // leave out what this baseline file holds
  std::string writeBaseline;  // write the findings reported to this baseline file
  std::string format = "report";  // the name of one of kOutputFormats
  CheckOptions check;  // includeV2: also check walked scripts that declare v2
  OptionsGiven given;  // which of `check` the options set, over a settings file's
  std::string config;   // the one settings file that applies, else the nearest
  bool noConfig = false;  // no settings file applies
  bool reportUnusedIgnores = false;  // an ignore comment that accepts nothing is a finding
  bool fix = false;          // apply the safe fixes in place, then report what is left
  bool unsafeFixes = false;  // with fix or diff: the unsafe fixes too
  bool diff = false;         // print what fix would do, change nothing
  int quiet = 0;  // -q given: once, the report without clean scripts and summaries; twice, no totals line
  bool exitZero = false;     // status 0 when something was found; 2 still for a failure
  std::string outputFile;    // the format's output goes there instead of standard output
  std::string stdinFilename;  // standard input is the script, checked as this file is
  int jobs = 1;  // scripts checked side by side; the number of cores unless given
  std::vector<std::string> paths;  // the bytes as given
};

// Reads the arguments after the program's name. Returns the usage error's
// text, empty when they are fine.
std::string ParseArguments(const std::vector<std::string>& args, CliOptions& options);

// The text of --help for the program called `program`.
std::string HelpText(const std::string& program);
