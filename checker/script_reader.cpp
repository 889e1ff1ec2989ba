#include "script_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "line_scan.h"
#include "utf8.h"
#include "simd.h"

namespace {

constexpr char kCtrlZ = '\x1a';
constexpr std::size_t kBlock = 64;

#if AHK_SSE2
// Bits of the bytes at p[0, 64) that end a line, and of the semicolons.
void Masks(const char* p, std::uint64_t& breaks, std::uint64_t& semicolons) {
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), eof = _mm_set1_epi8(kCtrlZ),
                semi = _mm_set1_epi8(';');
  breaks = semicolons = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, cr)),
                                     _mm_cmpeq_epi8(x, eof));
    breaks |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(any))} << (16 * i);
    semicolons |=
        std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, semi)))}
        << (16 * i);
  }
}
#else
void Masks(const char* p, std::uint64_t& breaks, std::uint64_t& semicolons) {
  breaks = semicolons = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    breaks |= std::uint64_t{p[i] == '\n' || p[i] == '\r' || p[i] == kCtrlZ} << i;
    semicolons |= std::uint64_t{p[i] == ';'} << i;
  }
}
#endif

// The set bits of x, without the processor's own count, which x86-64's
// baseline lacks.
inline std::int64_t CountBits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<std::int64_t>((x * 0x0101010101010101ull) >> 56);
}

}  // namespace

std::string ReadAll(ByteSource& source) {
  // Read straight into the string, made as large as the source says (one
  // byte more, so that its end is seen without growing), or 64 KiB for a
  // source that does not say, which grows by half again when full.
  const std::size_t hint = source.SizeHint();
  std::string bytes(hint > 0 ? hint + 1 : std::size_t{1} << 16, '\0');
  std::size_t used = 0;
  while (const std::size_t n = source.Read(bytes.data() + used, bytes.size() - used)) {
    used += n;
    if (used == bytes.size()) bytes.resize(bytes.size() + bytes.size() / 2);
  }
  bytes.resize(used);
  return bytes;
}

std::size_t MemorySource::Read(char* buffer, std::size_t size) {
  const std::size_t n = std::min(size, bytes_.size());
  if (n > 0) std::memcpy(buffer, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return n;
}

std::size_t PrefixedSource::Read(char* buffer, std::size_t size) {
  if (head_.empty()) return rest_.Read(buffer, size);
  const std::size_t n = std::min(size, head_.size());
  std::memcpy(buffer, head_.data(), n);
  head_.remove_prefix(n);
  return n;
}

// The buffer has a block's worth of room past its end, so that its last
// block can be loaded whole and a line in it has its padding.
ScriptReader::ScriptReader(ByteSource& source, std::size_t bufferSize)
    : text_(source),
      size_(std::max<std::size_t>(bufferSize, 1) + kBlock),
      buffer_(new char[size_]),
      breaks_(new std::uint64_t[size_ / kBlock + 2]),
      semicolons_(new std::uint64_t[size_ / kBlock + 2]) {
  // Only the words up to the one after end_'s are read, and each refill
  // sets them: a reader is made for every check, and most scripts are far
  // smaller than the buffer.
  breaks_[0] = 1;  // the empty buffer's end
  breaks_[1] = semicolons_[0] = semicolons_[1] = 0;
}

bool ScriptReader::Fill() {
  if (sourceDone_) return false;
  const std::size_t n = text_.Read(buffer_.get(), size_ - kBlock);
  pos_ = 0;
  end_ = n;
  // The loop below sets every word that holds a byte of the data; the word
  // of end_'s bit may hold none, and a clear one follows.
  breaks_[n / kBlock] = breaks_[n / kBlock + 1] = 0;
  semicolons_[n / kBlock] = semicolons_[n / kBlock + 1] = 0;
  if (n == 0) {
    sourceDone_ = true;
    breaks_[0] = 1;
    return false;
  }
  // The block after the data is loaded too, and pads the last line.
  std::fill_n(buffer_.get() + n, kBlock, '\0');
  if (lookout_) {
    MarkLookout(n);
    return true;
  }
  for (std::size_t base = 0; base < n; base += kBlock) {
    std::uint64_t b, s;
    Masks(buffer_.get() + base, b, s);
    if (n - base < kBlock) {
      const std::uint64_t inside = (std::uint64_t{1} << (n - base)) - 1;
      b &= inside;
      s &= inside;
    }
    breaks_[base / kBlock] = b;
    semicolons_[base / kBlock] = s;
  }
  breaks_[n / kBlock] |= std::uint64_t{1} << (n % kBlock);
  return true;
}

bool ScriptReader::LookOut(const LineLookout& lookout) {
  if (!LineMarksPay()) return false;
  lookout_ = &lookout;
  if (!starts_) {
    const std::size_t words = size_ / kBlock + 2;
    starts_.reset(new std::uint64_t[words]);
    wanted_.reset(new std::uint64_t[words]);
    comments_.reset(new std::uint64_t[words]);
    startsBefore_.reset(new std::uint32_t[words]);
  }
  if (end_ > 0) MarkLookout(end_);
  return true;
}

// The masks of the n bytes read, the lookout's marks with them; the line
// ends' and semicolons' come out as Masks makes them.
void ScriptReader::MarkLookout(std::size_t n) {
  MarkLines(buffer_.get(), n, *lookout_, markWidth_,
            {breaks_.get(), semicolons_.get(), starts_.get(), wanted_.get(), comments_.get(),
             startsBefore_.get()});
  breaks_[n / kBlock] |= std::uint64_t{1} << (n % kBlock);
}

// The line starts of the buffer before `at`.
std::int64_t ScriptReader::StartsBefore(std::size_t at) const {
  const std::uint64_t below = (std::uint64_t{1} << (at % kBlock)) - 1;
  return startsBefore_[at / kBlock] + CountBits(starts_[at / kBlock] & below);
}

std::int64_t ScriptReader::SkipQuietLines(bool comments) {
  if (!lookout_ || textEnded_ || pos_ + 1 >= end_) return 0;
  // The first byte from here that is wanted, or else the buffer's last.
  const std::size_t last = end_ - 1;
  std::size_t word = pos_ / kBlock;
  std::uint64_t wanted =
      (wanted_[word] | (comments ? comments_[word] : 0)) & (~std::uint64_t{0} << (pos_ % kBlock));
  while (!wanted && word < last / kBlock) {
    ++word;
    wanted = wanted_[word] | (comments ? comments_[word] : 0);
  }
  const std::size_t stop =
      wanted ? std::min(last, word * kBlock + static_cast<std::size_t>(std::countr_zero(wanted))) : last;
  if (stop <= pos_) return 0;
  // The last line that starts in (pos_, stop], the one that holds `stop`,
  // is where the reader goes on.
  std::size_t word2 = stop / kBlock;
  const std::uint64_t upToStop =
      stop % kBlock == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << (stop % kBlock)) - 1;
  std::uint64_t starts = starts_[word2] & upToStop;
  while (!starts && word2 > pos_ / kBlock) starts = starts_[--word2];
  if (!starts) return 0;
  const std::size_t to = word2 * kBlock + 63 - static_cast<std::size_t>(std::countl_zero(starts));
  if (to <= pos_) return 0;
  // The lines passed over are the starts in (pos_, to].
  const std::int64_t lines = StartsBefore(to) + 1 - StartsBefore(pos_ + 1);
  pos_ = to;
  return lines;
}

// A line that reaches the end of the buffer, or ends at a Ctrl-Z or at a CR
// that the buffer's last byte: it may go on after a refill.
std::string_view ScriptReader::ReadLineSlowly() {
  carry_.clear();
  dropped_.clear();
  past_ = Past::Head;
  tailed_ = false;
  commentGap_ = {};
  semicolon_ = std::string_view::npos;
  for (;;) {
    if (textEnded_ || (pos_ == end_ && !Fill())) return Carried();
    const std::size_t stop = NextBreak(pos_);
    const std::size_t from = pos_;
    const std::string_view piece(buffer_.get() + pos_, stop - pos_);
    if (stop == end_) {
      Carry(from, stop);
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
          Carry(from, stop);
          if (Fill() && buffer_[pos_] == '\n') ++pos_;
          return Carried();
        }
        if (buffer_[pos_] == '\n') ++pos_;
      }
    }
    if (carry_.empty()) {
      semicolon_ = SemicolonIn(from, stop);
      return piece;
    }
    Carry(from, stop);
    return Carried();
  }
}

// Appends buffer_[from, stop) to the carried line, as far as it is to be
// held (see kHeldLine), and notes its first ';'.
void ScriptReader::Carry(std::size_t from, std::size_t stop) {
  const char* const bytes = buffer_.get();
  if (past_ == Past::Head || past_ == Past::All) {
    const std::size_t take =
        past_ == Past::All ? stop - from : std::min(stop - from, kHeldLine - carry_.size());
    if (semicolon_ == std::string_view::npos) {
      const std::size_t at = SemicolonIn(from, from + take);
      if (at != std::string_view::npos) semicolon_ = carry_.size() + at;
    }
    carry_.append(bytes + from, take);
    from += take;
    if (from == stop) return;
    // The head is full: a comment is cut, anything else waits for what
    // comes.
    if (semicolon_ != std::string_view::npos) {
      past_ = Past::Comment;
      commentRoom_ = kHeldLine - std::min(kHeldLine, carry_.size() - semicolon_);
    } else {
      past_ = Past::Runs;
    }
  }
  while (from < stop && past_ == Past::Runs) {
    const char c = bytes[from];
    if (c == ';') {
      // The runs were blanks at the statement's end: the comment follows.
      std::size_t skipped = 0;
      for (const auto& run : dropped_) skipped += run.second;
      commentGap_ = {carry_.size(), skipped, static_cast<std::int64_t>(skipped), true};
      dropped_.clear();
      semicolon_ = carry_.size();
      past_ = Past::Comment;
      commentRoom_ = kHeldLine;
    } else if (static_cast<unsigned char>(c) >= 33) {
      // The statement goes on: its rest is counted when the rules' reading
      // of the line's start lies in the head, and held whole otherwise.
      carry_.append(kLinePadding, '\0');
      const bool fits = LineStartFits(std::string_view(carry_).substr(0, carry_.size() - kLinePadding));
      carry_.resize(carry_.size() - kLinePadding);
      if (!fits) {
        HoldDropped();
        past_ = Past::All;
        return Carry(from, stop);
      }
      StartTail();
      break;
    } else {
      std::size_t n = 1;
      while (from + n < stop && bytes[from + n] == c) ++n;
      if (!dropped_.empty() && dropped_.back().first == c) dropped_.back().second += n;
      else dropped_.push_back({c, n});
      from += n;
      // Runs of many different bytes are no saving.
      if (dropped_.size() > kHeldLine / 16) {
        HoldDropped();
        past_ = Past::All;
      }
    }
  }
  if (past_ == Past::Tail) {
    from += TailBytes(bytes + from, stop - from);
    if (from == stop) return;
    // Its ';': the comment follows the head.
    EndStatement();
    commentGap_ = StatementGap(&tail_);
    commentGap_.bytes += tail_.trailing;
    commentGap_.units += static_cast<std::int64_t>(tail_.trailing);
    semicolon_ = carry_.size();
    past_ = Past::Comment;
    commentRoom_ = kHeldLine;
  }
  if (past_ == Past::All) return Carry(from, stop);
  if (past_ == Past::Comment) {
    const std::size_t take = std::min(stop - from, commentRoom_);
    carry_.append(bytes + from, take);
    commentRoom_ -= take;
  }
}

void ScriptReader::HoldDropped() {
  for (const auto& [c, n] : dropped_) carry_.append(n, c);
  dropped_.clear();
}

// From here the statement's rest is counted. The head ends on a whole
// character, so that it reads as UTF-8 alone: a character it cuts goes to
// the rest, and so do the runs held back.
void ScriptReader::StartTail() {
  past_ = Past::Tail;
  tailed_ = true;
  tail_.bytes = tail_.trailing = 0;
  tail_.units = 0;
  tail_.valid = true;
  tail_.last = 0;
  depth_ = 0;
  run_ = 0;
  runHasNonBlank_ = false;
  need_ = 0;
  lo_ = 0x80, hi_ = 0xBF;
  std::size_t cut = carry_.size();
  for (std::size_t back = 1; back <= 3 && back <= carry_.size(); ++back) {
    const auto b = static_cast<unsigned char>(carry_[carry_.size() - back]);
    if ((b & 0xC0) == 0x80) continue;
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (length > back) cut = carry_.size() - back;
    break;
  }
  const std::string cutOff = carry_.substr(cut);
  carry_.resize(cut);
  tail_.head = cut;
  tail_.closes.assign(1, 0);
  waiting_ = 0;  // depth 0 waits from the head's end on
  TailBytes(cutOff.data(), cutOff.size());
  for (const auto& [c, n] : dropped_) {
    run_ += n;
    runHasNonBlank_ = runHasNonBlank_ || (c != ' ' && c != '\t');
  }
  dropped_.clear();
}

// Counts bytes of the statement's rest up to its ';', and returns how many
// it took.
std::size_t ScriptReader::TailBytes(const char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 33) {
      // Inside the statement only if a byte above 32 follows.
      ++run_;
      runHasNonBlank_ = runHasNonBlank_ || (b != ' ' && b != '\t');
      continue;
    }
    if (b == ';') return i;
    FlushRun();
    Resolve(b != '{');
    if (tail_.valid) {
      if (need_ > 0) {
        if (b < lo_ || b > hi_) tail_.valid = false;
        --need_;
        lo_ = 0x80, hi_ = 0xBF;
      } else if (b < 0x80) {
        ++tail_.units;
      } else if (const Utf8Lead lead = LeadOf(b); lead.length == 0) {
        tail_.valid = false;
      } else {
        // UTF-16 takes a pair for a character of four bytes.
        need_ = lead.length - 1, lo_ = lead.lo, hi_ = lead.hi;
        tail_.units += lead.length == 4 ? 2 : 1;
      }
    }
    ++tail_.bytes;
    tail_.last = static_cast<char>(b);
    if (b == '(') {
      ++depth_;
    } else if (b == ')' && --depth_ < 0 && static_cast<std::size_t>(-depth_) == tail_.closes.size() &&
               tail_.closes.size() <= tail_.head) {
      // A depth the head may leave open is closed here for the first time.
      tail_.closes.push_back(0);
      if (waiting_ == std::string_view::npos) waiting_ = tail_.closes.size() - 1;
    }
  }
  return n;
}

// The bytes below 33 held back lie inside the statement.
void ScriptReader::FlushRun() {
  if (run_ == 0) return;
  tail_.bytes += run_;
  tail_.units += static_cast<std::int64_t>(run_);
  if (need_ > 0) tail_.valid = false;
  need_ = 0;
  lo_ = 0x80, hi_ = 0xBF;
  if (runHasNonBlank_) Resolve(1);
  run_ = 0;
  runHasNonBlank_ = false;
}

// The depths waiting for a byte after their ')' get what that byte tells.
void ScriptReader::Resolve(char closes) {
  if (waiting_ == std::string_view::npos) return;
  for (std::size_t d = waiting_; d < tail_.closes.size(); ++d) tail_.closes[d] = closes;
  waiting_ = std::string_view::npos;
}

// The statement ends: what was held back of bytes below 33 trails it, and
// a depth still waiting finds nothing after it.
void ScriptReader::EndStatement() {
  tail_.trailing = run_;
  run_ = 0;
  if (need_ > 0) tail_.valid = false;
  need_ = 0;
  waiting_ = std::string_view::npos;
}

// The carried line, with its padding after it.
std::string_view ScriptReader::Carried() {
  if (past_ == Past::Tail) EndStatement();
  const std::size_t size = carry_.size();
  carry_.append(kLinePadding, '\0');
  return std::string_view(carry_).substr(0, size);
}

HeldLineCursor::HeldLineCursor(std::string_view text, bool toCtrlZ)
    : base_(text.data()), stop_(toCtrlZ ? std::min(text.find(kCtrlZ), text.size()) : text.size()) {
  if (stop_ > 0) ends_ = EndsAt(0);
}

// The line ends' bits of the 64 bytes from `block`, none past the stop.
std::uint64_t HeldLineCursor::EndsAt(std::size_t block) const {
  char room[kBlock];
  const char* p = BlockAt(std::string_view(base_, stop_), block, room);
  return BytesEqual64(p, '\n') | BytesEqual64(p, '\r');
}

std::vector<HeldLine> SplitHeldLines(std::string_view text, bool toCtrlZ) {
  HeldLineCursor cursor(text, toCtrlZ);
  std::vector<HeldLine> lines;
  lines.reserve(cursor.stop() / kBytesPerHeldLine + 1);
  for (HeldLine line; cursor.Next(line);) lines.push_back(line);
  return lines;
}
