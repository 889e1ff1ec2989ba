// The report's memo on its own: what an edit control would do, for a text
// of any length.
#include "report_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "my_form.h"

namespace {

class ReportViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterReportView(GetModuleHandleW(nullptr));
    parent_ = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr,
                              nullptr, nullptr, nullptr);
    view_ = CreateWindowExW(0, kReportViewClass, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL,
                            0, 0, 400, 200, parent_, nullptr, nullptr, nullptr);
    font_ = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, DRAFT_QUALITY,
                        VARIABLE_PITCH | FF_SWISS, L"Arial");
    SendMessageW(view_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    ShowWindow(parent_, SW_SHOW);
  }
  void TearDown() override {
    DestroyWindow(parent_);
    DeleteObject(font_);
  }
  std::pair<DWORD, DWORD> Selection() const {
    DWORD from = 0, to = 0;
    SendMessageW(view_, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {from, to};
  }
  std::wstring Clipboard() const {
    std::wstring text;
    if (!OpenClipboard(view_)) return text;
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      text = static_cast<const wchar_t*>(GlobalLock(data));
      GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
  }
  void Key(WPARAM key, bool shift = false, bool control = false) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = control ? 0x80 : 0;
    SetKeyboardState(state);
    SendMessageW(view_, WM_KEYDOWN, key, 0);
    state[VK_SHIFT] = state[VK_CONTROL] = 0;
    SetKeyboardState(state);
  }

  HWND parent_ = nullptr, view_ = nullptr;
  HFONT font_ = nullptr;
};

TEST_F(ReportViewTest, KeepsItsTextAndCannotBeEdited) {
  const std::wstring text = L"Line 1: \"=\" usage as assignment   ==> x = caf\u00e9\r\n\r\nFound 1 error(s)";
  SetWindowTextW(view_, text.c_str());
  EXPECT_EQ(WindowText(view_), text);
  SendMessageW(view_, WM_CHAR, L'x', 0);
  Key(VK_DELETE);
  Key(VK_BACK);
  EXPECT_EQ(WindowText(view_), text);
  SetWindowTextW(view_, L"");
  EXPECT_EQ(WindowText(view_), L"");
}

// Where a character is shown (EM_POSFROMCHAR, -1 out of view): its row.
int RowOf(HWND view, std::size_t at, int lineHeight) {
  const LRESULT point = SendMessageW(view, EM_POSFROMCHAR, at, 0);
  return point == -1 ? -1 : static_cast<short>(HIWORD(point)) / lineHeight;
}

int LineHeight(HWND view) {
  const HDC dc = GetDC(view);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(view, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(view, dc);
  return metrics.tmHeight;
}

TEST_F(ReportViewTest, LongLinesWrapAtItsWidth) {
  const int height = LineHeight(view_);
  SetWindowTextW(view_, L"short\r\nshort\r\n");
  EXPECT_EQ(SendMessageW(view_, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(RowOf(view_, 7, height), 1);
  std::wstring words;
  for (int i = 0; i < 60; ++i) words += L"word ";
  SetWindowTextW(view_, words.c_str());
  EXPECT_EQ(SendMessageW(view_, EM_GETLINECOUNT, 0, 0), 1);
  EXPECT_GT(RowOf(view_, words.size() - 1, height), 1);
  EXPECT_EQ(WindowText(view_), words);  // wrapping changes nothing of the text
  // One line without blanks, as long as a whole report: cut where rows are full.
  const std::wstring one(200000, L'x');
  SetWindowTextW(view_, one.c_str());
  UpdateWindow(view_);
  EXPECT_GT(RowOf(view_, 300, height), 1);
  EXPECT_EQ(RowOf(view_, 190000, height), -1);  // far below the view
}

// After every key the caret's line is shown whole, however the lines
// wrap; a page is as many lines as the view shows whole, and the scroll
// bar's page says as much.
TEST_F(ReportViewTest, TheCaretsLineIsShownWhole) {
  const int height = LineHeight(view_);
  RECT client;
  GetClientRect(view_, &client);
  const int rowsInView = client.bottom / height;
  std::wstring text, words;
  for (int i = 0; i < 30; ++i) words += L"word ";
  std::vector<std::pair<std::size_t, std::size_t>> lines;  // start, end
  for (int i = 0; i < 80; ++i) {
    const std::size_t start = text.size();
    text += i % 3 == 0 ? words + std::to_wstring(i) : L"short " + std::to_wstring(i);
    lines.push_back({start, text.size()});
    text += L"\r\n";
  }
  SetWindowTextW(view_, text.c_str());
  SetFocus(view_);
  for (std::size_t line = 1; line < lines.size(); ++line) {
    Key(VK_DOWN);
    const int first = RowOf(view_, lines[line].first, height), last = RowOf(view_, lines[line].second, height);
    ASSERT_GE(first, 0) << line;
    ASSERT_GE(last, first) << line;
    EXPECT_LT(last, rowsInView) << line;
  }
  for (std::size_t line = lines.size() - 1; line-- > 0;) {
    Key(VK_UP);
    EXPECT_GE(RowOf(view_, lines[line].first, height), 0) << line;
    EXPECT_LT(RowOf(view_, lines[line].second, height), rowsInView) << line;
  }
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(view_, SB_VERT, &si);
  EXPECT_LT(si.nPage, static_cast<UINT>(rowsInView));  // some lines take several rows
  Key(VK_NEXT);
  EXPECT_EQ(Selection().first, lines[si.nPage].first);
}

// It paints with the system's colours and repaints when they change, as
// they do for high contrast: the background, the text and the selection.
TEST_F(ReportViewTest, PaintsWithTheSystemsColours) {
  SetWindowTextW(view_, L"selected text");
  SendMessageW(view_, EM_SETSEL, 0, 8);
  const int elements[] = {COLOR_WINDOW, COLOR_HIGHLIGHT};
  const COLORREF contrast[] = {RGB(12, 34, 56), RGB(200, 100, 0)};
  const COLORREF old[] = {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_HIGHLIGHT)};
  ASSERT_TRUE(SetSysColors(2, elements, contrast));
  SendMessageW(view_, WM_SYSCOLORCHANGE, 0, 0);
  UpdateWindow(view_);
  RECT client;
  GetClientRect(view_, &client);
  const HDC dc = GetDC(view_);
  const COLORREF background = GetPixel(dc, client.right - 4, client.bottom - 4);
  const COLORREF selection = GetPixel(dc, 4, 2);  // the margin's edge, in the selected row
  ReleaseDC(view_, dc);
  SetSysColors(2, elements, old);
  EXPECT_EQ(background, contrast[0]);
  EXPECT_NE(selection, contrast[0]);
}

// Selected with the keyboard or the mouse, all of it or part, and copied.
TEST_F(ReportViewTest, SelectsAndCopies) {
  SetWindowTextW(view_, L"first line\r\nsecond line\r\nthird");
  SetFocus(view_);
  Key('A', false, true);
  EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{0, 30}));
  Key('C', false, true);
  EXPECT_EQ(Clipboard(), L"first line\r\nsecond line\r\nthird");

  Key(VK_HOME, false, true);
  Key(VK_DOWN);
  Key(VK_END, true);
  EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{12, 23}));
  SendMessageW(view_, WM_COPY, 0, 0);
  EXPECT_EQ(Clipboard(), L"second line");
  Key(VK_RIGHT, true);
  Key(VK_RIGHT, true);
  EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{12, 26}));  // over the line break, into "third"

  // A drag over the first line from its start to past its end.
  SendMessageW(view_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 2));
  SendMessageW(view_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(390, 2));
  SendMessageW(view_, WM_LBUTTONUP, 0, MAKELPARAM(390, 2));
  EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{0, 10}));
}

// However long the text, the scroll bar reaches its end, and the keys
// bring the caret's line into view.
TEST_F(ReportViewTest, ScrollsThroughALongText) {
  std::wstring text;
  for (int i = 1; i <= 100000; ++i) text += L"Line " + std::to_wstring(i) + L"\r\n";
  SetWindowTextW(view_, text.c_str());
  SCROLLINFO si{sizeof si, SIF_ALL};
  GetScrollInfo(view_, SB_VERT, &si);
  EXPECT_EQ(si.nMax, 100000);
  SendMessageW(view_, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_GT(GetScrollPos(view_, SB_VERT), 5);
  SendMessageW(view_, WM_VSCROLL, SB_BOTTOM, 0);
  GetScrollInfo(view_, SB_VERT, &si);
  EXPECT_EQ(si.nPos + static_cast<int>(si.nPage), 100001);
  SetFocus(view_);
  Key(VK_HOME, false, true);
  EXPECT_EQ(GetScrollPos(view_, SB_VERT), 0);
  Key(VK_END, false, true);
  EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{static_cast<DWORD>(text.size()), static_cast<DWORD>(text.size())}));
  GetScrollInfo(view_, SB_VERT, &si);
  EXPECT_EQ(si.nPos + static_cast<int>(si.nPage), 100001);
}

}  // namespace
