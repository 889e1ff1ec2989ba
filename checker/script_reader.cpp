#include "script_reader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kCtrlZ = '\x1a';

}  // namespace

std::size_t MemorySource::Read(char* buffer, std::size_t size) {
  const std::size_t n = std::min(size, bytes_.size());
  if (n > 0) std::memcpy(buffer, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return n;
}

ScriptReader::ScriptReader(ByteSource& source, std::size_t bufferSize)
    : source_(source), buffer_(std::max<std::size_t>(bufferSize, 1)) {}

bool ScriptReader::Fill() {
  if (sourceDone_) return false;
  const std::size_t n = source_.Read(buffer_.data(), buffer_.size());
  if (n == 0) {
    sourceDone_ = true;
    pos_ = end_ = 0;
    return false;
  }
  pos_ = 0;
  end_ = n;
  nextLf_ = nextCr_ = nextEof_ = -1;
  return true;
}

std::size_t ScriptReader::NextOf(char c, std::ptrdiff_t& cache) {
  if (cache < static_cast<std::ptrdiff_t>(pos_)) {
    const void* hit = std::memchr(buffer_.data() + pos_, c, end_ - pos_);
    cache = hit ? static_cast<const char*>(hit) - buffer_.data() : end_;
  }
  return static_cast<std::size_t>(cache);
}

bool ScriptReader::AtEnd() {
  if (textEnded_) return true;
  if (pos_ == end_ && !Fill()) return true;
  if (buffer_[pos_] == kCtrlZ) textEnded_ = true;
  return textEnded_;
}

std::string_view ScriptReader::ReadLine() {
  carry_.clear();
  for (;;) {
    if (textEnded_ || (pos_ == end_ && !Fill())) return carry_;
    const std::size_t stop =
        std::min({NextOf('\n', nextLf_), NextOf('\r', nextCr_), NextOf(kCtrlZ, nextEof_)});
    const std::string_view piece(buffer_.data() + pos_, stop - pos_);
    if (stop == end_) {
      carry_.append(piece);
      pos_ = end_;
      continue;
    }
    const char brk = buffer_[stop];
    pos_ = stop;
    if (brk == kCtrlZ) {
      textEnded_ = true;
    } else {
      ++pos_;
      if (brk == '\r') {
        // An LF right after the CR belongs to the same line end, also when
        // it only arrives with the next refill.
        if (pos_ == end_) {
          carry_.append(piece);
          if (Fill() && buffer_[pos_] == '\n') ++pos_;
          return carry_;
        }
        if (buffer_[pos_] == '\n') ++pos_;
      }
    }
    if (carry_.empty()) return piece;
    carry_.append(piece);
    return carry_;
  }
}
