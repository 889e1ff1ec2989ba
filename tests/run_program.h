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

#ifndef _WIN32
// The same with standard input through a pipe in two parts: `first`, then,
// once the program has read all of it, a pause of `pauseMs`, then `second`.
// The program has surely waited that long for its input.
ProgramRun RunWithPausedInput(const std::string& program, const std::vector<std::string>& args,
                              const std::string& first, int pauseMs, const std::string& second,
                              const std::string& workingDir);

// The same with standard output and error on one pseudo-terminal, which
// passes the bytes as they are written (no newline becomes CR LF); `out`
// holds both, and standard input is empty.
ProgramRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir);
#endif
