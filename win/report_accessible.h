#pragma once

#include <windows.h>

// The report as screen readers and other assistive tools read it, through
// Active Accessibility: the answer to the view's WM_GETOBJECT for its client
// area. It is a read-only text, named "Report", whose value is the whole
// report; it asks the view's window for all it tells (its text, its place,
// whether it has the focus), so it holds nothing that could go stale.
LRESULT ReportAccessibleObject(HWND view, WPARAM wParam, LPARAM lParam);

// The name a screen reader says for the report.
inline constexpr wchar_t kReportName[] = L"Report";
