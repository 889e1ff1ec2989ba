#pragma once

#include <windows.h>

// The report's memo: a read-only text of any length with lines that wrap at
// its width, a vertical scroll bar, and a selection made with the mouse or
// the keyboard (Shift with the arrows, Home, End, Page Up and Down; Ctrl+A)
// and copied with Ctrl+C. The standard edit control lays out every line of
// its text before it shows any, which takes seconds for a report of
// 100,000 findings; this one lays out only the lines in view.
//
// It takes WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH, WM_SETFONT, WM_COPY,
// EM_SETSEL, EM_GETSEL and EM_GETLINECOUNT (the rows the text wraps to) as
// an edit control does. Screen readers read it as a read-only text
// (WM_GETOBJECT, report_accessible.h), told of its focus, of a new report
// and of the caret's moves; it paints with the system's colours, high
// contrast included.
inline constexpr wchar_t kReportViewClass[] = L"AhkReportView";

// Registers the class; harmless when it is registered already.
void RegisterReportView(HINSTANCE instance);
