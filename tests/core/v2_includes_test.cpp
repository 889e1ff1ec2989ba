#include "v2_includes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../scratch_dir.h"

namespace {

// What an #Include line names, as v2's #Include page reads it.
TEST(V2Includes, IncludeLinesAreReadAsV2ReadsThem) {
  struct Case {
    const char* line;
    bool isInclude, lib, resolvable;
    const char* target;
  } cases[] = {
      {"#Include lib\\a.ahk", true, false, true, "lib/a.ahk"},
      {"  #include  lib/a.ahk  ; a comment", true, false, true, "lib/a.ahk"},
      {"#IncludeAgain a.ahk", true, false, true, "a.ahk"},
      {"#Include, a.ahk", true, false, true, "a.ahk"},
      {"#Include *i optional.ahk", true, false, true, "optional.ahk"},
      {"#Include \"with space.ahk\"", true, false, true, "with space.ahk"},
      {"#Include 'quoted.ahk'", true, false, true, "quoted.ahk"},
      {"#Include a`;b.ahk", true, false, true, "a;b.ahk"},
      {"#Include a;b.ahk", true, false, true, "a;b.ahk"},  // no blank before the ';'
      {"#Include <JSON>", true, true, true, "JSON"},
      {"#Include %A_ScriptDir%\\x.ahk", true, false, true, "/s/x.ahk"},
      {"#Include %a_linefile%\\..\\x.ahk", true, false, true, "/s/sub/f.ahk/../x.ahk"},
      {"#Include 100%.ahk", true, false, true, "100%.ahk"},  // no variable's reference
      {"#Include %A_AppData%\\x.ahk", true, false, false, ""},
      {"#Include %UserVar%\\x.ahk", true, false, false, ""},
      {"#Include", false, false, true, ""},
      {"#Includes a.ahk", false, false, true, ""},
      {"; #Include a.ahk", false, false, true, ""},
      {"x := 1", false, false, true, ""},
  };
  for (const Case& c : cases) {
    const IncludeLine line = ReadIncludeLine(c.line, "/s", "/s/sub/f.ahk");
    EXPECT_EQ(line.isInclude, c.isInclude) << c.line;
    if (!c.isInclude) continue;
    EXPECT_EQ(line.lib, c.lib) << c.line;
    EXPECT_EQ(line.resolvable, c.resolvable) << c.line;
    if (c.resolvable) {
      EXPECT_EQ(line.target, c.target) << c.line;
    }
  }
}

// A small project: which of its scripts v2 code includes, each way a path
// may be written, and what is not followed.
TEST(V2Includes, WhatV2ScriptsIncludeIsFound) {
  ScratchDir dir;
  const std::vector<std::pair<const char*, const char*>> files = {
      {"main.ahk",
       "#Requires AutoHotkey v2.0\n"
       "#Include src\\Helper.AHK\n"         // another case, other separators
       "#Include <JSON_Parse>\n"            // the prefix's file: Lib/JSON.ahk
       "#Include \"%A_LineFile%\\..\\other\\quoted.ahk\" ; why\n"
       "#Include parts\n"                   // a folder: later paths start there
       "#Include part.ahk\n"
       "#Include %A_Desktop%\\unknown.ahk\n"
       "/*\n#Include commented.ahk\n*/\n"
       "#Include missing.ahk\n"},
      {"src/helper.ahk", "x = 1\n#Include %A_ScriptDir%\\src\\deep.ahk\n"},
      {"src/deep.ahk", "#Include ..\\main.ahk\ny = 2\n"},  // back to the start: followed once
      {"Lib/JSON.ahk", "z = 3\n"},
      {"other/quoted.ahk", "w = 4\n"},
      {"parts/part.ahk", "p = 5\n"},
      {"part.ahk", "q = 6\n"},
      {"commented.ahk", "c = 7\n"},
      {"v1.ahk", "#Include free.ahk\n"},  // a v1 script's includes are its own
      {"free.ahk", "v = 8\n"},
  };
  // Each script's identity comes with its head, as IdentityOf tells it; a
  // script not counted (a path given already, or left out) is neither
  // followed nor included.
  const auto scan = [](const std::vector<std::string>& paths, int jobs, std::vector<bool> counted = {}) {
    V2Scan v2(SystemFiles(), jobs);
    for (const std::string& path : paths) v2.Add(path);
    const std::vector<std::optional<FileIdentity>>& identities = v2.Identities();
    for (std::size_t i = 0; i < paths.size(); ++i) {
      EXPECT_TRUE(identities[i].has_value()) << paths[i];
      EXPECT_EQ(identities[i], IdentityOf(paths[i])) << paths[i];
    }
    if (counted.empty()) counted.assign(paths.size(), true);
    return v2.Included(counted);
  };
  std::vector<std::string> paths;
  for (const auto& [name, text] : files) paths.push_back(dir.Write(name, text));
  const std::vector<bool> included = scan(paths, 2);
  std::vector<std::string> found;
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (included[i]) found.push_back(files[i].first);
  EXPECT_EQ(found, (std::vector<std::string>{"src/helper.ahk", "src/deep.ahk", "Lib/JSON.ahk", "other/quoted.ahk",
                                             "parts/part.ahk"}));

  std::vector<bool> counted(paths.size(), true);
  counted[0] = false;  // main.ahk
  for (const bool one : scan(paths, 2, counted)) EXPECT_FALSE(one);
  counted.assign(paths.size(), true);
  counted[3] = false;  // Lib/JSON.ahk: found by its file, but not included
  std::vector<std::string> without;
  const std::vector<bool> withoutJson = scan(paths, 2, counted);
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (withoutJson[i]) without.push_back(files[i].first);
  EXPECT_EQ(without, (std::vector<std::string>{"src/helper.ahk", "src/deep.ahk", "other/quoted.ahk", "parts/part.ahk"}));

  // Without a v2 script, nothing is read past the heads.
  paths.erase(paths.begin());
  for (const bool one : scan(paths, 1)) EXPECT_FALSE(one);
}

// A v2 script followed again frees what it includes no more, unless
// another v2 script includes it; one forgotten frees what it alone included.
TEST(V2Includes, WhatNoV2ScriptIncludesAnyMoreIsFreed) {
  ScratchDir dir;
  const std::string a = dir.Write("a.ahk", "#Requires AutoHotkey v2\n#Include shared.ahk\n#Include own.ahk\n");
  const std::string b = dir.Write("b.ahk", "#Requires AutoHotkey v2\n#Include shared.ahk\n");
  const std::string shared = dir.Write("shared.ahk", "x = 1\n"), own = dir.Write("own.ahk", "y = 2\n");
  V2Includes includes(SystemFiles());
  includes.Follow(a);
  includes.Follow(b);
  EXPECT_TRUE(includes.Includes(shared) && includes.Includes(own));

  dir.Write("a.ahk", "#Requires AutoHotkey v2\n");
  std::vector<std::string> freed;
  EXPECT_TRUE(includes.Follow(a, &freed).empty());
  EXPECT_EQ(freed, std::vector<std::string>{own});
  EXPECT_TRUE(includes.Includes(shared));  // b.ahk still includes it
  EXPECT_FALSE(includes.Includes(own));

  EXPECT_EQ(includes.Forget(b), std::vector<std::string>{shared});
  EXPECT_FALSE(includes.Any());
  EXPECT_TRUE(includes.Forget(b).empty());
}

}  // namespace
