#include "my_form.h"

#include <shellapi.h>

#include <commctrl.h>

#include <algorithm>
#include <string_view>

#include "form_design.h"
#include "platform.h"
#include "report_view.h"
#include "win32_text.h"
#include "window_check.h"

namespace {

constexpr wchar_t kClassName[] = L"TMyForm";
const std::wstring kCaption = Widen(kFormCaption);
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// A font of the design at `pixelHeight`, the characters' height.
HFONT CreateDesignFont(const DesignFont& design, int pixelHeight) {
  LOGFONTW lf{};
  lf.lfHeight = -pixelHeight;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfQuality = DRAFT_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  lstrcpynW(lf.lfFaceName, Widen(design.face).c_str(), LF_FACESIZE);
  return CreateFontIndirectW(&lf);
}

// How wide `text` is in `font`, in pixels.
int TextWidth(HFONT font, const std::wstring& text) {
  const HDC dc = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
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

int TMyForm::Scaled(int pixels) const { return ScaledToDpi(pixels, dpi_); }

TMyForm::TMyForm(int dpi) : OpenFile{} {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  RegisterFormClass(instance, WindowProc);
  RegisterReportView(instance);
  dpi_ = dpi > 0 ? dpi : ScreenDpi();
  windowFont_ = CreateDesignFont(kWindowFont, Scaled(kWindowFont.pixelHeight));
  narrowFont_ = CreateDesignFont(kNarrowFont, Scaled(kNarrowFont.pixelHeight));
  memoFont_ = CreateDesignFont(kMemoFont, Scaled(kMemoFont.pixelHeight));
  // Without Arial Narrow the font put in its place may be wider: the label
  // keeps its text on one line, in a smaller size if it must.
  const std::wstring label = Widen(kLabelText);
  labelFont_ = CreateDesignFont(kNarrowFont, LabelFontHeight(dpi_, [&](int height) {
                                  const HFONT font = CreateDesignFont(kNarrowFont, height);
                                  const int width = TextWidth(font, label);
                                  DeleteObject(font);
                                  return width;
                                }));
  labelTextWidth_ = TextWidth(labelFont_, label);

  RECT bounds{0, 0, Scaled(kRestoredBounds.width), Scaled(kRestoredBounds.height)};
  AdjustWindowRectEx(&bounds, kFormStyle, FALSE, 0);
  // Scripts may be dropped on it from Explorer.
  hwnd_ = CreateWindowExW(WS_EX_ACCEPTFILES, kClassName, kCaption.c_str(), kFormStyle,
                          Scaled(kRestoredBounds.left), Scaled(kRestoredBounds.top),
                          bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr,
                          nullptr, instance, this);

  const FormControls& c = kControls;
  TNome = AddControl(L"EDIT", c.TNome, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kTNome);
  bFile = AddControl(L"BUTTON", c.bFile, WS_TABSTOP | BS_PUSHBUTTON, kBFile);
  // The default button: Enter in the path field presses it.
  bOK = AddControl(L"BUTTON", c.bOK, WS_TABSTOP | BS_DEFPUSHBUTTON, kBOk);
  bFim = AddControl(L"BUTTON", c.bFim, WS_TABSTOP | BS_PUSHBUTTON, kBFim);
  // Read-only, lines wrap at its width, a vertical scroll bar only; it lays
  // out only the lines in view, so that a long report shows at once.
  MSaida = AddControl(kReportViewClass, c.MSaida, WS_TABSTOP | WS_BORDER | WS_VSCROLL, kMSaida);
  LNome = AddControl(L"STATIC", c.LNome, SS_LEFTNOWORDWRAP, kLNome);
  SendMessageW(LNome, WM_SETFONT, reinterpret_cast<WPARAM>(labelFont_), FALSE);
  // Tab follows the order of the controls among their siblings.
  const std::pair<const char*, HWND> named[] = {{c.bOK.name, bOK},       {c.bFim.name, bFim},
                                                {c.bFile.name, bFile},   {c.MSaida.name, MSaida},
                                                {c.TNome.name, TNome},   {c.LNome.name, LNome}};
  for (const char* name : kTabOrder)
    for (const auto& [controlName, control] : named)
      if (std::string_view(name) == controlName)
        SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  LayOut();

  openFileName_.assign(32768, L'\0');
  OpenFile.lStructSize = sizeof OpenFile;
  OpenFile.hwndOwner = hwnd_;
  OpenFile.lpstrFile = openFileName_.data();
  OpenFile.nMaxFile = static_cast<DWORD>(openFileName_.size());
  OpenFile.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;

  showMessage = [this](const std::wstring& text) {
    MessageBoxW(hwnd_, text.c_str(), kCaption.c_str(), MB_OK);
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
  DeleteObject(labelFont_);
}

HWND TMyForm::AddControl(const wchar_t* className, const ControlDesign& design, DWORD style, int id) {
  // Placed by LayOut once all are there.
  const HWND control = CreateWindowExW(
      0, className, Widen(design.text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, hwnd_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  const HFONT font = design.font == &kNarrowFont ? narrowFont_
                     : design.font == &kMemoFont ? memoFont_
                                                 : windowFont_;
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

void TMyForm::LayOut() {
  if (!LNome) return;  // WM_SIZE while the controls are being made
  RECT client;
  GetClientRect(hwnd_, &client);
  const FormLayout l = LayOutForm(client.right, client.bottom, dpi_, labelTextWidth_);
  const std::pair<HWND, Bounds> places[] = {{bOK, l.bOK},       {bFim, l.bFim},   {bFile, l.bFile},
                                            {MSaida, l.MSaida}, {TNome, l.TNome}, {LNome, l.LNome}};
  HDWP moves = BeginDeferWindowPos(6);
  for (const auto& [control, b] : places)
    if (moves)
      moves = DeferWindowPos(moves, control, nullptr, b.left, b.top, b.width, b.height,
                             SWP_NOZORDER | SWP_NOACTIVATE);
  if (moves) EndDeferWindowPos(moves);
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

void TMyForm::setPath(const std::string& path) { SetWindowTextW(TNome, Widen(path).c_str()); }

void TMyForm::bFimClick() { DestroyWindow(hwnd_); }

LRESULT CALLBACK TMyForm::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<TMyForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_SIZE:
      if (form) form->LayOut();
      return 0;
    case WM_GETMINMAXINFO:
      // No smaller than the controls need to stay whole.
      if (form) {
        RECT least{0, 0, MinimumClientWidth(form->dpi_), MinimumClientHeight(form->dpi_)};
        AdjustWindowRectEx(&least, kFormStyle, FALSE, 0);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = {least.right - least.left, least.bottom - least.top};
        return 0;
      }
      break;
    case WM_DROPFILES:
      // A script dropped on the window: checked as if typed and OK pressed.
      if (form) {
        const auto drop = reinterpret_cast<HDROP>(wParam);
        const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        if (length > 0 && DragQueryFileW(drop, 0, path.data(), length + 1) == length) {
          path.resize(length);
          SetWindowTextW(form->TNome, path.c_str());
          DragFinish(drop);
          SetForegroundWindow(hwnd);
          form->bOKClick();
        } else {
          DragFinish(drop);
        }
      }
      return 0;
    case DM_GETDEFID:
      // Enter, through the dialog-style message loop, presses OK.
      return MAKELRESULT(kBOk, DC_HASDEFID);
    case WM_COMMAND:
      if (form && HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
          case kBOk: form->bOKClick(); return 0;
          case kBFile: form->bFileClick(); return 0;
          case kBFim: form->bFimClick(); return 0;
        }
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
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
      // Only top-level windows are told of new colours (high contrast):
      // the report, which paints with them, repaints.
      if (form) SendMessageW(form->MSaida, message, wParam, lParam);
      break;
    case WM_DESTROY:
      // The main window: closing it, or End, ends the program.
      if (form) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
