#pragma once

#include <functional>

// The window's design, as both windows draw it: its caption, fonts and the
// controls' places in pixels at 96 DPI, and how those places follow a
// client area that is smaller than the design.

inline constexpr char kFormCaption[] = "Additional syntax checking in AutoHotkey";

// A font of the design: variable pitch, ANSI, draft quality.
struct DesignFont {
  const char* face;
  int pixelHeight;  // the characters' height
};
inline constexpr DesignFont kWindowFont{"Arial", 16};
inline constexpr DesignFont kNarrowFont{"Arial Narrow", 16};  // OK, End, the path and its label
inline constexpr DesignFont kMemoFont{"Arial", 13};

// A control of the window: its field's name in TMyForm, its text at
// start, its font.
struct ControlDesign {
  const char* name;
  const char* text;
  const DesignFont* font;
};

struct FormControls {
  ControlDesign bOK;     // push button: runs the check
  ControlDesign bFim;    // push button: ends the program
  ControlDesign bFile;   // push button: chooses the script through OpenFile
  ControlDesign MSaida;  // read-only memo: the report
  ControlDesign TNome;   // single-line edit: the script's path
  ControlDesign LNome;   // label: names the path field
};

inline constexpr FormControls kControls{
    {"bOK", "OK", &kNarrowFont},
    {"bFim", "End", &kNarrowFont},
    {"bFile", "Select", &kWindowFont},
    {"MSaida", "", &kMemoFont},
    {"TNome", "", &kNarrowFont},
    {"LNome", "AutoHotkey Source", &kNarrowFont},
};
inline constexpr const char* kLabelText = kControls.LNome.text;

// The order in which Tab moves the focus.
inline constexpr const char* kTabOrder[] = {"TNome", "bFile", "bOK", "bFim", "MSaida"};

struct Bounds {
  int left, top, width, height;
  int right() const { return left + width; }
  int bottom() const { return top + height; }
  bool operator==(const Bounds&) const = default;
};

// Every control's place, in the fields' order of the window.
struct FormLayout {
  Bounds bOK, bFim, bFile, MSaida, TNome, LNome;
  bool operator==(const FormLayout&) const = default;
};

inline constexpr FormLayout kDesign{
    {1128, 48, 75, 25},   // bOK
    {544, 656, 75, 25},   // bFim
    {1204, 8, 75, 25},    // bFile
    {40, 80, 1182, 560},  // MSaida
    {176, 8, 1026, 28},   // TNome
    {40, 13, 116, 20},    // LNome
};

// The restored window: its place on the screen and its client area. The
// controls are laid out for a maximized window and need more.
inline constexpr Bounds kRestoredBounds{339, 116, 670, 516};

// `pixels` of the design at `dpi`.
int ScaledToDpi(int pixels, int dpi);

// The client area that holds the whole design at `dpi`: 1279 by 681 at 96.
int DesignClientWidth(int dpi);
int DesignClientHeight(int dpi);

// The smallest client area at `dpi` in which every control is still whole
// and usable: the windows keep themselves at least this large.
int MinimumClientWidth(int dpi);
int MinimumClientHeight(int dpi);

// The controls' places at `dpi` in a client area of `width` by `height`
// device pixels, with the label's text `labelTextWidth` pixels wide. When
// the client area holds the design, that is the design, scaled. When it is
// smaller, the memo and the path field give up width, and the memo height:
// Select and OK move with the memo's right edge, End with its centre and
// bottom. The label grows to its text, short of the path field.
FormLayout LayOutForm(int width, int height, int dpi, int labelTextWidth);

// The widest the label may be at `dpi`: up to the path field.
int MaxLabelWidth(int dpi);

// The largest height of the label's font, from the design's down, at which
// `textWidth` (the width of the label's text in a font of that height)
// leaves the text on one line short of the path field.
int LabelFontHeight(int dpi, const std::function<int(int pixelHeight)>& textWidth);
