#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Where the bytes of a script come from. Read fills at most `size` bytes and
// returns how many it gave, 0 at the end; it throws on a read error.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  // Starts again from the first byte, so that a script too large to hold
  // can be read twice on one open; false when the source cannot.
  virtual bool Rewind() { return false; }
  // How many bytes it is likely to give, 0 when that is not known: a hint,
  // so that a reader holding them all makes room once.
  virtual std::size_t SizeHint() { return 0; }
};

// Every byte `source` gives, to its end; a read error propagates.
std::string ReadAll(ByteSource& source);

// Bytes held in memory, as tests and fuzzers use them.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes), all_(bytes) {}
  std::size_t Read(char* buffer, std::size_t size) override;
  bool Rewind() override {
    bytes_ = all_;
    return true;
  }
  std::size_t SizeHint() override { return bytes_.size(); }

 private:
  std::string_view bytes_, all_;
};

// `head`, then what `rest` gives: bytes read already for a first look,
// then the rest of the source they came from.
class PrefixedSource : public ByteSource {
 public:
  PrefixedSource(std::string_view head, ByteSource& rest) : head_(head), rest_(rest) {}
  std::size_t Read(char* buffer, std::size_t size) override;

 private:
  std::string_view head_;
  ByteSource& rest_;
};
