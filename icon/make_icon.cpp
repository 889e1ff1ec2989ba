// make_icon ico OUT.ico | png SIZE OUT.png | svg OUT.svg: draws the
// programs' icon, a warning sign: as an .ico file at the sizes Windows asks
// for, as a PNG image of one size, or as an SVG drawing of the same shapes.
// Runs on the build machine.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Colour {
  double b, g, r, a;
};

constexpr Colour kClear{0, 0, 0, 0};
constexpr Colour kFill{0x05, 0xB7, 0xF2, 1};     // amber
constexpr Colour kEdge{0x00, 0x45, 0x5A, 1};     // dark brown
constexpr Colour kMark{0x2B, 0x2B, 0x2B, 1};     // the exclamation mark

// The sign's corners, clockwise in a y-down unit square; the width of its
// edge; the exclamation mark's bar (from top to bottom, narrowing) and dot.
constexpr double kCorners[3][2] = {{0.5, 0.06}, {0.97, 0.91}, {0.03, 0.91}};
constexpr double kEdgeWidth = 0.07;
constexpr double kBarTop = 0.33, kBarBottom = 0.66, kBarHalfWidth = 0.065, kBarNarrowing = 0.05;
constexpr double kDotY = 0.77, kDotRadius = 0.065;

// Distance from (x, y) to the line through a and b, positive on the inside
// of a triangle given clockwise in a y-down frame.
double EdgeDistance(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  return ((x - ax) * dy - (y - ay) * dx) / std::hypot(dx, dy) * -1;
}

// The colour at a point of the unit square.
Colour At(double x, double y) {
  double d = 1;
  for (int i = 0; i < 3; ++i) {
    const double* a = kCorners[i];
    const double* b = kCorners[(i + 1) % 3];
    d = std::min(d, EdgeDistance(x, y, a[0], a[1], b[0], b[1]));
  }
  if (d < 0) return kClear;
  if (d < kEdgeWidth) return kEdge;
  const bool bar = std::fabs(x - 0.5) < kBarHalfWidth - (y - kBarTop) * kBarNarrowing &&
                   y > kBarTop && y < kBarBottom;
  const bool dot = std::hypot(x - 0.5, y - kDotY) < kDotRadius;
  return bar || dot ? kMark : kFill;
}

// The pixel at (col, row) of an image `size` pixels wide, sampled
// `kSamples` times per side for smooth edges: colour channels and alpha from
// 0 to 255.
struct Pixel {
  std::uint8_t r, g, b, a;
};

Pixel PixelAt(int col, int row, int size) {
  constexpr int kSamples = 4;
  Colour sum{0, 0, 0, 0};
  for (int sy = 0; sy < kSamples; ++sy) {
    for (int sx = 0; sx < kSamples; ++sx) {
      const Colour c = At((col + (sx + 0.5) / kSamples) / size, (row + (sy + 0.5) / kSamples) / size);
      sum = {sum.b + c.b * c.a, sum.g + c.g * c.a, sum.r + c.r * c.a, sum.a + c.a};
    }
  }
  auto channel = [&](double v) {
    return static_cast<std::uint8_t>(sum.a > 0 ? std::lround(v / sum.a) : 0);
  };
  return {channel(sum.r), channel(sum.g), channel(sum.b),
          static_cast<std::uint8_t>(std::lround(sum.a / (kSamples * kSamples) * 255))};
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// One image of the icon: a 32-bit bitmap, bottom-up, then its mask.
std::vector<std::uint8_t> Image(int size) {
  std::vector<std::uint8_t> out;
  Put32(out, 40);
  Put32(out, size);
  Put32(out, size * 2);  // the bitmap and its mask
  Put16(out, 1);
  Put16(out, 32);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  std::vector<bool> clear;
  for (int row = size - 1; row >= 0; --row) {
    for (int col = 0; col < size; ++col) {
      const Pixel p = PixelAt(col, row, size);
      out.insert(out.end(), {p.b, p.g, p.r, p.a});
      clear.push_back(p.a == 0);
    }
  }
  const int maskRow = (size + 31) / 32 * 4;
  for (int row = 0; row < size; ++row) {
    std::vector<std::uint8_t> bits(maskRow, 0);
    for (int col = 0; col < size; ++col)
      if (clear[row * size + col]) bits[col / 8] |= static_cast<std::uint8_t>(0x80 >> (col % 8));
    out.insert(out.end(), bits.begin(), bits.end());
  }
  return out;
}

std::vector<std::uint8_t> Ico() {
  const int sizes[] = {16, 24, 32, 48, 64};
  std::vector<std::vector<std::uint8_t>> images;
  for (int size : sizes) images.push_back(Image(size));

  std::vector<std::uint8_t> file;
  Put16(file, 0);
  Put16(file, 1);  // an icon
  Put16(file, static_cast<std::uint16_t>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    file.push_back(static_cast<std::uint8_t>(sizes[i]));
    file.push_back(static_cast<std::uint8_t>(sizes[i]));
    file.push_back(0);
    file.push_back(0);
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, static_cast<std::uint32_t>(images[i].size()));
    Put32(file, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
  return file;
}

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
  PutBig32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBig32(png, Crc32(png.data() + start, png.size() - start));
}

// An RGBA image; the pixels go into the zlib stream as stored (uncompressed)
// blocks, which every PNG reader takes.
std::vector<std::uint8_t> Png(int size) {
  std::vector<std::uint8_t> raw;
  for (int row = 0; row < size; ++row) {
    raw.push_back(0);  // no filter
    for (int col = 0; col < size; ++col) {
      const Pixel p = PixelAt(col, row, size);
      raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
    }
  }
  std::vector<std::uint8_t> zlib = {0x78, 0x01};
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    zlib.push_back(at + n == raw.size() ? 1 : 0);
    Put16(zlib, static_cast<std::uint16_t>(n));
    Put16(zlib, static_cast<std::uint16_t>(~n));
    zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + n);
    at += n;
  }
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(zlib, (b << 16) | a);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBig32(header, static_cast<std::uint32_t>(size));
  PutBig32(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", {});
  return png;
}

std::string Hex(const Colour& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<int>(c.r), static_cast<int>(c.g),
                static_cast<int>(c.b));
  return text;
}

// The corner of the inner triangle at corner i: where the two edges that
// meet there cross once moved inwards by the edge's width.
void InnerCorner(int i, double& x, double& y) {
  double lines[2][3];  // a*x + b*y = c, (a, b) the inward unit normal
  for (int k = 0; k < 2; ++k) {
    const double* p = kCorners[(i + (k == 0 ? 2 : 0)) % 3];
    const double* q = kCorners[(i + (k == 0 ? 0 : 1)) % 3];
    const double dx = q[0] - p[0], dy = q[1] - p[1], len = std::hypot(dx, dy);
    const double a = -dy / len, b = dx / len;
    lines[k][0] = a;
    lines[k][1] = b;
    lines[k][2] = a * p[0] + b * p[1] + kEdgeWidth;
  }
  const double det = lines[0][0] * lines[1][1] - lines[0][1] * lines[1][0];
  x = (lines[0][2] * lines[1][1] - lines[0][1] * lines[1][2]) / det;
  y = (lines[0][0] * lines[1][2] - lines[0][2] * lines[1][0]) / det;
}

std::vector<std::uint8_t> Svg() {
  constexpr double kScale = 256;
  auto n = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v * kScale);
    return std::string(text);
  };
  std::string outer, inner;
  for (int i = 0; i < 3; ++i) {
    double x, y;
    InnerCorner(i, x, y);
    outer += (i ? " " : "") + n(kCorners[i][0]) + "," + n(kCorners[i][1]);
    inner += (i ? " " : "") + n(x) + "," + n(y);
  }
  const double bottomHalf = kBarHalfWidth - (kBarBottom - kBarTop) * kBarNarrowing;
  const std::string bar = n(0.5 - kBarHalfWidth) + "," + n(kBarTop) + " " + n(0.5 + kBarHalfWidth) +
                          "," + n(kBarTop) + " " + n(0.5 + bottomHalf) + "," + n(kBarBottom) + " " +
                          n(0.5 - bottomHalf) + "," + n(kBarBottom);
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
      "  <polygon points=\"" + outer + "\" fill=\"" + Hex(kEdge) + "\"/>\n"
      "  <polygon points=\"" + inner + "\" fill=\"" + Hex(kFill) + "\"/>\n"
      "  <polygon points=\"" + bar + "\" fill=\"" + Hex(kMark) + "\"/>\n"
      "  <circle cx=\"" + n(0.5) + "\" cy=\"" + n(kDotY) + "\" r=\"" + n(kDotRadius) + "\" fill=\"" +
      Hex(kMark) + "\"/>\n"
      "</svg>\n";
  return {svg.begin(), svg.end()};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "";
  std::vector<std::uint8_t> file;
  const char* path = nullptr;
  if (kind == "ico" && argc == 3) {
    file = Ico();
    path = argv[2];
  } else if (kind == "png" && argc == 4 && std::atoi(argv[2]) > 0 && std::atoi(argv[2]) <= 1024) {
    file = Png(std::atoi(argv[2]));
    path = argv[3];
  } else if (kind == "svg" && argc == 3) {
    file = Svg();
    path = argv[2];
  } else {
    std::fprintf(stderr, "usage: make_icon ico OUT.ico | png SIZE OUT.png | svg OUT.svg\n");
    return 2;
  }
  std::FILE* out = std::fopen(path, "wb");
  if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out)) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", path);
    return 1;
  }
  return 0;
}
