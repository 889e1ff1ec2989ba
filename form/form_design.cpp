#include "form_design.h"

#include <algorithm>

namespace {

// What the shrinking layout keeps: a path field that shows a path, a memo
// that shows some lines.
constexpr int kMinPathWidth = 120;
constexpr int kMinMemoHeight = 60;
// The label stays this far short of the path field.
constexpr int kLabelGap = 4;

// The width and height that a client area may lack before the path field
// and the memo reach their least.
int MaxShrinkX(int dpi) {
  return ScaledToDpi(kDesign.TNome.width, dpi) - ScaledToDpi(kMinPathWidth, dpi);
}
int MaxShrinkY(int dpi) {
  return ScaledToDpi(kDesign.MSaida.height, dpi) - ScaledToDpi(kMinMemoHeight, dpi);
}

Bounds Scaled(const Bounds& b, int dpi) {
  return {ScaledToDpi(b.left, dpi), ScaledToDpi(b.top, dpi), ScaledToDpi(b.width, dpi),
          ScaledToDpi(b.height, dpi)};
}

}  // namespace

int ScaledToDpi(int pixels, int dpi) {
  // Rounded to the nearest pixel, as Windows' MulDiv does.
  const long long scaled = static_cast<long long>(pixels) * dpi;
  return static_cast<int>(scaled >= 0 ? (scaled + 48) / 96 : (scaled - 48) / 96);
}

int DesignClientWidth(int dpi) { return ScaledToDpi(kDesign.bFile.right(), dpi); }
int DesignClientHeight(int dpi) { return ScaledToDpi(kDesign.bFim.bottom(), dpi); }
int MinimumClientWidth(int dpi) { return DesignClientWidth(dpi) - MaxShrinkX(dpi); }
int MinimumClientHeight(int dpi) { return DesignClientHeight(dpi) - MaxShrinkY(dpi); }

int MaxLabelWidth(int dpi) {
  return ScaledToDpi(kDesign.TNome.left - kLabelGap - kDesign.LNome.left, dpi);
}

FormLayout LayOutForm(int width, int height, int dpi, int labelTextWidth) {
  FormLayout l{Scaled(kDesign.bOK, dpi),    Scaled(kDesign.bFim, dpi),  Scaled(kDesign.bFile, dpi),
               Scaled(kDesign.MSaida, dpi), Scaled(kDesign.TNome, dpi), Scaled(kDesign.LNome, dpi)};
  const int dx = std::clamp(DesignClientWidth(dpi) - width, 0, MaxShrinkX(dpi));
  const int dy = std::clamp(DesignClientHeight(dpi) - height, 0, MaxShrinkY(dpi));
  l.MSaida.width -= dx;
  l.MSaida.height -= dy;
  l.TNome.width -= dx;
  l.bFile.left -= dx;
  l.bOK.left -= dx;
  l.bFim.left -= dx / 2;
  l.bFim.top -= dy;
  l.LNome.width = std::clamp(labelTextWidth, l.LNome.width, MaxLabelWidth(dpi));
  return l;
}

int LabelFontHeight(int dpi, const std::function<int(int pixelHeight)>& textWidth) {
  int height = ScaledToDpi(kNarrowFont.pixelHeight, dpi);
  while (height > 1 && textWidth(height) > MaxLabelWidth(dpi)) --height;
  return height;
}
