#pragma once

#include <windows.h>
#include <commdlg.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "script_file.h"

// The controls' identifiers, as GetDlgItem finds them.
enum ControlId { kTNome = 101, kBFile, kBOk, kBFim, kMSaida, kLNome };

// The tool's one window on Windows: the path field, Select, OK and End, and
// the report.
class TMyForm {
 public:
  TMyForm();
  ~TMyForm();
  TMyForm(const TMyForm&) = delete;
  TMyForm& operator=(const TMyForm&) = delete;

  HWND Handle() const { return hwnd_; }
  std::int32_t tabWidth() const { return Tag; }
  void setTabWidth(std::int32_t width) { Tag = width; }

  HWND bOK;
  HWND bFim;
  HWND bFile;
  HWND MSaida;
  OPENFILENAMEW OpenFile;
  HWND TNome;
  HWND LNome;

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
  // A control's place in the design's pixels, before scaling to the screen.
  struct Bounds {
    int left, top, width, height;
  };
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND AddControl(const wchar_t* className, const wchar_t* text, DWORD style, int id,
                  Bounds design, HFONT font);
  int Scaled(int pixels) const;

  HWND hwnd_ = nullptr;
  int dpi_ = 96;
  HFONT windowFont_ = nullptr;
  HFONT narrowFont_ = nullptr;
  HFONT memoFont_ = nullptr;
  std::vector<wchar_t> openFileName_;  // the dialog's file name buffer
  HWND focus_ = nullptr;               // the control to focus again on activation
  std::int32_t Tag = 4;                // the tab width for indentation
};

// The text of a window or control.
std::wstring WindowText(HWND hwnd);
