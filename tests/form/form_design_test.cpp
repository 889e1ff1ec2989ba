#include "form_design.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::pair<const char*, Bounds>> Controls(const FormLayout& l) {
  return {{"bOK", l.bOK},       {"bFim", l.bFim},   {"bFile", l.bFile},
          {"MSaida", l.MSaida}, {"TNome", l.TNome}, {"LNome", l.LNome}};
}

bool Overlap(const Bounds& a, const Bounds& b) {
  return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

Bounds Scaled(const Bounds& b, int dpi) {
  return {ScaledToDpi(b.left, dpi), ScaledToDpi(b.top, dpi), ScaledToDpi(b.width, dpi),
          ScaledToDpi(b.height, dpi)};
}

TEST(FormDesign, TheDesignHoldsWhenTheClientAreaHoldsIt) {
  for (const int dpi : {96, 120, 144, 168}) {
    EXPECT_EQ(DesignClientWidth(dpi), ScaledToDpi(1279, dpi));
    EXPECT_EQ(DesignClientHeight(dpi), ScaledToDpi(681, dpi));
    const FormLayout want{Scaled(kDesign.bOK, dpi),    Scaled(kDesign.bFim, dpi),
                          Scaled(kDesign.bFile, dpi),  Scaled(kDesign.MSaida, dpi),
                          Scaled(kDesign.TNome, dpi),  Scaled(kDesign.LNome, dpi)};
    EXPECT_EQ(LayOutForm(DesignClientWidth(dpi), DesignClientHeight(dpi), dpi, 0), want) << dpi;
    EXPECT_EQ(LayOutForm(3840, 2160, dpi, 0), want) << dpi;
  }
  EXPECT_EQ(LayOutForm(1920, 1080 - 60 - 23, 96, 0).MSaida, (Bounds{40, 80, 1182, 560}));
}

// High scaling on a laptop's screen, a restored window, and less than the
// least: every control whole, none on another, Select and OK at the
// memo's right edge and End below its centre.
TEST(FormDesign, ASmallerClientAreaKeepsEveryControlWholeAndApart) {
  struct Case {
    int dpi, width, height;
  };
  const Case cases[] = {
      {144, 1920, 1080 - 60 - 34},  // 150 %, maximized above a taskbar
      {168, 1920, 1080 - 60 - 39},  // 175 %
      {96, 670, 516},               // restored, as designed
      {144, 1005, 774},             // restored at 150 %
      {96, 1279, 600},              // only the height lacks
      {96, MinimumClientWidth(96), MinimumClientHeight(96)},
  };
  for (const Case& c : cases) {
    const FormLayout l = LayOutForm(c.width, c.height, c.dpi, 0);
    const auto controls = Controls(l);
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const auto& [name, b] = controls[i];
      EXPECT_TRUE(b.left >= 0 && b.top >= 0 && b.right() <= c.width && b.bottom() <= c.height)
          << name << " at " << c.dpi << " dpi in " << c.width << "x" << c.height;
      for (std::size_t j = i + 1; j < controls.size(); ++j)
        EXPECT_FALSE(Overlap(b, controls[j].second)) << name << " and " << controls[j].first;
    }
    const int s = c.dpi;
    EXPECT_EQ(l.MSaida.right() - l.bOK.right(), ScaledToDpi(1222, s) - ScaledToDpi(1203, s));
    EXPECT_EQ(l.bFile.right() - l.MSaida.right(), ScaledToDpi(1279, s) - ScaledToDpi(1222, s));
    const int offset = 2 * ScaledToDpi(544, s) + ScaledToDpi(75, s) - 2 * ScaledToDpi(40, s) - ScaledToDpi(1182, s);
    EXPECT_NEAR(2 * l.bFim.left + l.bFim.width - 2 * l.MSaida.left - l.MSaida.width, offset, 1);
    EXPECT_EQ(l.bFim.top - l.MSaida.bottom(), ScaledToDpi(16, s));
    // The fixed parts keep their sizes.
    EXPECT_EQ(l.TNome.left, ScaledToDpi(176, s));
    EXPECT_EQ(l.bOK.width, ScaledToDpi(75, s));
  }
  // Smaller still, the window stops shrinking; the layout stays at its least.
  EXPECT_EQ(LayOutForm(100, 50, 96, 0),
            LayOutForm(MinimumClientWidth(96), MinimumClientHeight(96), 96, 0));
}

TEST(FormDesign, TheLabelGrowsToItsTextShortOfThePathField) {
  struct Case {
    int dpi, text, width;
  };
  const Case cases[] = {
      {96, 90, 116}, {96, 116, 116}, {96, 117, 117}, {96, 132, 132}, {96, 200, 132},
      {144, 170, 174}, {144, 190, 190}, {144, 250, 198},
  };
  for (const Case& c : cases) {
    const Bounds label = LayOutForm(4000, 4000, c.dpi, c.text).LNome;
    EXPECT_EQ(label.width, c.width) << c.text << " at " << c.dpi;
    EXPECT_EQ(label.left, ScaledToDpi(40, c.dpi));
    EXPECT_LT(label.right(), ScaledToDpi(176, c.dpi));
  }
  // A font too wide even for that is made smaller until the text fits.
  EXPECT_EQ(LabelFontHeight(96, [](int height) { return height * 7; }), 16);
  EXPECT_EQ(LabelFontHeight(96, [](int height) { return height * 9; }), 14);  // 126 <= 132
  EXPECT_EQ(LabelFontHeight(144, [](int height) { return height * 9; }), 22);
}

}  // namespace
