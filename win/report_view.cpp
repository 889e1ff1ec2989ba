#include "report_view.h"

#include <windowsx.h>

#include "report_accessible.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kMargin = 3;  // pixels left and right of the text

struct Row {
  std::size_t begin, end;  // offsets in the text
};

// One view's state, kept with its window.
struct View {
  HWND hwnd = nullptr;
  std::wstring text;
  std::vector<std::size_t> starts;  // where each line starts
  HFONT font = nullptr;
  int lineHeight = 16;
  std::size_t top = 0;  // the first line in view
  std::size_t anchor = 0, caret = 0;  // the selection: from anchor to caret
  bool focused = false;

  // The rows of the lines laid out since the text, the font or the width
  // last changed: each line is laid out once, whatever asks for its rows
  // (a key press, the caret, the paint), and MaxTop once.
  std::unordered_map<std::size_t, std::vector<Row>> rows;
  int rowsWidth = -1;
  std::optional<std::size_t> maxTop;
  void Relayout() {
    rows.clear();
    maxTop.reset();
  }

  std::size_t Lines() const { return starts.size(); }
  // The end of line `i`, before its line break.
  std::size_t LineEnd(std::size_t i) const {
    std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    if (end > starts[i] && text[end - 1] == L'\n') --end;
    if (end > starts[i] && text[end - 1] == L'\r') --end;
    return end;
  }
  std::size_t LineOf(std::size_t offset) const {
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                    starts.begin()) - 1;
  }
  int TextWidth() const {
    RECT client;
    GetClientRect(hwnd, &client);
    return std::max(1, static_cast<int>(client.right) - 2 * kMargin);
  }
  int VisibleRows() const {
    RECT client;
    GetClientRect(hwnd, &client);
    return std::max(1, static_cast<int>(client.bottom) / lineHeight);
  }
};

View* ViewOf(HWND hwnd) { return reinterpret_cast<View*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// A device context of the view with its font, for measuring.
class FontDc {
 public:
  explicit FontDc(const View& view) : hwnd_(view.hwnd), dc_(GetDC(view.hwnd)) {
    old_ = SelectObject(dc_, view.font ? view.font : GetStockObject(DEFAULT_GUI_FONT));
  }
  ~FontDc() {
    SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  FontDc(const FontDc&) = delete;
  FontDc& operator=(const FontDc&) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_;
};

// Tabs are shown as one blank each, so that every character keeps its place.
std::wstring Shown(const View& view, std::size_t begin, std::size_t end) {
  std::wstring shown = view.text.substr(begin, end - begin);
  std::replace(shown.begin(), shown.end(), L'\t', L' ');
  return shown;
}

int WidthOf(HDC dc, const std::wstring& s) {
  SIZE size{};
  GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
  return size.cx;
}

// The rows line `i` wraps to at `width`: at a blank where one fits,
// otherwise where the row is full.
std::vector<Row> RowsOf(const View& view, HDC dc, std::size_t i, int width) {
  std::vector<Row> rows;
  std::size_t begin = view.starts[i];
  const std::size_t end = view.LineEnd(i);
  // No row is wider than this many characters, so that a line of any
  // length costs no more than its rows in view.
  constexpr std::size_t kMostPerRow = 1024;
  while (true) {
    const std::wstring rest = Shown(view, begin, std::min(end, begin + kMostPerRow));
    int fit = 0;
    SIZE size{};
    GetTextExtentExPointW(dc, rest.c_str(), static_cast<int>(rest.size()), width, &fit, nullptr, &size);
    if (static_cast<std::size_t>(fit) >= rest.size()) {
      rows.push_back({begin, begin + rest.size()});
      if (begin + rest.size() == end) return rows;
      begin += rest.size();
      continue;
    }
    std::size_t cut = static_cast<std::size_t>(std::max(fit, 1));
    const std::size_t blank = rest.rfind(L' ', cut - 1);
    if (blank != std::wstring::npos && blank > 0) cut = blank + 1;
    rows.push_back({begin, begin + cut});
    begin += cut;
  }
}

// The rows of line `i`, laid out once for the view's width.
const std::vector<Row>& RowsAt(View& view, std::size_t i) {
  const int width = view.TextWidth();
  if (width != view.rowsWidth) {
    view.Relayout();
    view.rowsWidth = width;
  }
  // Bounded: a long scroll through the text does not keep every line.
  if (view.rows.size() > 16384) view.rows.clear();
  auto found = view.rows.find(i);
  if (found == view.rows.end()) {
    const FontDc dc(view);
    found = view.rows.emplace(i, RowsOf(view, dc.dc(), i, width)).first;
  }
  return found->second;
}

// The earliest line from which the lines up to `last`, all their rows, fit
// in the view; `last` itself when it alone does not.
std::size_t FirstToShow(View& view, std::size_t last) {
  int rows = 0;
  std::size_t i = last + 1;
  while (i > 0) {
    const int lineRows = static_cast<int>(RowsAt(view, i - 1).size());
    if (rows + lineRows > view.VisibleRows()) break;
    rows += lineRows;
    --i;
  }
  return std::min(i, last);
}

// The last line that may be at the top: the one from which the text's end
// fills the view.
std::size_t MaxTop(View& view) {
  if (view.Lines() == 0) return 0;
  if (!view.maxTop) view.maxTop = FirstToShow(view, view.Lines() - 1);
  return *view.maxTop;
}

// The lines a page holds from the top, whole: the unit the view scrolls
// by is a line, so a page is counted in lines too.
std::size_t LinesPerPage(View& view) {
  int rows = 0;
  std::size_t n = 0;
  for (std::size_t i = view.top; i < view.Lines(); ++i) {
    rows += static_cast<int>(RowsAt(view, i).size());
    if (rows > view.VisibleRows()) break;
    ++n;
  }
  return std::max<std::size_t>(n, 1);
}

void UpdateScrollBar(View& view) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
  si.nMin = 0;
  si.nMax = static_cast<int>(std::min<std::size_t>(view.Lines(), INT_MAX) - 1);
  si.nPage = static_cast<UINT>(std::min<std::size_t>(LinesPerPage(view), INT_MAX));
  si.nPos = static_cast<int>(view.top);
  SetScrollInfo(view.hwnd, SB_VERT, &si, TRUE);
}

void ScrollTo(View& view, std::ptrdiff_t top) {
  const auto wanted = static_cast<std::size_t>(std::max<std::ptrdiff_t>(top, 0));
  const std::size_t clamped = std::min(wanted, MaxTop(view));
  if (clamped == view.top) return;
  view.top = clamped;
  UpdateScrollBar(view);
  InvalidateRect(view.hwnd, nullptr, FALSE);
}

// Where the character at `at` is in the client area (the caret's place
// before it); false when its line is not in view.
bool PointOf(View& view, std::size_t at, POINT& point) {
  if (view.Lines() == 0) return false;
  const std::size_t line = view.LineOf(at);
  if (line < view.top) return false;
  const FontDc dc(view);
  int y = 0;
  RECT client;
  GetClientRect(view.hwnd, &client);
  for (std::size_t i = view.top; i <= line; ++i) {
    const std::vector<Row>& rows = RowsAt(view, i);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const bool last = r + 1 == rows.size();
      if (i == line && at >= rows[r].begin && (at < rows[r].end || last)) {
        point = {kMargin + WidthOf(dc.dc(), Shown(view, rows[r].begin, at)), y};
        return true;
      }
      y += view.lineHeight;
      if (y >= client.bottom) return false;
    }
  }
  return false;
}

void UpdateCaret(View& view) {
  if (!view.focused) return;
  POINT point;
  if (PointOf(view, view.caret, point)) {
    SetCaretPos(point.x, point.y);
    ShowCaret(view.hwnd);
    // Screen readers and magnifiers follow the caret.
    NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, view.hwnd, OBJID_CARET, CHILDID_SELF);
  } else {
    HideCaret(view.hwnd);
  }
}

// The offset nearest to the client point (x, y).
std::size_t HitTest(View& view, int x, int y) {
  if (view.Lines() == 0) return 0;
  const FontDc dc(view);
  if (y < 0) return view.starts[view.top];
  int rowTop = 0;
  for (std::size_t i = view.top; i < view.Lines(); ++i) {
    const std::vector<Row>& rows = RowsAt(view, i);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (y < rowTop + view.lineHeight) {
        const std::wstring shown = Shown(view, rows[r].begin, rows[r].end);
        int fit = 0;
        SIZE size{};
        GetTextExtentExPointW(dc.dc(), shown.c_str(), static_cast<int>(shown.size()),
                              std::max(0, x - kMargin), &fit, nullptr, &size);
        std::size_t at = static_cast<std::size_t>(fit);
        // Past the middle of the next character: after it.
        if (at < shown.size()) {
          const int before = WidthOf(dc.dc(), shown.substr(0, at));
          const int after = WidthOf(dc.dc(), shown.substr(0, at + 1));
          if (x - kMargin > (before + after) / 2) ++at;
        }
        // A wrapped row ends before the blank it broke at.
        if (r + 1 < rows.size() && at == shown.size() && at > 0) --at;
        return rows[r].begin + at;
      }
      rowTop += view.lineHeight;
    }
  }
  return view.text.size();
}

void Copy(const View& view) {
  const std::size_t from = std::min(view.anchor, view.caret), to = std::max(view.anchor, view.caret);
  if (from == to || !OpenClipboard(view.hwnd)) return;
  EmptyClipboard();
  const std::size_t n = to - from;
  if (const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (n + 1) * sizeof(wchar_t))) {
    auto* p = static_cast<wchar_t*>(GlobalLock(memory));
    std::copy_n(view.text.data() + from, n, p);
    p[n] = L'\0';
    GlobalUnlock(memory);
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
}

void SetText(View& view, const wchar_t* text) {
  view.text = text ? text : L"";
  view.starts.assign(1, 0);
  for (std::size_t i = 0; i < view.text.size(); ++i) {
    const wchar_t c = view.text[i];
    if (c == L'\r' && i + 1 < view.text.size() && view.text[i + 1] == L'\n') ++i;
    if (c == L'\r' || c == L'\n') view.starts.push_back(i + 1);
  }
  view.top = view.anchor = view.caret = 0;
  view.Relayout();
  UpdateScrollBar(view);
  InvalidateRect(view.hwnd, nullptr, TRUE);
  UpdateCaret(view);
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, view.hwnd, OBJID_CLIENT, CHILDID_SELF);
}

// Brings the caret's line into view whole, all its rows, with as little
// scrolling as it takes; a line taller than the view comes at the top.
void ShowCaretLine(View& view) {
  const std::size_t line = view.LineOf(view.caret);
  if (line < view.top) return ScrollTo(view, static_cast<std::ptrdiff_t>(line));
  const std::size_t first = FirstToShow(view, line);
  if (view.top < first) ScrollTo(view, static_cast<std::ptrdiff_t>(first));
}

void MoveCaret(View& view, std::size_t to, bool extend) {
  view.caret = std::min(to, view.text.size());
  if (!extend) view.anchor = view.caret;
  ShowCaretLine(view);
  InvalidateRect(view.hwnd, nullptr, FALSE);
  UpdateCaret(view);
}

void KeyDown(View& view, WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
  if (view.Lines() == 0) return;
  const std::size_t line = view.LineOf(view.caret);
  const std::size_t column = view.caret - view.starts[line];
  const auto atColumn = [&](std::size_t i) {
    return std::min(view.starts[i] + column, view.LineEnd(i));
  };
  const std::size_t rows = LinesPerPage(view);
  switch (key) {
    case 'A':
      if (control) {
        view.anchor = 0;
        MoveCaret(view, view.text.size(), true);
      }
      return;
    case 'C':
    case VK_INSERT:
      if (control) Copy(view);
      return;
    case VK_LEFT:
      if (view.caret == view.starts[line] && line > 0) return MoveCaret(view, view.LineEnd(line - 1), shift);
      return MoveCaret(view, view.caret > 0 ? view.caret - 1 : 0, shift);
    case VK_RIGHT:
      if (view.caret == view.LineEnd(line) && line + 1 < view.Lines())
        return MoveCaret(view, view.starts[line + 1], shift);
      return MoveCaret(view, view.caret + 1, shift);
    case VK_UP: return MoveCaret(view, line > 0 ? atColumn(line - 1) : view.starts[0], shift);
    case VK_DOWN:
      return MoveCaret(view, line + 1 < view.Lines() ? atColumn(line + 1) : view.LineEnd(line), shift);
    case VK_PRIOR: return MoveCaret(view, atColumn(line > rows ? line - rows : 0), shift);
    case VK_NEXT: return MoveCaret(view, atColumn(std::min(line + rows, view.Lines() - 1)), shift);
    case VK_HOME: return MoveCaret(view, control ? 0 : view.starts[line], shift);
    case VK_END: return MoveCaret(view, control ? view.text.size() : view.LineEnd(line), shift);
  }
}

void Paint(View& view) {
  PAINTSTRUCT ps;
  const HDC dc = BeginPaint(view.hwnd, &ps);
  RECT client;
  GetClientRect(view.hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  const HGDIOBJ old = SelectObject(dc, view.font ? view.font : GetStockObject(DEFAULT_GUI_FONT));
  const std::size_t from = std::min(view.anchor, view.caret), to = std::max(view.anchor, view.caret);
  int y = 0;
  for (std::size_t i = view.top; i < view.Lines() && y < client.bottom; ++i) {
    for (const Row& row : RowsAt(view, i)) {
      if (y >= client.bottom) break;
      // The row in up to three parts: before, inside and after the selection.
      const std::size_t cuts[4] = {row.begin, std::clamp(from, row.begin, row.end),
                                   std::clamp(to, row.begin, row.end), row.end};
      int x = kMargin;
      for (int part = 0; part < 3; ++part) {
        if (cuts[part + 1] <= cuts[part]) continue;
        const bool selected = part == 1;
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        const std::wstring shown = Shown(view, cuts[part], cuts[part + 1]);
        TextOutW(dc, x, y, shown.c_str(), static_cast<int>(shown.size()));
        x += WidthOf(dc, shown);
      }
      y += view.lineHeight;
    }
  }
  SelectObject(dc, old);
  EndPaint(view.hwnd, &ps);
}

LRESULT CALLBACK ReportViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* view = new View;
    view->hwnd = hwnd;
    view->starts.assign(1, 0);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
  }
  View* view = ViewOf(hwnd);
  if (!view) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      delete view;
      break;
    case WM_SETTEXT:
      SetText(*view, reinterpret_cast<const wchar_t*>(lParam));
      return TRUE;
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(view->text.size());
    case WM_GETTEXT: {
      if (wParam == 0) return 0;
      const std::size_t n = std::min(view->text.size(), static_cast<std::size_t>(wParam) - 1);
      auto* out = reinterpret_cast<wchar_t*>(lParam);
      std::copy_n(view->text.data(), n, out);
      out[n] = L'\0';
      return static_cast<LRESULT>(n);
    }
    case WM_SETFONT: {
      view->font = reinterpret_cast<HFONT>(wParam);
      const FontDc dc(*view);
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc.dc(), &metrics);
      view->lineHeight = std::max(1, static_cast<int>(metrics.tmHeight));
      view->Relayout();
      UpdateScrollBar(*view);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(view->font);
    case WM_SIZE:
      view->maxTop.reset();  // the rows are laid out again when the width changed
      view->top = std::min(view->top, MaxTop(*view));
      UpdateScrollBar(*view);
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateCaret(*view);
      return 0;
    case WM_ERASEBKGND: return 1;  // painted whole in WM_PAINT
    case WM_PAINT: Paint(*view); return 0;
    case WM_VSCROLL: {
      SCROLLINFO si{sizeof si, SIF_ALL};
      GetScrollInfo(hwnd, SB_VERT, &si);
      const auto top = static_cast<std::ptrdiff_t>(view->top);
      const auto page = static_cast<std::ptrdiff_t>(LinesPerPage(*view));
      switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollTo(*view, top - 1); break;
        case SB_LINEDOWN: ScrollTo(*view, top + 1); break;
        case SB_PAGEUP: ScrollTo(*view, top - page); break;
        case SB_PAGEDOWN: ScrollTo(*view, top + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollTo(*view, si.nTrackPos); break;
        case SB_TOP: ScrollTo(*view, 0); break;
        case SB_BOTTOM: ScrollTo(*view, PTRDIFF_MAX / 2); break;
      }
      UpdateCaret(*view);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      ScrollTo(*view, static_cast<std::ptrdiff_t>(view->top) - 3 * notches);
      UpdateCaret(*view);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      SetCapture(hwnd);
      MoveCaret(*view, HitTest(*view, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)),
                (wParam & MK_SHIFT) != 0);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == hwnd) {
        const int y = GET_Y_LPARAM(lParam);
        if (y < 0) ScrollTo(*view, static_cast<std::ptrdiff_t>(view->top) - 1);
        RECT client;
        GetClientRect(hwnd, &client);
        if (y >= client.bottom) ScrollTo(*view, static_cast<std::ptrdiff_t>(view->top) + 1);
        MoveCaret(*view, HitTest(*view, GET_X_LPARAM(lParam), y), true);
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_KEYDOWN: KeyDown(*view, wParam); return 0;
    case WM_COPY: Copy(*view); return 0;
    case WM_GETDLGCODE: {
      // Arrows and letters stay here; Tab moves on; Enter does nothing here
      // rather than press the default button.
      const auto* msg = reinterpret_cast<const MSG*>(lParam);
      const bool enter = msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN;
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (enter ? DLGC_WANTMESSAGE : 0);
    }
    case WM_SETFOCUS:
      view->focused = true;
      CreateCaret(hwnd, nullptr, 1, view->lineHeight);
      UpdateCaret(*view);
      InvalidateRect(hwnd, nullptr, FALSE);
      NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd, OBJID_CLIENT, CHILDID_SELF);
      return 0;
    case WM_GETOBJECT: return ReportAccessibleObject(hwnd, wParam, lParam);
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
    case WM_THEMECHANGED:
      // It paints with the system's colours: high contrast takes effect.
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      view->focused = false;
      DestroyCaret();
      return 0;
    case EM_SETSEL: {
      const auto clamp = [&](LPARAM v) {
        return v < 0 ? view->text.size() : std::min(static_cast<std::size_t>(v), view->text.size());
      };
      view->anchor = clamp(static_cast<LPARAM>(static_cast<int>(wParam)));
      view->caret = clamp(static_cast<LPARAM>(static_cast<int>(lParam)));
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateCaret(*view);
      return 0;
    }
    case EM_GETSEL: {
      const auto from = static_cast<DWORD>(std::min(view->anchor, view->caret));
      const auto to = static_cast<DWORD>(std::max(view->anchor, view->caret));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = from;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = to;
      return MAKELRESULT(std::min<DWORD>(from, 0xFFFF), std::min<DWORD>(to, 0xFFFF));
    }
    case EM_GETLINECOUNT: return static_cast<LRESULT>(view->Lines());
    case EM_POSFROMCHAR: {
      // Where a character is in the client area, as an edit control tells
      // it; -1 when its line is not in view. Only the lines in view are
      // laid out for it.
      POINT point;
      const bool shown = PointOf(*view, std::min(static_cast<std::size_t>(wParam), view->text.size()), point);
      return shown ? MAKELRESULT(point.x, point.y) : -1;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

void RegisterReportView(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ReportViewProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32513));  // IDC_IBEAM
  wc.lpszClassName = kReportViewClass;
  RegisterClassExW(&wc);
}
