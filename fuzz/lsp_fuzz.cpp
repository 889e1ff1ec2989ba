// Random input for the language server. The first byte picks what is fed:
// the bytes as the server's input, read in chunks of a size the second byte
// gives; or a text and edits for the edit application, whose result must be
// what the offsets say.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "lsp_server.h"
#include "text_document.h"

namespace {

// Hands out at most chunk_ bytes a call, so messages arrive split at arbitrary places. It keeps
// only a view, so the bytes must outlive it.
class ChunkedSource : public ByteSource {
 public:
  ChunkedSource(std::string_view bytes, std::size_t chunk) : bytes_(bytes), chunk_(chunk) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, chunk_, bytes_.size()});
    std::memcpy(buffer, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t chunk_;
};

void Serve(std::string_view bytes, std::size_t chunk, bool waiting) {
  ChunkedSource source(bytes, chunk);
  std::size_t written = 0;
  LspServer server(source, [&](std::string_view out) { written += out.size(); },
                   [&] { return waiting; });
  const int status = server.Run();
  if (status != 0 && status != 1) __builtin_trap();
}

// Bytes are read as signed, so positions can be negative (0xFF gives -1); used-up input gives 0.
std::int64_t Take(std::string_view& bytes) {
  if (bytes.empty()) return 0;
  const auto b = static_cast<signed char>(bytes.front());
  bytes.remove_prefix(1);
  return b;
}

// The first 64 bytes at most are the text; each round then takes four position bytes, a length
// byte and up to 7 bytes of replacement. Edits pile up on the same text.
void Edit(std::string_view bytes, PositionEncoding encoding) {
  const std::size_t split = std::min<std::size_t>(bytes.size(), 64);
  std::string text(bytes.substr(0, split));
  bytes.remove_prefix(split);
  while (bytes.size() >= 5) {
    const TextPosition start{Take(bytes), Take(bytes)};
    const TextPosition end{Take(bytes), Take(bytes)};
    // A negative byte wraps to a huge unsigned value, yet the remainder stays 0 to 7: -1 gives 7.
    const std::size_t length = static_cast<std::size_t>(Take(bytes)) % 8;
    const std::string replacement(bytes.substr(0, std::min(length, bytes.size())));
    bytes.remove_prefix(replacement.size());
    const std::size_t from = OffsetOf(text, start, encoding);
    // An end before the start makes the edit a plain insertion at the start.
    const std::size_t to = std::max(from, OffsetOf(text, end, encoding));
    if (to > text.size()) __builtin_trap();
    // Built first, as ApplyEdit changes text in place.
    const std::string expected = text.substr(0, from) + replacement + text.substr(to);
    ApplyEdit(text, start, end, replacement, encoding);
    if (text != expected) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() < 2) return 0;
  const unsigned mode = static_cast<unsigned char>(bytes[0]);
  const std::size_t chunk = static_cast<unsigned char>(bytes[1]) % 64 + 1;
  bytes.remove_prefix(2);
  switch (mode % 3) {
    // The bit tested varies within this case: mode 0 passes false, mode 6 passes true.
    case 0: Serve(bytes, chunk, (mode & 4) != 0); break;
    case 1: Edit(bytes, PositionEncoding::Utf16); break;
    case 2: Edit(bytes, PositionEncoding::Utf8); break;
  }
  return 0;
}
