#pragma once
// A look at a window under test: the test run's Xvfb keeps its screen in a
// file (XWD format) named by AHK_SCREEN_FILE.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "scratch_dir.h"

// A path of the build machine as Wine sees it: its root is drive Z:.
inline std::filesystem::path BuiltFile(const std::string& path) {
  return ScratchDir::Native(path.size() > 0 && path[0] == '/' ? "Z:" + path : path);
}

// The screen as it is, copied to `file`.
inline void SaveScreenshot(HWND window, const std::filesystem::path& file) {
  const char* screen = std::getenv("AHK_SCREEN_FILE");
  if (!screen) return;
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(500);  // for another process to paint
  std::error_code ignored;
  std::filesystem::copy_file(BuiltFile(screen), file,
                             std::filesystem::copy_options::overwrite_existing, ignored);
}

// Beside the test program: where the tests leave their screenshots.
inline std::filesystem::path ScreenshotPath(const std::string& name) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return std::filesystem::path(self).parent_path() / name;
}
