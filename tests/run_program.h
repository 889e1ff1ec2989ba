#pragma once

#include <string>
#include <vector>

// What a program run gave.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `args` (UTF-8 on Windows) in `workingDir`, with
// `input` as its standard input, and waits for it to end.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input, const std::string& workingDir);
