#pragma once

#include <cstddef>
#include <string_view>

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
