// make_icon OUT.ico: draws the program's icon, a warning sign, at the sizes
// Windows asks for, and writes it as an .ico file. Runs on the build machine.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Colour {
  double b, g, r, a;
};

constexpr Colour kClear{0, 0, 0, 0};
constexpr Colour kFill{0x05, 0xB7, 0xF2, 1};     // amber
constexpr Colour kEdge{0x00, 0x45, 0x5A, 1};     // dark brown
constexpr Colour kMark{0x2B, 0x2B, 0x2B, 1};     // the exclamation mark

// Distance from (x, y) to the line through a and b, positive on the inside
// of a triangle given clockwise in a y-down frame.
double EdgeDistance(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  return ((x - ax) * dy - (y - ay) * dx) / std::hypot(dx, dy) * -1;
}

// The colour at a point of the unit square.
Colour At(double x, double y) {
  const double d = std::min({EdgeDistance(x, y, 0.5, 0.06, 0.97, 0.91),
                             EdgeDistance(x, y, 0.97, 0.91, 0.03, 0.91),
                             EdgeDistance(x, y, 0.03, 0.91, 0.5, 0.06)});
  if (d < 0) return kClear;
  if (d < 0.07) return kEdge;
  const bool bar = std::fabs(x - 0.5) < 0.065 - (y - 0.33) * 0.05 && y > 0.33 && y < 0.66;
  const bool dot = std::hypot(x - 0.5, y - 0.77) < 0.065;
  return bar || dot ? kMark : kFill;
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
  constexpr int kSamples = 4;  // per side of a pixel, for smooth edges
  std::vector<bool> clear;
  for (int row = size - 1; row >= 0; --row) {
    for (int col = 0; col < size; ++col) {
      Colour sum{0, 0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Colour c = At((col + (sx + 0.5) / kSamples) / size, (row + (sy + 0.5) / kSamples) / size);
          sum = {sum.b + c.b * c.a, sum.g + c.g * c.a, sum.r + c.r * c.a, sum.a + c.a};
        }
      }
      const double a = sum.a / (kSamples * kSamples);
      auto channel = [&](double v) {
        return static_cast<std::uint8_t>(sum.a > 0 ? std::lround(v / sum.a) : 0);
      };
      out.push_back(channel(sum.b));
      out.push_back(channel(sum.g));
      out.push_back(channel(sum.r));
      out.push_back(static_cast<std::uint8_t>(std::lround(a * 255)));
      clear.push_back(a == 0);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUT.ico\n");
    return 2;
  }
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

  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out)) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
