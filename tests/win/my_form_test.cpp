// The Windows window driven through its controls, in the test's own process.
#include "my_form.h"
#include "platform.h"

#include <oleacc.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apply_settings.h"
#include "scratch_dir.h"
#include "timing_line.h"
#include "screenshot.h"
#include "test_files.h"
#include "win32_text.h"

namespace {

namespace fs = std::filesystem;

int Scaled(int pixels) {
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return MulDiv(pixels, dpi, 96);
}

// Gives `form` a client area of `width` by `height`.
void SetClientSize(HWND form, int width, int height) {
  RECT bounds{0, 0, width, height};
  AdjustWindowRectEx(&bounds, static_cast<DWORD>(GetWindowLongPtrW(form, GWL_STYLE)), FALSE, 0);
  SetWindowPos(form, nullptr, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT ClientBounds(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class WinFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.showMessage = [this](const std::wstring& text) { messages_.push_back(text); };
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    return scratch_.Write(name, bytes);
  }

  // What a user does: types the path, presses OK, reads the report.
  // The report, its timing line's figure taken out.
  std::wstring Check(const std::string& path) {
    SetWindowTextW(form_.TNome, Widen(path).c_str());
    SendMessageW(form_.bOK, BM_CLICK, 0, 0);
    return WithoutTime(WindowText(form_.MSaida));
  }

  ScratchDir scratch_;
  TMyForm form_;
  std::vector<std::wstring> messages_;
};

TEST_F(WinFormTest, LayoutAsDesigned) {
  const HWND form = form_.Handle();
  EXPECT_EQ(WindowText(form), L"Additional syntax checking in AutoHotkey");
  WINDOWPLACEMENT placement{sizeof placement};
  ASSERT_TRUE(GetWindowPlacement(form, &placement));
  EXPECT_EQ(placement.rcNormalPosition.left, Scaled(339));
  EXPECT_EQ(placement.rcNormalPosition.top, Scaled(116));
  RECT client;
  GetClientRect(form, &client);
  EXPECT_EQ(client.right, Scaled(670));
  EXPECT_EQ(client.bottom, Scaled(516));
  const LONG_PTR formStyle = GetWindowLongPtrW(form, GWL_STYLE);
  EXPECT_FALSE(formStyle & (WS_HSCROLL | WS_VSCROLL));
  // With room for the design, as maximized on a large screen, the controls
  // sit as designed.
  SetClientSize(form, Scaled(1279), Scaled(681));

  struct Control {
    HWND hwnd;
    RECT bounds;  // left, top, width, height
    const wchar_t* text;
    const wchar_t* face;
    int height;
  };
  const Control controls[] = {
      {form_.bOK, {1128, 48, 75, 25}, L"OK", L"Arial Narrow", 16},
      {form_.bFim, {544, 656, 75, 25}, L"End", L"Arial Narrow", 16},
      {form_.bFile, {1204, 8, 75, 25}, L"Select", L"Arial", 16},
      {form_.MSaida, {40, 80, 1182, 560}, L"", L"Arial", 13},
      {form_.TNome, {176, 8, 1026, 28}, L"", L"Arial Narrow", 16},
      {form_.LNome, {40, 13, 116, 20}, L"AutoHotkey Source", L"Arial Narrow", 16},
  };
  for (const Control& c : controls) {
    RECT r;
    GetWindowRect(c.hwnd, &r);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, Scaled(c.bounds.left)) << c.text;
    EXPECT_EQ(r.top, Scaled(c.bounds.top)) << c.text;
    EXPECT_EQ(r.right - r.left, Scaled(c.bounds.right)) << c.text;
    EXPECT_EQ(r.bottom - r.top, Scaled(c.bounds.bottom)) << c.text;
    EXPECT_EQ(WindowText(c.hwnd), c.text);
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(c.hwnd, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, c.face) << c.text;
    EXPECT_EQ(font.lfHeight, -Scaled(c.height)) << c.text;
    EXPECT_EQ(font.lfCharSet, ANSI_CHARSET) << c.text;
    EXPECT_EQ(font.lfQuality, DRAFT_QUALITY) << c.text;
    EXPECT_EQ(font.lfPitchAndFamily & 3, VARIABLE_PITCH) << c.text;
  }

  const LONG_PTR memo = GetWindowLongPtrW(form_.MSaida, GWL_STYLE);
  EXPECT_TRUE(memo & WS_VSCROLL);
  EXPECT_FALSE(memo & WS_HSCROLL);
}

// 150 % and 175 % maximized on the test's 1600 x 1000 desktop (smaller
// than the design at those scales), and restored at 100 % and 150 %:
// every control stays whole and apart, Select and OK at the memo's right
// edge.
TEST(WinFormLayout, FollowsASmallerClientArea) {
  const auto expectWholeAndApart = [](const TMyForm& form, const char* what) {
    RECT client;
    GetClientRect(form.Handle(), &client);
    const HWND controls[] = {form.bOK, form.bFim, form.bFile, form.MSaida, form.TNome, form.LNome};
    for (const HWND control : controls) {
      const RECT r = ClientBounds(control);
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
          << GetDlgCtrlID(control) << " " << what;
      for (const HWND other : controls) {
        RECT both;
        const RECT o = ClientBounds(other);
        if (other != control) {
          EXPECT_FALSE(IntersectRect(&both, &r, &o))
              << GetDlgCtrlID(control) << " and " << GetDlgCtrlID(other) << " " << what;
        }
      }
    }
  };
  struct Case {
    int dpi;
    bool maximized;
    const char* what;
  };
  for (const Case c : {Case{144, true, "maximized at 144 dpi"}, Case{168, true, "maximized at 168 dpi"},
                       Case{96, false, "restored at 96 dpi"}, Case{144, false, "restored at 144 dpi"}}) {
    TMyForm form(c.dpi);
    ShowWindow(form.Handle(), c.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    RECT client;
    GetClientRect(form.Handle(), &client);
    if (!c.maximized) {
      EXPECT_EQ(client.right, MulDiv(670, c.dpi, 96));
      EXPECT_EQ(client.bottom, MulDiv(516, c.dpi, 96));
    } else {
      EXPECT_LT(client.right, MulDiv(1279, c.dpi, 96));  // smaller than the design
    }
    expectWholeAndApart(form, c.what);
    if (c.dpi == 168 && c.maximized) {
      SetWindowTextW(form.TNome, L"C:\\Scripts\\sample.ahk");
      SetWindowTextW(form.MSaida, L"Line 3: \"=\" usage as assignment   ==> count = 0");
      SaveScreenshot(form.Handle(), ScreenshotPath("ahk-pitfalls-window-168dpi.xwd"));
    }
    EXPECT_EQ(ClientBounds(form.MSaida).right - ClientBounds(form.bOK).right,
              MulDiv(1222, c.dpi, 96) - MulDiv(1203, c.dpi, 96));
    // Dragged smaller, the window stops where its controls would no longer fit.
    ShowWindow(form.Handle(), SW_RESTORE);
    SetWindowPos(form.Handle(), nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER);
    expectWholeAndApart(form, "at the least size");
  }
}

// Whatever font stands in for Arial Narrow, the label shows its whole text
// on one line: as designed when it fits, wider when not, never up to the
// path field. A second run has no font put in Arial Narrow's place.
TEST_F(WinFormTest, TheLabelsTextFitsItsBox) {
  const HWND label = form_.LNome;
  EXPECT_EQ(GetWindowLongPtrW(label, GWL_STYLE) & SS_TYPEMASK, SS_LEFTNOWORDWRAP);  // never wraps
  const HDC dc = GetDC(label);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  const std::wstring text = WindowText(label);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(label, dc);

  const RECT r = ClientBounds(label);
  std::printf("the label is drawn in %ls, in a box %ld px wide for %ld px of text\n", face,
              r.right - r.left, size.cx);
  EXPECT_EQ(r.right - r.left, std::max<LONG>(Scaled(116), size.cx));
  EXPECT_LE(metrics.tmHeight, r.bottom - r.top);
  EXPECT_EQ(r.left, Scaled(40));
  EXPECT_EQ(r.top, Scaled(13));
  EXPECT_LT(r.right, ClientBounds(form_.TNome).left);
  // Wine names a replaced font by the name asked for.
  if (std::getenv("AHK_EXPECT_NO_NARROW")) {
    EXPECT_STRNE(face, L"Arial Narrow");
  }
}

TEST_F(WinFormTest, TabMovesThroughTheFieldTheButtonsAndTheReport) {
  const HWND order[] = {form_.TNome, form_.bFile, form_.bOK, form_.bFim, form_.MSaida};
  for (std::size_t i = 0; i < std::size(order); ++i) {
    const HWND next = order[(i + 1) % std::size(order)];
    const HWND previous = order[(i + std::size(order) - 1) % std::size(order)];
    EXPECT_EQ(GetNextDlgTabItem(form_.Handle(), order[i], FALSE), next) << i;
    EXPECT_EQ(GetNextDlgTabItem(form_.Handle(), order[i], TRUE), previous) << i;
  }

  // The Tab key itself, through the dialog-style message loop.
  ShowWindow(form_.Handle(), SW_SHOW);
  SetForegroundWindow(form_.Handle());
  SetFocus(form_.TNome);
  ASSERT_EQ(GetFocus(), form_.TNome);
  for (std::size_t i = 1; i <= std::size(order); ++i) {
    MSG tab{GetFocus(), WM_KEYDOWN, VK_TAB, 0};
    EXPECT_TRUE(IsDialogMessageW(form_.Handle(), &tab));
    EXPECT_EQ(GetFocus(), order[i % std::size(order)]) << i;
  }
}

// Enter in the path field checks as OK does, through the dialog-style
// message loop; in the report it does nothing.
TEST_F(WinFormTest, EnterInThePathFieldChecks) {
  ShowWindow(form_.Handle(), SW_SHOW);
  SetForegroundWindow(form_.Handle());
  const auto enter = [this](HWND control) {
    SetFocus(control);
    MSG down{control, WM_KEYDOWN, VK_RETURN, 0};
    if (!IsDialogMessageW(form_.Handle(), &down)) DispatchMessageW(&down);
  };
  SetWindowTextW(form_.TNome, Widen(Write("sample.ahk", "x = 1\n")).c_str());
  enter(form_.TNome);
  const std::wstring report = WindowText(form_.MSaida);
  EXPECT_EQ(report.rfind(L"Line 1: \"=\" usage as assignment", 0), 0u) << report;
  SetWindowTextW(form_.TNome, L"");
  enter(form_.MSaida);
  EXPECT_EQ(WindowText(form_.MSaida), report);
  EXPECT_TRUE(messages_.empty());
  enter(form_.TNome);
  EXPECT_EQ(messages_, std::vector<std::wstring>{L"File name is empty"});
}

// A script dropped from Explorer on the window, or on one of its controls,
// is checked as if typed and OK pressed.
TEST_F(WinFormTest, ADroppedScriptIsChecked) {
  const std::string script = Write("dropped caf\xc3\xa9.ahk", "x = 1\r\n");
  EXPECT_TRUE(GetWindowLongPtrW(form_.Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  const auto drop = [](const std::wstring& path) {
    // As the shell hands it over: DROPFILES, then the paths, each ended by a
    // NUL, and one more NUL.
    const std::size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    std::copy(path.begin(), path.end(), reinterpret_cast<wchar_t*>(files + 1));
    GlobalUnlock(memory);
    return reinterpret_cast<WPARAM>(memory);
  };
  SendMessageW(form_.Handle(), WM_DROPFILES, drop(Widen(script)), 0);
  EXPECT_EQ(WindowText(form_.TNome), Widen(script));
  EXPECT_EQ(WithoutTime(WindowText(form_.MSaida)),
            L"Line 1: \"=\" usage as assignment   ==> x = 1\r\n\r\nFound 1 error(s)\r\nSuccessful check at #.# seconds");
  SendMessageW(form_.Handle(), WM_DROPFILES, drop(Widen(JoinPath(ScratchDir::Utf8(scratch_.path()), "none.ahk"))), 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].rfind(L"File ", 0), 0u);
  EXPECT_TRUE(messages_[0].find(L"none.ahk does not exist") != std::wstring::npos) << messages_[0];
}

TEST_F(WinFormTest, OkShowsTheReport) {
  const std::string sample = Write("sample.ahk",
                                   "x := 1\r\ncount = 0\r\nif count > 3\r\n    MsgBox, big\r\n");
  EXPECT_EQ(Check(sample),
            L"Line 2: \"=\" usage as assignment   ==> count = 0\r\n"
            L"Line 3: \"IF\" should be followed by \"(\"   ==> if count > 3\r\n"
            L"\r\n"
            L"Found 2 error(s)\r\n"
            L"Successful check at #.# seconds");
  EXPECT_TRUE(messages_.empty());

  // A second run replaces the report.
  EXPECT_EQ(Check(Write("clean.ahk", "x := 1\n")),
            L"Well Done! No Errors Found.\r\nSuccessful check at #.# seconds");

  // Windows-1252 and UTF-8 lines, and a name of any script.
  const std::string name = "Pr\xc3\xbc" "fung \xc3\xa4\xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac.ahk";
  EXPECT_EQ(Check(Write(name, "x = caf\xe9 \x80\ny = \xe2\x9c\x93\n")),
            L"Line 1: \"=\" usage as assignment   ==> x = café €\r\n"
            L"Line 2: \"=\" usage as assignment   ==> y = ✓\r\n"
            L"\r\n"
            L"Found 2 error(s)\r\n"
            L"Successful check at #.# seconds");
}

// Notepad's "Unicode" in either byte order reads as the same script saved
// as UTF-8 with a byte order mark.
TEST_F(WinFormTest, Utf16ScriptsAreCheckedAsTheirUtf8) {
  const std::string sample = SourceText("examples/sample.ahk") + "x = caf\xC3\xA9\n";
  const std::wstring utf8 = Check(Write("utf8.ahk", "\xEF\xBB\xBF" + sample));
  EXPECT_NE(utf8.find(L"\r\nFound 7 error(s)\r\n"), std::wstring::npos) << utf8;
  EXPECT_NE(utf8.find(L"Line 16: \"=\" usage as assignment   ==> x = caf\u00e9\r\n"), std::wstring::npos);
  EXPECT_EQ(Check(Write("le.ahk", Utf16File(sample, true))), utf8);
  EXPECT_EQ(Check(Write("be.ahk", Utf16File(sample, false))), utf8);
}

TEST_F(WinFormTest, ALongReportShowsWhole) {
  std::string script;
  for (int i = 0; i < 200000; ++i) script += "x = 1\n";
  const std::wstring report = Check(Write("million.ahk", script));
  EXPECT_EQ(report.substr(0, 43), L"Line 1: \"=\" usage as assignment   ==> x = 1");
  EXPECT_NE(report.find(L"Line 200000: \"=\" usage as assignment   ==> x = 1\r\n\r\nFound 200000 error(s)"),
            std::wstring::npos);
}

TEST_F(WinFormTest, PathProblemsAreToldAndLeaveTheReport) {
  SetWindowTextW(form_.MSaida, L"from the run before");
  const std::string missing = ScratchDir::Utf8(scratch_.path() / "missing.ahk");
  const std::string folder = ScratchDir::Utf8(scratch_.path());
  const std::pair<std::string, std::wstring> cases[] = {
      {"", L"File name is empty"},
      {missing, L"File " + Widen(missing) + L" does not exist"},
      {folder, L"File " + Widen(folder) + L" does not exist"},
      {"CON", L"File CON does not exist"},
  };
  for (const auto& [path, message] : cases) {
    messages_.clear();
    EXPECT_EQ(Check(path), L"from the run before");
    EXPECT_EQ(messages_, std::vector<std::wstring>{message});
  }
}

TEST_F(WinFormTest, SelectFillsThePathFieldOnlyWhenConfirmed) {
  const std::string chosen = Write("chosen.ahk", "x := 1\n");
  std::wstring preset, filter;
  bool confirm = true;
  form_.runOpenFile = [&](OPENFILENAMEW& dialog) {
    preset = dialog.lpstrFile;
    filter.assign(dialog.lpstrFilter, 17);  // up to the list's closing NUL
    if (confirm) lstrcpynW(dialog.lpstrFile, Widen(chosen).c_str(), dialog.nMaxFile);
    return confirm;
  };
  SetWindowTextW(form_.TNome, L"typed.ahk");
  SendMessageW(form_.bFile, BM_CLICK, 0, 0);
  EXPECT_EQ(preset, L"typed.ahk");
  EXPECT_EQ(filter, std::wstring(L"All files\0*.ahk\0\0", 17));
  EXPECT_EQ(WindowText(form_.TNome), Widen(chosen));
  EXPECT_EQ(WindowText(form_.MSaida), L"");  // no check until OK

  confirm = false;
  SetWindowTextW(form_.TNome, L"");
  SendMessageW(form_.bFile, BM_CLICK, 0, 0);
  EXPECT_EQ(preset, L"");
  EXPECT_EQ(WindowText(form_.TNome), L"");
}

TEST_F(WinFormTest, SettingsFillThePathAndTheTabWidth) {
  const std::string script = Write("saved.ahk", "x := 1\n");
  const std::string folder = ScratchDir::Utf8(scratch_.path());
  // A settings file saved in Windows-1252, as older editors on Windows do.
  const std::string jorg = Write("J\xc3\xb6rg.ahk", "x := 1\n");
  std::string jorgInAnsi = jorg;
  jorgInAnsi.replace(jorgInAnsi.find("\xc3\xb6"), 2, "\xf6");
  struct Case {
    std::string settings;
    std::string path;
    std::int32_t tabWidth;
  };
  const Case cases[] = {
      {script, script, 4},
      {script + "\r\n8 columns\r\n", script, 8},
      {script + "\n\n", script, 0},
      {folder + "\n$10", folder, 16},
      {folder + "\\missing.ahk\n2", "", 2},
      {jorgInAnsi + "\r\n3", jorg, 3},
  };
  for (const Case& c : cases) {
    TMyForm form;
    ApplySettings(form, Write("ahk-pitfalls.INI", c.settings));
    EXPECT_EQ(WindowText(form.TNome), Widen(c.path)) << c.settings;
    EXPECT_EQ(form.tabWidth(), c.tabWidth) << c.settings;
  }
  TMyForm none;
  ApplySettings(none, ScratchDir::Utf8(scratch_.path() / "absent.INI"));
  EXPECT_EQ(WindowText(none.TNome), L"");
  EXPECT_EQ(none.tabWidth(), 4);

  // The tab width reaches the check.
  const std::string tabs = Write("tabs.ahk", "while (a)\n\tx := 1\n    y := 2\n");
  EXPECT_EQ(Check(tabs).substr(0, 7), L"Line 3:");
  form_.setTabWidth(2);
  EXPECT_EQ(Check(tabs).substr(0, 10), L"Well Done!");
}

TEST_F(WinFormTest, EndEndsTheProgram) {
  MSG quit;
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  SendMessageW(form_.bFim, BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindow(form_.Handle()));
  ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 0u);
}

// What the system tells a screen reader that listens: the events of the
// report, in order.
struct HeardEvent {
  DWORD event;
  LONG object;
};
std::vector<HeardEvent> heard;
HWND listenedTo = nullptr;
void CALLBACK Hear(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG, DWORD, DWORD) {
  if (hwnd == listenedTo) heard.push_back({event, object});
}
bool Heard(DWORD event, LONG object) {
  return std::any_of(heard.begin(), heard.end(), [&](const HeardEvent& e) { return e.event == event && e.object == object; });
}
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// A screen reader reads the report through Active Accessibility as it
// reads an edit control: a read-only text named "Report" whose value is the
// report, where it is on the screen; it hears when the report takes the
// focus, when a new report is set, and when the caret moves.
TEST_F(WinFormTest, ScreenReadersReadTheReport) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  ShowWindow(form_.Handle(), SW_SHOW);
  SetForegroundWindow(form_.Handle());
  heard.clear();
  listenedTo = form_.MSaida;
  const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr, Hear,
                                             GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  Check(Write("two.ahk", "x = 1\ny = 2\n"));
  SetFocus(form_.MSaida);
  Pump();
  EXPECT_TRUE(Heard(EVENT_OBJECT_VALUECHANGE, OBJID_CLIENT));
  EXPECT_TRUE(Heard(EVENT_OBJECT_FOCUS, OBJID_CLIENT));

  IAccessible* report = nullptr;
  ASSERT_EQ(AccessibleObjectFromWindow(form_.MSaida, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                       reinterpret_cast<void**>(&report)),
            S_OK);
  VARIANT self;
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT role, state;
  ASSERT_EQ(report->get_accRole(self, &role), S_OK);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
  ASSERT_EQ(report->get_accState(self, &state), S_OK);
  EXPECT_EQ(state.lVal & (STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED),
            STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED);
  BSTR name = nullptr, value = nullptr;
  ASSERT_EQ(report->get_accName(self, &name), S_OK);
  EXPECT_EQ(std::wstring(name), L"Report");
  ASSERT_EQ(report->get_accValue(self, &value), S_OK);
  EXPECT_EQ(std::wstring(value, SysStringLen(value)), WindowText(form_.MSaida));
  EXPECT_EQ(std::wstring(value, SysStringLen(value)).rfind(L"Line 1: \"=\" usage as assignment   ==> x = 1\r\n", 0), 0u);
  SysFreeString(name);
  SysFreeString(value);
  long left = 0, top = 0, width = 0, height = 0;
  ASSERT_EQ(report->accLocation(&left, &top, &width, &height, self), S_OK);
  RECT client;
  GetClientRect(form_.MSaida, &client);
  POINT corner{0, 0};
  ClientToScreen(form_.MSaida, &corner);
  EXPECT_EQ(std::vector<long>({left, top, width, height}),
            std::vector<long>({corner.x, corner.y, client.right, client.bottom}));
  report->Release();

  // The caret is the system's, and follows the arrow keys.
  POINT before{}, after{};
  ASSERT_TRUE(GetCaretPos(&before));
  heard.clear();
  SendMessageW(form_.MSaida, WM_KEYDOWN, VK_DOWN, 0);
  Pump();
  ASSERT_TRUE(GetCaretPos(&after));
  EXPECT_GT(after.y, before.y);
  EXPECT_TRUE(Heard(EVENT_OBJECT_LOCATIONCHANGE, OBJID_CARET));
  UnhookWinEvent(hook);
  listenedTo = nullptr;
  CoUninitialize();
}

}  // namespace
