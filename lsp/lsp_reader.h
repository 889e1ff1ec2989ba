#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "script_reader.h"

// Reads the messages of the Language Server Protocol's base protocol: a
// header of "Name: value" lines ended by CR LF, an empty line, then a body
// of Content-Length bytes.
class MessageReader {
 public:
  explicit MessageReader(ByteSource& in) : in_(in) {}

  enum class Status {
    Message,    // `body` holds the next message's body
    BadHeader,  // a header without a usable Content-Length was skipped
    End,        // the input ended, perhaps inside a message
  };
  Status Next(std::string& body);

  // Whether bytes are waiting in the reader's buffer.
  bool Buffered() const { return pos_ < buffer_.size(); }

  // No header line or body may be larger than this: what is larger is
  // skipped, so that memory stays bounded.
  static constexpr std::size_t kMaxHeaderLine = 8192;
  static constexpr std::size_t kMaxBody = std::size_t{512} << 20;

 private:
  bool Fill();
  // The next header line without its CR LF (a lone LF is taken as well);
  // empty optional at the end of the input.
  std::optional<std::string> HeaderLine(bool& tooLong);

  ByteSource& in_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
};
