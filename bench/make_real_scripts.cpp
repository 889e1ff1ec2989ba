// Writes AutoHotkey v1 scripts shaped like public ones, for the benchmark:
//   make_real_scripts script OUT MEGABYTES   one script
//   make_real_scripts tree DIR COUNT         COUNT scripts in nested folders
// Line lengths, blank and comment lines, indentation, line ends, first words
// and the density of each rule's findings follow what was measured on about
// 10,000 public scripts; file sizes in a tree follow their distribution. A
// fixed seed: the same arguments always give the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::uint64_t state = 0x2545F4914F6CDD1Dull;

std::uint32_t Next(std::uint32_t n) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<std::uint32_t>((state >> 11) % n);
}
double Uniform() { return static_cast<double>(Next(1u << 30)) / (1u << 30); }
bool Chance(double p) { return Uniform() < p; }

// A value drawn from a distribution given by some of its quantiles, linearly
// (or, with `logScale`, geometrically) between them.
struct Quantile {
  double p, value;
};
double Draw(const std::vector<Quantile>& q, bool logScale) {
  const double u = Uniform();
  for (std::size_t i = 1; i < q.size(); ++i) {
    if (u > q[i].p) continue;
    const double t = (u - q[i - 1].p) / (q[i].p - q[i - 1].p);
    if (logScale) return std::exp(std::log(q[i - 1].value) * (1 - t) + std::log(q[i].value) * t);
    return q[i - 1].value * (1 - t) + q[i].value * t;
  }
  return q.back().value;
}

// Lengths of code lines, in bytes with their indentation: the measured
// percentiles of all lines, without the blank ones.
const std::vector<Quantile> kCodeLength = {{0, 1},      {0.1, 4},     {0.3, 17},
                                           {0.5, 33},    {0.72, 60},   {0.89, 95},
                                           {0.99, 175},  {0.999, 420}, {0.99999, 3000},
                                           {1, 32757}};
const std::vector<Quantile> kFileSize = {{0, 60},        {0.1, 370},     {0.5, 3000},
                                         {0.9, 26000},   {0.99, 139000}, {0.9995, 700000},
                                         {1, 2400000}};

const char* const kNames[] = {"count", "total", "winTitle", "idx", "Clipboard", "result", "x",
                              "pos", "caf\xc3\xa9", "hwnd", "A_Index", "item", "text", "i",
                              "OutputVar", "ErrorLevel", "file", "name", "value", "key"};
const char* const kCommands[] = {"MsgBox, Done", "Send, {Enter}", "Sleep, 100",
                                 "WinActivate, %winTitle%", "ToolTip", "SoundBeep, 750, 500",
                                 "GuiControl,, Status, Ready", "FileAppend, %line%`n, out.txt",
                                 "Gosub, Refresh", "SetTimer, Check, 250", "Click", "ExitApp",
                                 "WinWaitActive, ahk_class Notepad", "SendInput, ^c",
                                 "StringReplace, text, text, `r,, All", "Gui, Add, Text,, Hello"};
const char* const kWords[] = {"the", "window", "when", "value", "is", "set", "for", "each",
                              "line", "of", "M\xfcnchen", "d\xc3\xa9j\xc3\xa0", "hotkey", "and"};

const char* Name() { return kNames[Next(std::size(kNames))]; }
const char* Command() { return kCommands[Next(std::size(kCommands))]; }

// Makes `line` about `length` bytes long by adding to an expression.
void Pad(std::string& line, std::size_t length) {
  while (line.size() + 8 < length) {
    switch (Next(4)) {
      case 0: line += std::string(" . ") + Name(); break;
      case 1: line += " + " + std::to_string(Next(1000)); break;
      case 2: line += std::string(" . \"") + kWords[Next(std::size(kWords))] + " \""; break;
      default: line += std::string(" . Func(") + Name() + ")"; break;
    }
  }
}
void PadText(std::string& line, std::size_t length) {
  while (line.size() + 2 < length) {
    line += ' ';
    line += kWords[Next(std::size(kWords))];
  }
}

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {
    crlf_ = Chance(0.21);
    tabs_ = Chance(0.57);
  }

  // One more line, or a few for a block; returns how many.
  int Lines() {
    const double u = Uniform();
    if (u < 0.125) return Blank();
    if (u < 0.239) return Comment();
    if (u < 0.297) return If();
    if (u < 0.343) return Emit(Indent() + (Chance(0.5) ? "Return" : "return " + std::string(Name())));
    if (u < 0.360) return Else();
    if (u < 0.370) return Loop();
    if (u < 0.372) return Block("for key, value in " + std::string(Name()));
    if (u < 0.373) return Block("while (" + std::string(Name()) + " > 0)");
    return Code();
  }

 private:
  std::string Indent() const {
    if (depth_ == 0) return {};
    return tabs_ ? std::string(depth_, '\t') : std::string(depth_ * 4, ' ');
  }
  std::size_t Length() { return static_cast<std::size_t>(Draw(kCodeLength, false)); }

  int Emit(std::string line) {
    if (Chance(0.06)) line += Chance(0.5) ? "  ; " + std::string(kWords[Next(14)]) : " ;x";
    out_ += line;
    if (Chance(0.001)) out_ += '\r';
    else out_ += crlf_ ? "\r\n" : "\n";
    return 1;
  }

  int Blank() { return Emit(Chance(0.8) ? "" : Indent()); }

  int Comment() {
    std::string line = Indent() + (Chance(0.9) ? "; " : ";");
    PadText(line, Length());
    return Emit(line);
  }

  // Ordinary statements: assignments, commands, calls, braces, labels.
  int Code() {
    const double u = Uniform();
    std::string line = Indent();
    if (u < 0.047) {  // legacy assignment: rule 2
      line += std::string(Name()) + " = ";
      PadText(line, Length());
    } else if (u < 0.30) {
      line += std::string(Name()) + " := " + Name();
      Pad(line, Length());
    } else if (u < 0.55) {
      line += Command();
      PadText(line, Length());
    } else if (u < 0.70) {
      line += std::string(Name()) + "(" + Name() + ")";
      Pad(line, Length());
    } else if (u < 0.77) {
      if (depth_ > 1 || (depth_ == 1 && Chance(0.3))) --depth_;
      return Emit(Indent() + "}");
    } else if (u < 0.80) {
      line += Chance(0.5) ? "#SingleInstance, Force" : "#NoEnv";
    } else if (u < 0.82) {
      depth_ = 0;
      return Emit(std::string("^!") + static_cast<char>('a' + Next(26)) + "::");
    } else {
      line += std::string(Name()) + "." + Name() + "(" + Name() + ", " + std::to_string(Next(99)) + ")";
      Pad(line, Length());
    }
    return Emit(line);
  }

  // A block keyword's line, then its body: braced, one line, or (rule 1)
  // two lines at the body's indentation.
  int Block(const std::string& head) {
    const std::string in = Indent();
    const double u = Uniform();
    if (u < 0.45) {
      int n = Emit(in + head + " {");
      ++depth_;
      return n;
    }
    if (u < 0.60) {
      int n = Emit(in + head);
      n += Emit(in + "{");
      ++depth_;
      return n;
    }
    int n = Emit(in + head);
    ++depth_;
    n += Emit(Indent() + Command());
    if (u < 0.64) n += Emit(Indent() + Command());  // rule 1
    --depth_;
    return n;
  }

  int If() {
    const double u = Uniform();
    const std::string name = Name();
    if (u < 0.465) return Block("if " + name + " = " + std::to_string(Next(9)));  // rule 3
    if (u < 0.495) return Emit(Indent() + "if (" + name + ") " + Command());      // rule 6
    if (u < 0.52) return Block("if " + name + " is integer");
    return Block("if (" + name + " > " + std::to_string(Next(50)) + ")");
  }

  int Else() {
    const double u = Uniform();
    if (u < 0.25) return Block("else if " + std::string(Name()));  // rule 5
    if (u < 0.45) return Block("else if (" + std::string(Name()) + ")");
    return Block("else");
  }

  int Loop() {
    const double u = Uniform();
    if (u < 0.66) return Block("Loop, " + std::to_string(Next(9) + 1));  // rule 4
    if (u < 0.85) return Block("Loop " + std::to_string(Next(9) + 1));
    return Block("Loop %" + std::string(Name()) + "%");
  }

  std::string& out_;
  bool crlf_, tabs_;
  int depth_ = 0;
};

// Appends about `bytes` bytes of script to `out`, in sections of a few
// hundred lines that share their line ends and indentation.
void Script(std::string& out, std::size_t bytes) {
  const std::size_t end = out.size() + bytes;
  while (out.size() < end) {
    Writer writer(out);
    for (int i = 0; i < 400 && out.size() < end;) i += writer.Lines();
  }
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 4 ? argv[1] : "";
  if (mode == "script") {
    const std::uint64_t target = std::strtoull(argv[3], nullptr, 10) << 20;
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f) {
      std::perror(argv[2]);
      return 1;
    }
    std::string chunk;
    for (std::uint64_t written = 0; written < target; written += chunk.size()) {
      chunk.clear();
      Script(chunk, 1 << 20);
      std::fwrite(chunk.data(), 1, chunk.size(), f);
    }
    return std::fclose(f) == 0 ? 0 : 1;
  }
  if (mode == "tree") {
    namespace fs = std::filesystem;
    const long count = std::strtol(argv[3], nullptr, 10);
    std::string bytes;
    for (long i = 0; i < count; ++i) {
      // Repositories of a few dozen scripts, some in sub-folders.
      fs::path dir = fs::path(argv[2]) / ("repo" + std::to_string(i / 70));
      if (Next(3) == 0) dir /= "lib";
      if (Next(5) == 0) dir /= "sub" + std::to_string(Next(4));
      fs::create_directories(dir);
      bytes.clear();
      Script(bytes, static_cast<std::size_t>(Draw(kFileSize, true)));
      if (!WriteFile((dir / ("script" + std::to_string(i) + ".ahk")).string(), bytes)) return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "usage: make_real_scripts script OUT MEGABYTES | tree DIR COUNT\n");
  return 2;
}
