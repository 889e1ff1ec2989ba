#include "script_fixes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../scratch_dir.h"
#include "platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/xattr.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(fs::u8path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `text` (ASCII and UTF-8) in UTF-16 with its byte order mark.
std::string Utf16(const std::string& text, bool little) {
  std::u16string units = u"\uFEFF";
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t c = b;
    std::size_t n = 1;
    if (b >= 0xF0) c = b & 7, n = 4;
    else if (b >= 0xE0) c = b & 15, n = 3;
    else if (b >= 0xC0) c = b & 31, n = 2;
    for (std::size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 63);
    i += n;
    if (c >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  std::string bytes;
  for (const char16_t u : units) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    bytes += little ? lo : hi;
    bytes += little ? hi : lo;
  }
  return bytes;
}

// The disk, but writing fails as a full disk or a folder without the
// right would make it fail.
class UnwritableFiles : public ScriptFiles {
 public:
  bool IsRegularFile(const std::string& path) override { return SystemFiles().IsRegularFile(path); }
  std::unique_ptr<ByteSource> Open(const std::string& path) override { return SystemFiles().Open(path); }
  std::string Replace(const std::string&, std::string_view, std::string_view) override { return "Permission denied"; }
};

// The disk, but an editor saves the script after its first read, while
// the new file is written: the save comes once that file is there.
class ChangingFiles : public ScriptFiles {
 public:
  bool IsRegularFile(const std::string& path) override { return SystemFiles().IsRegularFile(path); }
  std::unique_ptr<ByteSource> Open(const std::string& path) override {
    if (opened_++ == 1) {
      // The script's folder holds it alone, and now the new file beside it.
      const fs::path script = fs::u8path(path);
      newFileThere = std::distance(fs::directory_iterator(script.parent_path()), fs::directory_iterator()) == 2;
      std::ofstream(script, std::ios::binary | std::ios::app) << "y = 2\n";
    }
    return SystemFiles().Open(path);
  }
  bool newFileThere = false;

 private:
  int opened_ = 0;
};

}  // namespace

// Every encoding and line end comes back as it was, but for the edits.
TEST(ScriptFixes, RoundTripsKeepEncodingMarkAndLineEnds) {
  ScratchDir dir;
  struct Encoding {
    const char* name;
    std::string (*encode)(const std::string&);
  };
  const Encoding encodings[] = {
      {"UTF-8", [](const std::string& t) { return t; }},
      {"UTF-8 with its mark", [](const std::string& t) { return "\xEF\xBB\xBF" + t; }},
      {"UTF-16 LE", [](const std::string& t) { return Utf16(t, true); }},
      {"UTF-16 BE", [](const std::string& t) { return Utf16(t, false); }},
  };
  for (const char* end : {"\r\n", "\n"}) {
    const std::string e = end;
    const std::string before = "; caf\xC3\xA9 \xF0\x9F\x98\x80" + e + "x = \xC3\xA9t\xC3\xA9" + e + "Loop, 3" + e +
                               "  y()" + e + "if (x) MsgBox" + e;
    const std::string after = "; caf\xC3\xA9 \xF0\x9F\x98\x80" + e + "x := \"\xC3\xA9t\xC3\xA9\"" + e + "Loop 3" + e +
                              "  y()" + e + "if (x)" + e + "    MsgBox" + e;
    for (const Encoding& encoding : encodings) {
      SCOPED_TRACE(std::string(encoding.name) + (e == "\n" ? " LF" : " CRLF"));
      const std::string path = dir.Write("s.ahk", encoding.encode(before));
      const ScriptFixes fixes = FixScript({path}, ScriptPlan{}, true);
      ASSERT_EQ(fixes.message, "");
      EXPECT_EQ(fixes.applied.size(), 3u);
      // Its model and fixes found on threads of their own as it is checked,
      // the same.
      EXPECT_EQ(FixScript({path}, ScriptPlan{}, true, SystemFiles(), 4).after.bytes, fixes.after.bytes);
      EXPECT_EQ(WriteFixedScript(path, fixes), "");
      EXPECT_EQ(ReadBytes(path), encoding.encode(after));
      // The editor holds the text without its mark, and fixes it alike.
      EXPECT_EQ(FixScriptText(before, path, ScriptPlan{}, true).after.Text(), after);
    }
  }
  // A mark does not hide what line 1 opens from the fixes: the editor's
  // text, which has none, and the file fix the same lines.
  const std::string opens = "/*\nx = 5\n*/\nclass A\n{\n  y = 1\n}\nLoop, 3\n";
  const std::string opened = "/*\nx = 5\n*/\nclass A\n{\n  y = 1\n}\nLoop 3\n";
  EXPECT_EQ(FixScriptText(opens, "o.ahk", ScriptPlan{}, true).after.Text(), opened);
  for (const Encoding& encoding : encodings) {
    SCOPED_TRACE(encoding.name);
    const std::string path = dir.Write("o.ahk", encoding.encode(opens));
    const ScriptFixes fixes = FixScript({path}, ScriptPlan{}, true);
    EXPECT_EQ(fixes.after.bytes, encoding.encode(opened));
  }
  // ANSI: Windows-1252 bytes stay as they are, outside the edits and in them.
  const std::string path = dir.Write("ansi.ahk", "; \xE9t\xE9\r\nx = caf\xE9\r\n");
  const ScriptFixes fixes = FixScript({path}, ScriptPlan{}, false);
  EXPECT_EQ(WriteFixedScript(path, fixes), "");
  EXPECT_EQ(ReadBytes(path), "; \xE9t\xE9\r\nx := \"caf\xE9\"\r\n");
}

TEST(ScriptFixes, UTF16ThatWouldNotComeBackIsLeftAlone) {
  ScratchDir dir;
  // A finding to mend on line 2 (line 1 holds the mark), a high surrogate
  // without its pair in its comment, then an odd last byte.
  const std::string bytes = std::string("\xFF\xFE;\0\n\0", 6) +
                            std::string("x\0 \0=\0 \0001\0 \0;\0\x01\xD8\n\0", 18) + "z";
  const std::string path = dir.Write("lone.ahk", bytes);
  const ScriptFixes fixes = FixScript({path}, ScriptPlan{}, false);
  EXPECT_FALSE(fixes.Changed());
  EXPECT_NE(fixes.message.find("not fixed"), std::string::npos) << fixes.message;
  EXPECT_EQ(ReadBytes(path), bytes);
  // With nothing to mend, it is no failure: the check of it passes too.
  const std::string clean = std::string("\xFF\xFE", 2) + std::string(";\0 \0\x01\xD8\n\0x\0 \0:\0=\0 \x001\0\n\0", 20);
  const ScriptFixes none = FixScript({dir.Write("clean.ahk", clean)}, ScriptPlan{}, true);
  EXPECT_FALSE(none.Changed());
  EXPECT_EQ(none.message, "");
  EXPECT_EQ(none.after.bytes, clean);
}

// Only what is reported is mended: a comment's finding and a rule turned
// off stay as they are.
TEST(ScriptFixes, OnlyReportedFindingsAreMended) {
  const std::string text = "x = 1 ; ahk-pitfalls: ignore pitfall-2\ny = 2\nLoop, 3\n";
  ScriptPlan plan;
  plan.honourIgnores = true;
  plan.options.rules = Without(kEveryRule, kLoopFollower);
  const ScriptFixes fixes = FixScriptText(text, "t.ahk", plan, false);
  const std::string mended = "x = 1 ; ahk-pitfalls: ignore pitfall-2\ny := \"2\"\nLoop, 3\n";
  EXPECT_EQ(fixes.after.Text(), mended);
  // The fixes of every finding found beside the check, of which those of
  // the reported ones are kept.
  ScratchDir dir;
  EXPECT_EQ(FixScript({dir.Write("t.ahk", text)}, plan, false, SystemFiles(), 4).after.Text(), mended);
}

// A write that fails, or a script that changed since it was read, leaves
// the file as it is, and says so.
TEST(ScriptFixes, AV2ScriptIsNeverFixed) {
  // In v2, "if x = abc" compares with a variable abc.
  const std::string text = "#Requires AutoHotkey v2.0\nif x = abc\n  Sleep 1\n";
  ScriptPlan named;
  const ScriptFixes fixes = FixScriptText(text, "v2.ahk", named, true);
  EXPECT_FALSE(fixes.Changed());
  EXPECT_EQ(fixes.after.Text(), text);
  EXPECT_EQ(fixes.note, "v2.ahk: not fixed: it declares AutoHotkey v2, and the fixes are for v1");
  EXPECT_TRUE(fixes.message.empty());
  // A walk that leaves it alone says so itself.
  ScriptPlan walked;
  walked.skipIfV2 = true;
  EXPECT_EQ(FixScriptText(text, "v2.ahk", walked, true).note, "");
}

TEST(ScriptFixes, AFailedWriteOrAChangedScriptLeavesTheFileWhole) {
  ScratchDir dir;
  const std::string path = dir.Write("s.ahk", "x = 1\n");
  UnwritableFiles unwritable;
  const ScriptFixes fixes = FixScript({path}, ScriptPlan{}, false, unwritable);
  ASSERT_TRUE(fixes.Changed());
  EXPECT_EQ(WriteFixedScript(path, fixes, unwritable), path + ": not fixed: cannot write it: Permission denied");
  EXPECT_EQ(ReadBytes(path), "x = 1\n");

  ChangingFiles changing;
  const ScriptFixes read = FixScript({path}, ScriptPlan{}, false, changing);
  EXPECT_EQ(WriteFixedScript(path, read, changing), path + ": not fixed: it changed while it was being fixed");
  EXPECT_TRUE(changing.newFileThere);  // looked for once the new file was written
  EXPECT_EQ(ReadBytes(path), "x = 1\ny = 2\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

#ifndef _WIN32
// The new file takes the old one's permissions, and a link stays a link to
// the file it names, which is the one rewritten.
TEST(ScriptFixes, PermissionsAndLinksAreKept) {
  ScratchDir dir;
  const std::string path = dir.Write("s.ahk", "x = 1\n");
  fs::permissions(fs::u8path(path), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(WriteFixedScript(path, FixScript({path}, ScriptPlan{}, false)), "");
  EXPECT_EQ(fs::status(fs::u8path(path)).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  const std::string link = (dir.path() / "link.ahk").string();
  fs::create_symlink("s.ahk", link);
  dir.Write("s.ahk", "Loop, 2\n");
  EXPECT_EQ(WriteFixedScript(link, FixScript({link}, ScriptPlan{}, false)), "");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(path), "Loop 2\n");

  // Its extended attributes come along, where the file system has them.
  dir.Write("s.ahk", "x = 2\n");
  const bool attributes = ::setxattr(path.c_str(), "user.ahk-test", "kept", 4, 0) == 0;
  EXPECT_EQ(WriteFixedScript(path, FixScript({path}, ScriptPlan{}, false)), "");
  EXPECT_EQ(ReadBytes(path), "x := \"2\"\n");
  if (attributes) {
    char value[8] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.ahk-test", value, sizeof value), 4);
    EXPECT_EQ(std::string(value), "kept");
  }

  // What a new file would not keep is left alone, with the reason: a second
  // hard link, or a file made read-only.
  dir.Write("s.ahk", "x = 3\n");
  const std::string other = (dir.path() / "other.ahk").string();
  fs::create_hard_link(path, other);
  EXPECT_EQ(WriteFixedScript(path, FixScript({path}, ScriptPlan{}, false)),
            path + ": not fixed: cannot write it: it has other hard links, which a new file in its place would cut off");
  fs::remove(other);
  fs::permissions(fs::u8path(path), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(WriteFixedScript(path, FixScript({path}, ScriptPlan{}, false)),
            path + ": not fixed: cannot write it: it is read-only");
  EXPECT_EQ(ReadBytes(path), "x = 3\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // s.ahk, link.ahk
}
#endif

#ifdef _WIN32
// Starts `command`, a program of the host that Wine runs as it would a
// Windows one, in `dir`. Wine's handle to it does not wait for its end, so
// the caller waits for what it makes.
bool StartInFolder(std::wstring command, const fs::path& dir) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.wstring().c_str(), &startup,
                      &process))
    return false;
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return true;
}

// The path the system gives the file `path` leads to.
std::wstring FinalPath(const fs::path& path) {
  const HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::wstring real(32768, L'\0');
  real.resize(GetFinalPathNameByHandleW(h, real.data(), static_cast<DWORD>(real.size()), 0));
  CloseHandle(h);
  return real;
}

// A link stays a link, and the file it leads to is the one rewritten.
// Under Wine the link is the host's, which Wine shows as the file it leads
// to: the case that once put a file in the link's place and lost the script.
TEST(ScriptFixes, ALinkStaysALink) {
  ScratchDir dir;
  const std::string path = dir.Write("s.ahk", "Loop, 2\n");
  const fs::path link = dir.path() / "link.ahk";
  const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  if (wine) {
    ASSERT_TRUE(StartInFolder(L"/bin/ln -s s.ahk link.ahk", dir.path()));
    while (!fs::exists(link)) Sleep(10);
  } else if (!CreateSymbolicLinkW(link.c_str(), L"s.ahk", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    GTEST_SKIP() << "no symbolic link can be made here (developer mode is off)";
  }
  EXPECT_EQ(WriteFixedScript(link.string(), FixScript({link.string()}, ScriptPlan{}, false)), "");
  EXPECT_EQ(ReadBytes(path), "Loop 2\n");
  EXPECT_TRUE(FinalPath(link).ends_with(L"\\s.ahk")) << FinalPath(link);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // s.ahk, link.ahk
  // The scratch folder's removal loops on a host's link under Wine.
  DeleteFileW(link.c_str());
}
#endif

TEST(ScriptFixes, PatchPaths) {
  // From the working folder on, or from the root on; on POSIX a backslash
  // is part of a name.
  EXPECT_EQ(PatchPath("./d/../a.ahk", FullPath(".")), "a.ahk");
#ifndef _WIN32
  EXPECT_EQ(PatchPath("/elsewhere/a\\b.ahk", "/work"), "elsewhere/a\\b.ahk");
#endif
}

TEST(ScriptFixes, UnifiedDiff) {
  EXPECT_EQ(UnifiedDiff("s.ahk", "a\n", "a\n"), "");
  const std::string before = "1\n2\n3\n4\nx = 1\n6\n7\n8\n9\n10\n11\n12\nLoop, 3\n";
  const std::string after = "1\n2\n3\n4\nx := \"1\"\n6\n7\n8\n9\n10\n11\n12\nLoop 3\n";
  EXPECT_EQ(UnifiedDiff("s.ahk", before, after),
            "--- a/s.ahk\n+++ b/s.ahk\n"
            "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-x = 1\n+x := \"1\"\n 6\n 7\n 8\n"
            "@@ -10,4 +10,4 @@\n 10\n 11\n 12\n-Loop, 3\n+Loop 3\n");
  // Lines found, matched and hunks written side by side: here 2 hunks; in
  // a text of 300,000 lines and 9 MB, 37,500, the last line changed and
  // without its end; in one of the same line over and over, a line put in
  // every 1,000, where a run may start from lines the match does not pair.
  EXPECT_EQ(UnifiedDiff("s.ahk", before, after, 2), UnifiedDiff("s.ahk", before, after));
  std::string many, changed, same, added;
  for (int i = 0; i < 300000; ++i) {
    const std::string line = "x" + std::to_string(i) + std::string(22, '.') + (i + 1 < 300000 ? "\n" : "");
    many += line;
    changed += i % 8 == 7 ? "y" + line : line;
    same += "x\n";
    added += i % 1000 == 999 ? "x\ny\n" : "x\n";
  }
  // (Compared as truths: a diff of megabytes is no message to print.)
  for (const int threads : {4, 7}) {
    EXPECT_TRUE(UnifiedDiff("s.ahk", many, changed, threads) == UnifiedDiff("s.ahk", many, changed)) << threads;
    EXPECT_TRUE(UnifiedDiff("s.ahk", same, added, threads) == UnifiedDiff("s.ahk", same, added)) << threads;
  }
  // A line made, and a last line without its end.
  EXPECT_EQ(UnifiedDiff("t.ahk", "if (x) MsgBox", "if (x)\n    MsgBox"),
            "--- a/t.ahk\n+++ b/t.ahk\n@@ -1 +1,2 @@\n-if (x) MsgBox\n\\ No newline at end of file\n+if (x)\n"
            "+    MsgBox\n\\ No newline at end of file\n");
}
