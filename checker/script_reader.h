#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Where the bytes of a script come from. Read fills at most `size` bytes and
// returns how many it gave, 0 at the end; it throws on a read error.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

// Bytes held in memory, as tests and fuzzers use them.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* buffer, std::size_t size) override;

 private:
  std::string_view bytes_;
};

// The script is read through a buffer of this size and never held whole.
inline constexpr std::size_t kScriptBufferSize = 50000;

// Splits a byte stream into lines: a line ends at LF, CR or CR LF, and the
// byte 0x1A (Ctrl-Z) ends the text, also inside a line.
class ScriptReader {
 public:
  explicit ScriptReader(ByteSource& source, std::size_t bufferSize = kScriptBufferSize);

  // True when no byte is left before the end of the data or a Ctrl-Z.
  bool AtEnd();

  // The next line without its line end; empty at the end. The view stays
  // valid until the next call.
  std::string_view ReadLine();

  // The next byte, or -1 at the end of the text; Advance steps over it.
  int Peek() { return AtEnd() ? -1 : static_cast<unsigned char>(buffer_[pos_]); }
  void Advance() { ++pos_; }

 private:
  bool Fill();
  std::size_t NextOf(char c, std::ptrdiff_t& cache);

  ByteSource& source_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool sourceDone_ = false;
  bool textEnded_ = false;
  std::string carry_;  // a line that runs across refills of the buffer
  // Next LF, CR and Ctrl-Z at or after pos_ (end_ when none; -1 when not yet
  // searched), so that each byte of the buffer is searched once whatever the
  // line ends are.
  std::ptrdiff_t nextLf_ = -1, nextCr_ = -1, nextEof_ = -1;
};
