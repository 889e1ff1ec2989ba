#pragma once

#include <windows.h>

// The report's memo: a read-only text of any length with lines that wrap at
// its width, a vertical scroll bar, and a selection made with the mouse or
// the keyboard (Shift with the arrows, Home, End, Page Up and Down; Ctrl+A)
// and copied with Ctrl+C. The standard edit control lays out every line of
// its text before it shows any, which takes seconds for a report of
// 100,000 findings; this one lays out only the lines in view.
//
// Each line is laid out (wrapped at the width) once until the text, the
// font or the width changes, whatever asks for its rows; it scrolls by
// lines, so a page is the lines the view shows whole, and a key brings the
// caret's line into view whole.
//
// It takes WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH, WM_SETFONT, WM_COPY,
// EM_SETSEL, EM_GETSEL, EM_GETLINECOUNT (its lines, not the rows they wrap
// to, which would take the layout of every line) and EM_POSFROMCHAR (for a
// character in view, -1 otherwise) as an edit control does. Screen readers read it as a read-only text
// (WM_GETOBJECT, report_accessible.h), told of its focus, of a new report
// and of the caret's moves; it paints with the system's colours, high
// contrast included.
inline constexpr wchar_t kReportViewClass[] = L"AhkReportView";

// Registers the class; harmless when it is registered already.
void RegisterReportView(HINSTANCE instance);
