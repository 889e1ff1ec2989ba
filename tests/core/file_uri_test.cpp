/*
 * Checks the conversions between file paths and URIs in both directions, using tables whose rows
 * depend on the platform, since Windows and other systems write absolute paths differently.
 */
#include "file_uri.h"

#include <gtest/gtest.h>

namespace {

struct UriCase {
  const char* path;
  const char* workingDirectory;
  const char* uri;
  // The value ArtifactUri must leave in its third argument: true where the expected URI has no
  // scheme.
  bool relative;
};

TEST(ArtifactUri, RelativeBelowTheWorkingDirectoryElseAFileUri) {
  // Being below the directory goes by whole path components after dots are resolved:
  // /workshop/b.ahk only shares letters with /work, and ../up.ahk from /work/dir becomes
  // /work/up.ahk, so both give file URIs.
  const UriCase cases[] = {
#ifdef _WIN32
      {"a.ahk", "C:\\Work", "a.ahk", true},
      {"sub\\x y.ahk", "C:\\Work\\", "sub/x%20y.ahk", true},
      {"c:\\work\\Sub\\b.ahk", "C:\\Work", "Sub/b.ahk", true},
      {"D:\\other\\b.ahk", "C:\\Work", "file:///D:/other/b.ahk", false},
      {"..\\up.ahk", "C:\\Work", "file:///C:/up.ahk", false},
      {"\\\\server\\share\\c.ahk", "C:\\Work", "file://server/share/c.ahk", false},
#else
      {"a.ahk", "/work", "a.ahk", true},
      {"./sub/../x y.ahk", "/work/", "x%20y.ahk", true},
      {"/work/sub/b.ahk", "/work", "sub/b.ahk", true},
      {"/workshop/b.ahk", "/work", "file:///workshop/b.ahk", false},
      {"../up.ahk", "/work/dir", "file:///work/up.ahk", false},
      {"/etc/caf\xc3\xa9#1.ahk", "/work", "file:///etc/caf%C3%A9%231.ahk", false},
      {"b\xff.ahk", "/", "b%FF.ahk", true},
      {"a.ahk", "", "a.ahk", true},
#endif
  };
  for (const UriCase& c : cases) {
    // Starts as the opposite of the expected value, so a call that never sets it fails.
    bool relative = !c.relative;
    EXPECT_EQ(ArtifactUri(c.path, c.workingDirectory, relative), c.uri) << c.path;
    EXPECT_EQ(relative, c.relative) << c.path;
  }
#ifdef _WIN32
  EXPECT_EQ(DirectoryUri("C:\\Work"), "file:///C:/Work/");
#else
  // The root already ends in a slash and gets no second one.
  EXPECT_EQ(DirectoryUri("/"), "file:///");
  EXPECT_EQ(DirectoryUri("/home/a b"), "file:///home/a%20b/");
#endif
}

// The paths of the URIs editors send, and none for what names no file here.
TEST(PathOfFileUri, DecodesTheEditorsUris) {
  struct Case {
    const char* uri;
    // An empty optional differs from an empty string, so a refused URI cannot pass as an empty
    // path.
    std::optional<std::string> path;
  } cases[] = {
#ifdef _WIN32
      {"file:///c%3A/Users/me/a%20b.ahk", "c:\\Users\\me\\a b.ahk"},
      {"file:///C:/x/caf%C3%A9.ahk", "C:\\x\\caf\xc3\xa9.ahk"},
      {"file://server/share/c.ahk", "\\\\server\\share\\c.ahk"},
#else
      {"file:///home/me/a%20b.ahk", "/home/me/a b.ahk"},
      {"FILE:///x/caf%C3%A9%231.ahk", "/x/caf\xc3\xa9#1.ahk"},
      {"file://localhost/x/y.ahk", "/x/y.ahk"},
      {"file:///x/100%.ahk", "/x/100%.ahk"},
      {"file://server/share/c.ahk", std::nullopt},
#endif
      {"untitled:Untitled-1", std::nullopt},
      {"file:/", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PathOfFileUri(c.uri), c.path) << c.uri;
}

}  // namespace
