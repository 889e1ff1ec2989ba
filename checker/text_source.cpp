/*
 * Gives UTF-16 input on as UTF-8 and other input as it came. The first Read takes the encoding
 * from the opening two bytes. From then on UTF-16 passes from raw_ through in_, Decode and out_ to
 * the caller, while other bytes go straight from raw_ once out_ is used up.
 */
#include "text_source.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "display_text.h"

namespace {

constexpr std::size_t kRawPiece = 1 << 15;
constexpr std::uint32_t kReplacement = 0xFFFD;

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::size_t TextSource::ReadHead(char* to, std::size_t size) {
  std::size_t n = 0;
  // A source may give one byte at a time. `size` must be at least 2, or a full buffer would read
  // as the end.
  while (n < 2) {
    const std::size_t got = raw_.Read(to + n, size - n);
    if (got == 0) {
      rawDone_ = true;
      break;
    }
    n += got;
  }
  const auto b0 = n > 0 ? static_cast<unsigned char>(to[0]) : 0;
  const auto b1 = n > 1 ? static_cast<unsigned char>(to[1]) : 0;
  if (b0 == 0xFF && b1 == 0xFE) encoding_ = Encoding::Utf16Le;
  else if (b0 == 0xFE && b1 == 0xFF) encoding_ = Encoding::Utf16Be;
  else encoding_ = Encoding::Bytes;
  return n;
}

bool TextSource::Decode() {
  if (rawDone_ && in_.empty() && !high_) return false;
  // Tops up only when less than one unit is left, so the head that Read put in in_ is decoded
  // first.
  if (!rawDone_ && in_.size() < 2) {
    const std::size_t old = in_.size();
    in_.resize(old + kRawPiece);
    const std::size_t n = raw_.Read(in_.data() + old, kRawPiece);
    in_.resize(old + n);
    if (n == 0) rawDone_ = true;
  }
  out_.clear();
  outAt_ = 0;
  const bool little = encoding_ == Encoding::Utf16Le;
  std::size_t i = 0;
  for (; i + 1 < in_.size(); i += 2) {
    const auto a = static_cast<unsigned char>(in_[i]), b = static_cast<unsigned char>(in_[i + 1]);
    const char16_t unit = static_cast<char16_t>(little ? a | b << 8 : b | a << 8);
    if (high_) {
      if (IsLow(unit)) {
        // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
        AppendUtf8(out_, 0x10000 + ((high_ - 0xD800u) << 10) + (unit - 0xDC00u));
        high_ = 0;
        continue;
      }
      // Only the waiting surrogate is replaced; the present unit is still handled below and may
      // itself start a pair.
      AppendUtf8(out_, kReplacement);
      high_ = 0;
    }
    if (IsHigh(unit)) high_ = unit;
    else AppendUtf8(out_, IsLow(unit) ? kReplacement : unit);
  }
  // At most one byte stays, the first half of a unit that the next piece completes.
  in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(i));
  if (rawDone_) {
    // What is left at the end makes no character.
    if (high_) AppendUtf8(out_, kReplacement);
    if (!in_.empty()) AppendUtf8(out_, kReplacement);
    high_ = 0;
    in_.clear();
  }
  // True even when out_ is empty, as after a lone high surrogate; Read then loops instead of
  // returning 0, which would mean the end.
  return true;
}

std::size_t TextSource::Read(char* buffer, std::size_t size) {
  if (encoding_ == Encoding::Unknown) {
    // The first read goes to the caller's buffer, as it would without us;
    // only a buffer too small for the mark takes one of ours.
    std::unique_ptr<char[]> own;
    char* head = buffer;
    std::size_t room = size;
    if (size < 2) {
      own.reset(new char[kRawPiece]);  // not cleared: only what is read counts
      head = own.get();
      room = kRawPiece;
    }
    const std::size_t n = ReadHead(head, room);
    if (encoding_ == Encoding::Bytes && !own) return n;
    // The mark is U+FEFF: it decodes to UTF-8's mark.
    if (encoding_ == Encoding::Bytes) out_.assign(head, n);
    else in_.assign(head, head + n);
  }
  for (;;) {
    if (outAt_ < out_.size()) {
      const std::size_t n = std::min(size, out_.size() - outAt_);
      std::memcpy(buffer, out_.data() + outAt_, n);
      outAt_ += n;
      return n;
    }
    if (encoding_ == Encoding::Bytes) return rawDone_ ? 0 : raw_.Read(buffer, size);
    if (!Decode()) return 0;
  }
}
