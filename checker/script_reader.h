#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "byte_source.h"
#include "line_marks.h"
#include "finding.h"
#include "text_source.h"

// A line of a text held whole: its bytes [start, end) and where the next
// one starts (end + its line end).
struct HeldLine {
  // Made with no values, a line is left unset: a split of a large text
  // makes room for its lines, then fills it side by side, and zeroing
  // hundreds of megabytes first would take as long.
  HeldLine() {}
  constexpr HeldLine(std::size_t s, std::size_t e, std::size_t n) : start(s), end(e), next(n) {}
  std::size_t start, end, next;
};

// Room a held text's lines are given ahead, in bytes a line: about what
// public scripts have (the bench's real-shaped script has 37), so that
// most grow it not once.
inline constexpr std::size_t kBytesPerHeldLine = 32;

// The lines of a text held whole, split as ScriptReader splits a stream:
// at LF, CR or CR LF, up to the end or, when `toCtrlZ`, a Ctrl-Z (the
// checker's lines); without it to the end, as AutoHotkey reads on.
std::vector<HeldLine> SplitHeldLines(std::string_view text, bool toCtrlZ = true);

// The same lines one at a time, for a pass that keeps none of them. The
// line ends are found 64 bytes at a time, as bits: most lines are short.
class HeldLineCursor {
 public:
  explicit HeldLineCursor(std::string_view text, bool toCtrlZ = true);
  // The next line into `line`; false past the last. Inline: it is called
  // for every line of a text held whole.
  bool Next(HeldLine& line) {
    if (start_ >= stop_) return false;
    // The first line end from the line's start: the LF of a CR LF, which
    // the line before took, is passed over.
    std::size_t end = stop_;
    for (;;) {
      if (ends_ == 0) {
        block_ += 64;
        if (block_ >= stop_) break;
        ends_ = EndsAt(block_);
        continue;
      }
      const std::size_t at = block_ + static_cast<std::size_t>(std::countr_zero(ends_));
      ends_ &= ends_ - 1;
      if (at >= start_) {
        end = at;
        break;
      }
    }
    std::size_t next = end;
    if (next < stop_) next += base_[next] == '\r' && next + 1 < stop_ && base_[next + 1] == '\n' ? 2 : 1;
    line = {start_, end, next};
    start_ = next;
    return true;
  }
  // Where the text's lines stop: its end, or its Ctrl-Z.
  std::size_t stop() const { return stop_; }

 private:
  std::uint64_t EndsAt(std::size_t block) const;
  const char* base_;
  std::size_t stop_, start_ = 0;
  std::size_t block_ = 0;    // where the 64 bytes of `ends_` start
  std::uint64_t ends_ = 0;   // the bits of their line ends not yet passed
};

// The script is read through a buffer of this size and never held whole.
inline constexpr std::size_t kScriptBufferSize = 50000;

// Of a line longer than this, what lies past it is held only where the
// rules may read it: bytes below 33 (blanks, NULs) are counted as runs until
// a byte shows that the statement goes on, and a comment is cut at this
// length past its ';'. 64 KiB is more than the buffer, so only a line
// carried over refills comes near it, and more than any rule or snippet
// reads of a line's start.
inline constexpr std::size_t kHeldLine = std::size_t{1} << 16;

// What the reader keeps of a line whose statement goes on past kHeldLine
// bytes, when the rules' reading of the line's start lies within them
// (LineStartFits): the counts that the rules and the formats take of the
// rest, which is not held.
struct LineTail {
  std::size_t head = 0;      // the line's bytes held before the rest
  std::size_t bytes = 0;     // the rest of the statement, to its last byte above 32
  std::int64_t units = 0;    // those bytes in UTF-16 units
  bool valid = true;         // those bytes are well-formed UTF-8
  std::size_t trailing = 0;  // bytes below 33 after the statement, before its ';' or the line's end
  char last = 0;             // the statement's last byte
  // Rule 6's walk of the parentheses: for the depth d still open at the
  // head's end, closes[d] is 1 when the first byte other than a blank after
  // the ')' that closes it (for d = 0, from the head's end on) lies in the
  // statement and is no '{'. A depth the rest does not close is past the end.
  std::vector<char> closes;
};

// What a view of such a line leaves out before the end of its statement:
// the statement's rest.
inline LineGap StatementGap(const LineTail* tail) {
  if (!tail) return {};
  return {tail->head, tail->bytes, tail->units, tail->valid};
}

// Every line ReadLine gives is followed in memory by at least this many
// readable bytes, so that the checker may load 16 bytes at a time.
inline constexpr std::size_t kLinePadding = 16;

// Splits a byte stream into lines: a line ends at LF, CR or CR LF, and the
// byte 0x1A (Ctrl-Z) ends the text, also inside a line. A script in UTF-16
// is read as its UTF-8 (see TextSource).
class ScriptReader {
 public:
  explicit ScriptReader(ByteSource& source, std::size_t bufferSize = kScriptBufferSize);

  // True when no byte is left before the end of the data or a Ctrl-Z.
  bool AtEnd() {
    if (textEnded_) return true;
    if (pos_ == end_ && !Fill()) return true;
    if (buffer_[pos_] == '\x1a') textEnded_ = true;
    return textEnded_;
  }

  // The next line without its line end; empty at the end. The view stays
  // valid until the next call, and kLinePadding readable bytes follow it.
  // Inline for the common case, a line that ends inside the buffer.
  std::string_view ReadLine() {
    std::string_view line;
    if (!textEnded_ && ReadInBuffer(line)) return line;
    return ReadLineSlowly();
  }

  // AtEnd, then ReadLine, in one: false at the end, the next line in
  // `line` otherwise. For the check, which reads every line.
  bool NextLine(std::string_view& line) {
    if (!textEnded_ && ReadInBuffer(line)) return true;
    if (AtEnd()) return false;
    line = ReadLineSlowly();
    return true;
  }

  // Where the first ';' of the line ReadLine gave last is, or npos: found
  // in the same pass that finds the line ends.
  std::size_t Semicolon() const { return semicolon_; }

  // For the line ReadLine gave last, when its statement was not held
  // whole: what was kept of the rest. The line is then its head, then
  // from its ';' on its comment (cut as any), the rest of the statement and
  // the blanks after it left out.
  const LineTail* Tail() const { return tailed_ ? &tail_ : nullptr; }
  // What that line leaves out before its ';': the rest of a statement not
  // held and the bytes below 33 after a statement that ended at the head.
  const LineGap& CommentGap() const { return commentGap_; }

  // From here on, each refill also marks what `lookout` asks for (it must
  // outlive the reader), the data already read included; false, and
  // nothing marked, on a processor whose marks would not pay
  // (LineMarksPay).
  bool LookOut(const LineLookout& lookout);
  // Passes over the whole lines from here that the buffer holds and that
  // hold nothing the lookout asks for (nor, when `comments`, a comment it
  // asks for), and returns how many. The line that holds the buffer's last
  // byte is never passed over, so what may go on after a refill, or stops
  // at a Ctrl-Z, is read as ever. 0 without a lookout.
  std::int64_t SkipQuietLines(bool comments);
  // The lookout's marks made at most `bytes` (32 or 64) at a time, as on a
  // processor without AVX-512: for the tests. Each processor makes them as
  // wide as it can.
  void LimitMarkWidth(std::size_t bytes) { markWidth_ = bytes; }

  // The next byte, or -1 at the end of the text; Advance steps over it.
  int Peek() { return AtEnd() ? -1 : static_cast<unsigned char>(buffer_[pos_]); }
  void Advance() { ++pos_; }

 private:
  // A line that ends inside the buffer, in a LF or a CR that a byte
  // follows there, into `line`; false for any other.
  bool ReadInBuffer(std::string_view& line) {
    if (pos_ >= end_) return false;
    const std::size_t stop = NextBreak(pos_);
    const char brk = buffer_[stop];
    if (stop >= end_ || brk == '\x1a' || (brk != '\n' && stop + 1 >= end_)) return false;
    line = std::string_view(buffer_.get() + pos_, stop - pos_);
    tailed_ = false;
    commentGap_.at = std::string_view::npos;
    semicolon_ = SemicolonIn(pos_, stop);
    pos_ = stop + 1;
    if (brk == '\r' && buffer_[pos_] == '\n') ++pos_;
    return true;
  }
  bool Fill();
  void MarkLookout(std::size_t n);
  std::int64_t StartsBefore(std::size_t at) const;
  std::string_view ReadLineSlowly();
  std::string_view Carried();
  void Carry(std::size_t from, std::size_t stop);
  void HoldDropped();
  void StartTail();
  std::size_t TailBytes(const char* bytes, std::size_t n);
  void FlushRun();
  void EndStatement();
  void Resolve(char closes);
  // The 64 bits of `masks` from bit `from` on.
  static std::uint64_t Window(const std::uint64_t* masks, std::size_t from) {
    const std::size_t word = from >> 6;
    const unsigned shift = from & 63;
    return (masks[word] >> shift) | ((masks[word + 1] << (63 - shift)) << 1);
  }
  // The first line end at or after `from`: end_ when there is none, as
  // end_ has a bit of its own.
  std::size_t NextBreak(std::size_t from) const {
    for (;;) {
      const std::uint64_t m = Window(breaks_.get(), from);
      if (m) return from + static_cast<std::size_t>(std::countr_zero(m));
      from += 64;
    }
  }
  // The offset in [from, stop) of the first ';' there, or npos.
  std::size_t SemicolonIn(std::size_t from, std::size_t stop) const {
    for (std::size_t at = from;; at += 64) {
      const std::uint64_t m = Window(semicolons_.get(), at);
      const std::size_t first = at + static_cast<std::size_t>(std::countr_zero(m | kTopBit));
      if (first >= stop) return std::string_view::npos;
      if (m) return first - from;
    }
  }
  static constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

  TextSource text_;                 // the source, UTF-16 decoded
  std::size_t size_;                 // of the buffer, its block of room included
  std::unique_ptr<char[]> buffer_;  // not cleared first: only what is read counts
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool sourceDone_ = false;
  bool textEnded_ = false;
  std::string carry_;  // a line that runs across refills of the buffer
  // What carry_ takes: everything while it holds less than kHeldLine bytes
  // (Head); past them the runs of bytes below 33 that may turn out to end
  // the statement (Runs: `dropped_`, byte and count), or the comment up to
  // its limit (Comment). Once the statement is seen to go on past the
  // head, its rest is counted (Tail) when the line's start lies in the
  // head, and held whole (All) when it does not.
  enum class Past : char { Head, All, Runs, Tail, Comment } past_ = Past::Head;
  bool tailed_ = false;  // the line being read, or given last, has a LineTail
  LineGap commentGap_;
  LineTail tail_;
  // The rest's reading as it goes: the parentheses' depth and the first
  // depth that waits for a byte other than a blank (npos: none waits), the
  // bytes below 33 not yet known to lie inside the statement and whether one
  // is no blank, and the continuation bytes the UTF-8 character being read
  // still needs, with the range its next byte must lie in.
  std::int64_t depth_ = 0;
  std::size_t waiting_ = std::string_view::npos;
  std::size_t run_ = 0;
  bool runHasNonBlank_ = false;
  int need_ = 0;
  unsigned char lo_ = 0x80, hi_ = 0xBF;
  std::vector<std::pair<char, std::size_t>> dropped_;
  std::size_t commentRoom_ = 0;
  std::size_t semicolon_ = std::string_view::npos;
  // One bit per byte of the buffer that ends a line (LF, CR, Ctrl-Z) and
  // per ';', 64 bytes a word, made for the whole buffer at each refill, so
  // that a line costs no search of its own. end_ has a line-end bit, and a
  // clear word follows the last; the words past that one are not cleared.
  std::unique_ptr<std::uint64_t[]> breaks_, semicolons_;
  // With a lookout, in the same words: where each line of the buffer starts
  // (the buffer's first byte is taken for one) and how many start in the
  // words before, what the lookout asks for with every Ctrl-Z, and the
  // comments it asks for.
  const LineLookout* lookout_ = nullptr;
  std::size_t markWidth_ = 64;
  std::unique_ptr<std::uint64_t[]> starts_, wanted_, comments_;
  std::unique_ptr<std::uint32_t[]> startsBefore_;
};
