// Writes a large AutoHotkey-like script for the benchmark: realistic
// statements, comments, tabs and spaces, CRLF and LF, long lines and bytes
// that are not ASCII. The same size always gives the same file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::uint64_t state = 0x9E3779B97F4A7C15ull;

std::uint32_t Next(std::uint32_t n) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<std::uint32_t>(state % n);
}

const char* const kNames[] = {"count", "total", "winTitle", "idx", "Clipboard", "result",
                              "x", "y", "caf\xc3\xa9", "na\xefve", "A_Index", "item"};
const char* const kCommands[] = {"MsgBox, Done", "Send, {Enter}", "Sleep, 100",
                                 "WinActivate, %winTitle%", "Return", "ToolTip",
                                 "SoundBeep, 750, 500", "GuiControl,, Status, Ready \xe2\x9c\x93",
                                 "FileAppend, %line%`n, out.txt", "Gosub, Refresh"};

const char* Name() { return kNames[Next(std::size(kNames))]; }
const char* Command() { return kCommands[Next(std::size(kCommands))]; }

std::string Indent(int depth, bool tabs) {
  return tabs ? std::string(depth, '\t') : std::string(depth * 4, ' ');
}

std::string Statement(int depth, bool tabs) {
  const std::string in = Indent(depth, tabs);
  switch (Next(24)) {
    case 0: return "";
    case 1: return in + "; " + Name() + " is kept for the next pass";
    case 2: return in + Name() + " := " + std::to_string(Next(1000));
    case 3: return in + Name() + " = legacy text";
    case 4: return in + "if (" + Name() + " > " + std::to_string(Next(50)) + ")";
    case 5: return in + "if " + Name() + " = 5";
    case 6: return in + "if (" + Name() + ") {";
    case 7: return in + "}";
    case 8: return in + "else if (" + Name() + " < 3)";
    case 9: return in + "else if " + Name();
    case 10: return in + "Loop, " + std::to_string(Next(9) + 1);
    case 11: return in + "Loop %" + Name() + "% {";
    case 12: return in + "while (" + Name() + " != \"\")";
    case 13: return in + "for key, value in " + Name();
    case 14: return in + "if (" + Name() + ") " + Command();
    case 15: return in + Name() + " := Func(\"" + Name() + "\").Call(" + Name() + ")  ; call it";
    case 16: {
      // A long concatenation, up to 16 KB.
      std::string line = in + "text := \"";
      const std::uint32_t parts = Next(4) == 0 ? Next(2000) : Next(40);
      for (std::uint32_t i = 0; i < parts && line.size() < 16000; ++i) line += "part \" . x . \" ";
      return line + "\"";
    }
    case 17: return "^!" + std::string(1, static_cast<char>('a' + Next(26))) + "::";
    case 18: return in + "MsgBox, Gr\xfc\xdf" "e aus M\xfcnchen";  // Windows-1252
    case 19: return in + "if x is integer";
    default: return in + Command();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_script OUT MEGABYTES\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  const std::uint64_t target = std::strtoull(argv[2], nullptr, 10) << 20;
  std::uint64_t written = 0;
  std::string chunk;
  while (written < target) {
    // Sections of a few hundred lines share their line ends and indentation.
    const bool crlf = Next(2) == 0;
    const bool tabs = Next(3) == 0;
    int depth = 0;
    chunk.clear();
    for (int i = 0; i < 300; ++i) {
      depth = std::max(0, std::min(4, depth + static_cast<int>(Next(3)) - 1));
      chunk += Statement(depth, tabs);
      chunk += crlf ? "\r\n" : "\n";
    }
    std::fwrite(chunk.data(), 1, chunk.size(), out);
    written += chunk.size();
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
