#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "byte_source.h"

// A script's bytes as the rules take them. A script saved in UTF-16 with a
// byte order mark (Notepad's "Unicode", little- or big-endian) is given as
// the same script in UTF-8, its mark included, so that it reads as if it had
// been saved as UTF-8 with a byte order mark. Every other script passes
// unchanged. A unit that makes no character (a surrogate without its pair,
// a last odd byte) becomes U+FFFD, so the text stays valid UTF-8.
class TextSource : public ByteSource {
 public:
  explicit TextSource(ByteSource& raw) : raw_(raw) {}
  std::size_t Read(char* buffer, std::size_t size) override;

 private:
  enum class Encoding { Unknown, Bytes, Utf16Le, Utf16Be };
  // Reads into `to` until the mark's two bytes are there (fewer only at the
  // end) and tells the encoding from them; returns how many came.
  std::size_t ReadHead(char* to, std::size_t size);
  // Decodes the next piece of the raw UTF-16 into out_; false at its end.
  bool Decode();

  ByteSource& raw_;
  Encoding encoding_ = Encoding::Unknown;
  std::vector<char> in_;       // raw bytes read and not yet decoded
  std::string out_;            // bytes to give, from outAt_ on
  std::size_t outAt_ = 0;
  char16_t high_ = 0;          // a high surrogate waiting for its pair
  bool rawDone_ = false;
};
