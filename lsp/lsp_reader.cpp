/*
 * Splits a byte stream into message bodies, using the length each header gives. Next takes header
 * lines from HeaderLine until an empty one, then moves that many bytes from the buffer into the
 * body. Both draw on one buffer and a read position in it, and call Fill only once everything
 * buffered is used up. Bytes read past the end of a body therefore stay buffered as the start of
 * the next header.
 */
#include "lsp_reader.h"

#include <algorithm>
#include <charconv>

#include "line_scan.h"

namespace {

constexpr std::size_t kReadSize = 1 << 16;

// The value of a "Content-Length: N" header line, if it is one.
std::optional<std::size_t> ContentLength(const std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos || UpperAscii(line.substr(0, colon)) != "CONTENT-LENGTH")
    return std::nullopt;
  std::size_t start = colon + 1, end = line.size();
  while (start < end && (line[start] == ' ' || line[start] == '\t')) ++start;
  while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  std::size_t value = 0;
  const auto [ptr, error] = std::from_chars(line.data() + start, line.data() + end, value);
  // The digits must fill the whole trimmed value: " 42 " gives 42, while "", "-1", "4 2" and a
  // number too big for size_t give nothing.
  if (start == end || error != std::errc() || ptr != line.data() + end) return std::nullopt;
  return value;
}

}  // namespace

bool MessageReader::Fill() {
  // Used bytes are dropped before more are added, so the buffer does not grow with the whole
  // input. This moves the data: iterators and offsets taken before the call no longer hold.
  if (pos_ > 0) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ = 0;
  }
  const std::size_t old = buffer_.size();
  buffer_.resize(old + kReadSize);
  const std::size_t n = in_.Read(buffer_.data() + old, kReadSize);
  buffer_.resize(old + n);
  return n > 0;
}

std::optional<std::string> MessageReader::HeaderLine(bool& tooLong) {
  std::string line;
  for (;;) {
    const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(pos_);
    const auto lf = std::find(begin, buffer_.end(), '\n');
    // A line too long to be a header is dropped as it comes, never held.
    const std::size_t room = kMaxHeaderLine - std::min(line.size(), kMaxHeaderLine);
    line.append(begin, begin + static_cast<std::ptrdiff_t>(
                                   std::min<std::size_t>(room, static_cast<std::size_t>(lf - begin))));
    if (static_cast<std::size_t>(lf - begin) > room) tooLong = true;
    if (lf != buffer_.end()) {
      pos_ = static_cast<std::size_t>(lf - buffer_.begin()) + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    // What was scanned is already in `line` or dropped, so Fill may discard it. If the input ends
    // here, the unfinished line is lost.
    pos_ = buffer_.size();
    if (!Fill()) return std::nullopt;
  }
}

MessageReader::Status MessageReader::Next(std::string& body) {
  std::optional<std::size_t> length;
  bool bad = false;
  bool any = false;
  for (;;) {
    bool tooLong = false;
    const std::optional<std::string> line = HeaderLine(tooLong);
    if (!line) return Status::End;
    if (line->empty()) {
      if (!any) continue;  // blank lines between messages
      break;
    }
    any = true;
    // A bad header does not stop the loop: if another line gives a length, the body is still
    // consumed and the next message is found where it starts.
    if (tooLong) bad = true;
    if (const auto value = ContentLength(*line)) length = value;
    else if (UpperAscii(line->substr(0, 15)) == "CONTENT-LENGTH:") bad = true;
  }
  // Without a length the body cannot be found: the next header is read.
  if (!length) return Status::BadHeader;
  // A body too large to hold is stepped over.
  const bool tooLarge = *length > kMaxBody;
  body.clear();
  if (!tooLarge) body.reserve(*length);
  for (std::size_t left = *length; left > 0;) {
    if (pos_ == buffer_.size() && !Fill()) return Status::End;
    const std::size_t take = std::min(left, buffer_.size() - pos_);
    if (!tooLarge) body.append(buffer_.data() + pos_, take);
    pos_ += take;
    left -= take;
  }
  if (tooLarge) body.clear();
  return bad || tooLarge ? Status::BadHeader : Status::Message;
}
