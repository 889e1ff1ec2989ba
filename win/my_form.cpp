#include "my_form.h"

#include <commctrl.h>

#include <algorithm>

#include "platform.h"
#include "win32_text.h"
#include "window_check.h"

namespace {

constexpr wchar_t kClassName[] = L"TMyForm";
constexpr wchar_t kCaption[] = L"Additional syntax checking in AutoHotkey";

// A font of the design: the height is the characters' height in pixels.
HFONT DesignFont(const wchar_t* face, int pixelHeight) {
  LOGFONTW lf{};
  lf.lfHeight = -pixelHeight;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfQuality = DRAFT_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectW(&lf);
}

// The screen's DPI, for a program that tells Windows it scales itself.
int ScreenDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

void RegisterFormClass(HINSTANCE instance, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), 0));
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);  // fails harmlessly when a second window registers it again
}

// The memo is read-only: Tab moves on from it instead of going into it.
LRESULT CALLBACK MemoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR) {
  const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
  if (message == WM_GETDLGCODE) return result & ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
  return result;
}

// The report's lines as the memo shows them: joined with CR LF, in UTF-16.
std::wstring MemoText(const std::vector<std::string>& lines) {
  std::string joined;
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  joined.reserve(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += "\r\n";
    joined += lines[i];
  }
  return Widen(joined);
}

}  // namespace

std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

int TMyForm::Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }

TMyForm::TMyForm() : OpenFile{} {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterFormClass(instance, WindowProc);
  dpi_ = ScreenDpi();
  windowFont_ = DesignFont(L"Arial", Scaled(16));
  narrowFont_ = DesignFont(L"Arial Narrow", Scaled(16));
  memoFont_ = DesignFont(L"Arial", Scaled(13));

  // Restored at left 339, top 116 with a client area of 670 by 516; the
  // controls are laid out for a maximized window and reach beyond it.
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  RECT bounds{0, 0, Scaled(670), Scaled(516)};
  AdjustWindowRectEx(&bounds, style, FALSE, 0);
  hwnd_ = CreateWindowExW(0, kClassName, kCaption, style, Scaled(339), Scaled(116),
                          bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr,
                          nullptr, instance, this);

  // Created in tab order: the path field, Select, OK, End, the report.
  TNome = AddControl(L"EDIT", L"", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kTNome,
                     {176, 8, 1026, 28}, narrowFont_);
  bFile = AddControl(L"BUTTON", L"Select", WS_TABSTOP | BS_PUSHBUTTON, kBFile, {1204, 8, 75, 25},
                     windowFont_);
  bOK = AddControl(L"BUTTON", L"OK", WS_TABSTOP | BS_PUSHBUTTON, kBOk, {1128, 48, 75, 25},
                   narrowFont_);
  bFim = AddControl(L"BUTTON", L"End", WS_TABSTOP | BS_PUSHBUTTON, kBFim, {544, 656, 75, 25},
                    narrowFont_);
  // Read-only, lines wrap at its width, a vertical scroll bar only.
  MSaida = AddControl(L"EDIT", L"",
                      WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                          ES_AUTOVSCROLL,
                      kMSaida, {40, 80, 1182, 560}, memoFont_);
  SendMessageW(MSaida, EM_SETLIMITTEXT, 0, 0);  // no limit: a report can be very long
  SetWindowSubclass(MSaida, MemoProc, 0, 0);
  LNome = AddControl(L"STATIC", L"AutoHotkey Source", SS_LEFT, kLNome, {40, 13, 116, 20},
                     narrowFont_);

  openFileName_.assign(32768, L'\0');
  OpenFile.lStructSize = sizeof OpenFile;
  OpenFile.hwndOwner = hwnd_;
  OpenFile.lpstrFile = openFileName_.data();
  OpenFile.nMaxFile = static_cast<DWORD>(openFileName_.size());
  OpenFile.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;

  showMessage = [this](const std::wstring& text) {
    MessageBoxW(hwnd_, text.c_str(), kCaption, MB_OK);
  };
  runOpenFile = [](OPENFILENAMEW& dialog) { return GetOpenFileNameW(&dialog) != FALSE; };
}

TMyForm::~TMyForm() {
  if (IsWindow(hwnd_)) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  DeleteObject(windowFont_);
  DeleteObject(narrowFont_);
  DeleteObject(memoFont_);
}

HWND TMyForm::AddControl(const wchar_t* className, const wchar_t* text, DWORD style, int id,
                         Bounds design, HFONT font) {
  const HWND control = CreateWindowExW(
      0, className, text, WS_CHILD | WS_VISIBLE | style, Scaled(design.left), Scaled(design.top),
      Scaled(design.width), Scaled(design.height), hwnd_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

void TMyForm::bOKClick() {
  // A large script takes a moment: the busy cursor says so until the report
  // is up, and is gone before any message box.
  const HCURSOR previous = SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)));  // IDC_WAIT
  const WindowCheck check =
      CheckForWindow(Narrow(WindowText(TNome)), Tag, UserDecimalSeparator(), *files);
  if (check.showReport) SetWindowTextW(MSaida, MemoText(check.lines).c_str());
  SetCursor(previous);
  for (const std::string& text : check.messages) showMessage(Widen(text));
}

void TMyForm::bFileClick() {
  const std::wstring current = WindowText(TNome);
  const std::size_t n = std::min(current.size(), openFileName_.size() - 1);
  std::copy_n(current.begin(), n, openFileName_.begin());
  openFileName_[n] = L'\0';
  OpenFile.lpstrFilter = L"All files\0*.ahk\0";
  OpenFile.nFilterIndex = 1;
  if (runOpenFile(OpenFile)) SetWindowTextW(TNome, OpenFile.lpstrFile);
}

void TMyForm::bFimClick() { DestroyWindow(hwnd_); }

LRESULT CALLBACK TMyForm::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<TMyForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (form && HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
          case kBOk: form->bOKClick(); return 0;
          case kBFile: form->bFileClick(); return 0;
          case kBFim: form->bFimClick(); return 0;
        }
      }
      break;
    case WM_CTLCOLORSTATIC:
      // The report reads on the window colour, as an editable text would.
      if (form && reinterpret_cast<HWND>(lParam) == form->MSaida) {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    case WM_ACTIVATE:
      // As a dialog does: the focus comes back to where it was.
      if (form) {
        if (LOWORD(wParam) == WA_INACTIVE) {
          form->focus_ = GetFocus();
        } else {
          SetFocus(form->focus_ && IsChild(hwnd, form->focus_) ? form->focus_ : form->TNome);
          return 0;
        }
      }
      break;
    case WM_DESTROY:
      // The main window: closing it, or End, ends the program.
      if (form) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
