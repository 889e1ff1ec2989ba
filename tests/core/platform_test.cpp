#include "platform.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(Platform, ListsADirectoryWithoutFollowingLinks) {
  ScratchDir scratch;
  const std::string name = "Pr\xc3\xbc" "fung \xe6\x97\xa5.AHK";
  scratch.Write(name, "x = 1\n");
  fs::create_directory(scratch.path() / "sub");
  std::error_code ec;
  fs::create_directory_symlink(scratch.path() / "sub", scratch.path() / "link", ec);
  const bool linked = !ec;

  std::vector<DirEntry> entries;
  std::string error;
  ASSERT_TRUE(ListDirectory(ScratchDir::Utf8(scratch.path()), entries, error)) << error;
  ASSERT_EQ(entries.size(), linked ? 3u : 2u);
  for (const DirEntry& entry : entries) {
    EXPECT_TRUE(entry.name == name || entry.name == "sub" || entry.name == "link") << entry.name;
    EXPECT_EQ(entry.isDirectory, entry.name == "sub") << entry.name;
    EXPECT_EQ(entry.isLinkToDirectory, entry.name == "link") << entry.name;
  }

  entries.clear();
  EXPECT_FALSE(ListDirectory(ScratchDir::Utf8(scratch.path() / "none"), entries, error));
  EXPECT_FALSE(error.empty());
}

TEST(Platform, WhatAPathNames) {
  ScratchDir scratch;
  const std::string file = scratch.Write("\xe6\x97\xa5.ahk", "");
  const std::string dir = ScratchDir::Utf8(scratch.path());
  EXPECT_TRUE(PathExists(file) && PathExists(dir));
  EXPECT_TRUE(IsRegularDiskFile(file));
  EXPECT_FALSE(IsRegularDiskFile(dir));
  EXPECT_TRUE(IsDirectory(dir));
  EXPECT_FALSE(IsDirectory(file));
  EXPECT_NE(OpenRegularFile(file), nullptr);
  EXPECT_EQ(OpenRegularFile(dir), nullptr);
  EXPECT_FALSE(PathExists(dir + "/none") || PathExists(""));
}

TEST(Platform, JoinsWithTheSystemsSeparator) {
#ifdef _WIN32
  EXPECT_EQ(JoinPath("lib", "a.ahk"), "lib\\a.ahk");
  EXPECT_EQ(JoinPath("lib/", "a.ahk"), "lib/a.ahk");
  EXPECT_EQ(JoinPath("C:\\", "a.ahk"), "C:\\a.ahk");
  EXPECT_EQ(JoinPath("C:", "a.ahk"), "C:a.ahk");
#else
  EXPECT_EQ(JoinPath("lib", "a.ahk"), "lib/a.ahk");
  EXPECT_EQ(JoinPath("lib/", "a.ahk"), "lib/a.ahk");
  EXPECT_EQ(JoinPath("lib\\", "a.ahk"), "lib\\/a.ahk");
#endif
}

TEST(Platform, KnowsTheProgramsOwnPath) {
  const std::string path = ExecutablePath();
  const std::string name = path.substr(path.find_last_of(kPathSeparators) + 1);
#ifdef _WIN32
  EXPECT_EQ(name, "core_tests.exe");
#else
  EXPECT_EQ(name, "core_tests");
#endif
  EXPECT_TRUE(IsRegularDiskFile(path));
}

}  // namespace
