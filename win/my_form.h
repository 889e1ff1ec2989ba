#pragma once

#include <windows.h>
#include <commdlg.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "form_design.h"
#include "script_file.h"

// The controls' identifiers, as GetDlgItem finds them.
enum ControlId { kTNome = 101, kBFile, kBOk, kBFim, kMSaida, kLNome };

// The tool's one window on Windows: the path field, Select, OK and End, and
// the report.
class TMyForm {
 public:
  // `dpi` 0 takes the screen's.
  explicit TMyForm(int dpi = 0);
  ~TMyForm();
  TMyForm(const TMyForm&) = delete;
  TMyForm& operator=(const TMyForm&) = delete;

  HWND Handle() const { return hwnd_; }
  std::int32_t tabWidth() const { return Tag; }
  void setTabWidth(std::int32_t width) { Tag = width; }
  // The path field's text, from a UTF-8 path.
  void setPath(const std::string& path);
  // Maximized, the path field taking the keys.
  void showAtStart() {
    ShowWindow(hwnd_, SW_SHOWMAXIMIZED);
    SetFocus(TNome);
  }

  HWND bOK = nullptr;
  HWND bFim = nullptr;
  HWND bFile = nullptr;
  HWND MSaida = nullptr;
  OPENFILENAMEW OpenFile;
  HWND TNome = nullptr;
  HWND LNome = nullptr;

  // How a message reaches the user: a modal box with an OK button. Tests
  // replace it, as they replace running the file-open dialog (true when the
  // user confirmed a file).
  std::function<void(const std::wstring& text)> showMessage;
  std::function<bool(OPENFILENAMEW& dialog)> runOpenFile;
  ScriptFiles* files = &SystemFiles();

  void bOKClick();
  void bFileClick();
  void bFimClick();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND AddControl(const wchar_t* className, const ControlDesign& design, DWORD style, int id);
  // Puts the controls where the design has them, or where they still fit
  // when the client area is smaller.
  void LayOut();
  int Scaled(int pixels) const;

  HWND hwnd_ = nullptr;
  int dpi_ = 96;
  HFONT windowFont_ = nullptr;
  HFONT narrowFont_ = nullptr;
  HFONT memoFont_ = nullptr;
  HFONT labelFont_ = nullptr;
  int labelTextWidth_ = 0;
  std::vector<wchar_t> openFileName_;  // the dialog's file name buffer
  HWND focus_ = nullptr;               // the control to focus again on activation
  std::int32_t Tag = 4;                // the tab width for indentation
};

// The text of a window or control.
std::wstring WindowText(HWND hwnd);
