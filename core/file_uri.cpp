#include "file_uri.h"

#include <algorithm>

#include "platform.h"

namespace {

bool SameByte(char a, char b) { return FoldPathByte(a) == FoldPathByte(b); }

// The root of an absolute path ("/" or "C:/" or "//server/share/"), with
// separators as "/"; empty for a relative path.
std::string RootOf(const std::string& path, std::size_t& rest) {
#ifdef _WIN32
  if (path.size() >= 3 && path[1] == ':' && IsPathSeparator(path[2])) {
    rest = 3;
    return path.substr(0, 2) + "/";
  }
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    rest = 2;
    return "//";
  }
#endif
  if (!path.empty() && IsPathSeparator(path[0])) {
    rest = 1;
    return "/";
  }
  rest = 0;
  return {};
}

// The segments of `path` from `from` on, with "." dropped and ".." taking
// the segment before it away.
void AddSegments(std::vector<std::string>& segments, const std::string& path, std::size_t from) {
  std::size_t start = from;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsPathSeparator(path[end])) ++end;
    const std::string segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
}

void AppendEncoded(std::string& out, std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                            (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' ||
                            b == '~';
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
}

std::string Join(const std::vector<std::string>& segments, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < segments.size(); ++i) {
    if (i > from) out += '/';
    AppendEncoded(out, segments[i]);
  }
  return out;
}

// A file: URI from an absolute path's root and segments; a drive's colon
// stays as it is (file:///C:/...).
std::string FileUri(const std::string& root, const std::vector<std::string>& segments) {
  if (root == "//") return "file://" + Join(segments, 0);  // \\server\share
  std::string uri = "file:///";
  if (root.size() == 3) {
    uri += root.substr(0, 2);
    if (!segments.empty()) uri += '/';
  }
  return uri + Join(segments, 0);
}

}  // namespace

std::string ArtifactUri(const std::string& path, const std::string& workingDirectory,
                        bool& relative) {
  relative = false;
  std::size_t rest = 0;
  std::string root = RootOf(path, rest);
  std::vector<std::string> segments;
  std::size_t baseRest = 0;
  const std::string baseRoot = RootOf(workingDirectory, baseRest);
  std::vector<std::string> base;
  AddSegments(base, workingDirectory, baseRest);
  if (root.empty()) {
    if (baseRoot.empty()) {  // no working directory to resolve against
      std::vector<std::string> own;
      AddSegments(own, path, 0);
      relative = true;
      return Join(own, 0);
    }
    root = baseRoot;
    segments = base;
  }
  AddSegments(segments, path, rest);

  bool below = !baseRoot.empty() && root.size() == baseRoot.size() &&
               segments.size() > base.size();
  for (std::size_t i = 0; below && i < root.size(); ++i) below = SameByte(root[i], baseRoot[i]);
  for (std::size_t i = 0; below && i < base.size(); ++i) {
    below = segments[i].size() == base[i].size();
    for (std::size_t k = 0; below && k < base[i].size(); ++k)
      below = SameByte(segments[i][k], base[i][k]);
  }
  if (below) {
    relative = true;
    return Join(segments, base.size());
  }
  return FileUri(root, segments);
}

std::string UriBelow(std::string_view folderUri, std::string_view relative) {
  std::string uri(folderUri);
  while (!uri.empty() && uri.back() == '/') uri.pop_back();
  for (std::size_t start = 0; start <= relative.size();) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    uri += '/';
    AppendEncoded(uri, relative.substr(start, end - start));
    start = end + 1;
  }
  return uri;
}

std::string DirectoryUri(const std::string& directory) {
  std::size_t rest = 0;
  const std::string root = RootOf(directory, rest);
  std::vector<std::string> segments;
  AddSegments(segments, directory, rest);
  std::string uri = FileUri(root, segments);
  if (uri.back() != '/') uri += '/';
  return uri;
}


namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> PathOfFileUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < kScheme.size(); ++i)
    if ((uri[i] | 0x20) != kScheme[i]) return std::nullopt;  // the scheme in any case
  uri.remove_prefix(kScheme.size());
  uri = uri.substr(0, uri.find_first_of("?#"));
  const std::size_t slash = std::min(uri.find('/'), uri.size());
  const std::string host = Decoded(uri.substr(0, slash));
  std::string path = Decoded(uri.substr(slash));
  if (path.empty()) path = "/";
#ifdef _WIN32
  if (!host.empty() && host != "localhost") path = "//" + host + path;
  else if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);  // /C:/dir
  for (char& c : path)
    if (c == '/') c = '\\';
#else
  if (!host.empty() && host != "localhost") return std::nullopt;
#endif
  return path;
}
