// The settings file of a project, its patterns, and which file applies.
#include <gtest/gtest.h>

#include <string>

#include "glob.h"
#include "path_below.h"
#include "platform.h"
#include "project_lookup.h"
#include "project_settings.h"
#include "../scratch_dir.h"

namespace {

TEST(Glob, MatchesPathsBelowTheSettingsFolder) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  } cases[] = {
      {"old/*.ahk", "old/a.ahk", true},
      {"old/*.ahk", "old/sub/a.ahk", false},  // * stays within one name
      {"old/*.ahk", "a.ahk", false},
      {"*.ahk", "lib/a.ahk", false},          // relative to the folder, not any depth
      {"**/*.ahk", "a.ahk", true},            // ** may stand for no folder
      {"**/*.ahk", "lib/deep/a.ahk", true},
      {"lib/vendor/**", "lib/vendor/x/y.ahk", true},
      {"lib/vendor/**", "lib/vendorx/y.ahk", false},
      {"lib/vendor", "lib/vendor/y.ahk", true},  // a folder stands for all below it
      {"lib/vendor/", "lib/vendor/y.ahk", true},
      {"./lib/**", "lib/a.ahk", true},
      {"lib/**/test", "lib/test/a.ahk", true},
      {"lib/**/test", "lib/a/b/test/a.ahk", true},
      {"lib/**/test", "lib/a/btest/a.ahk", false},
      {"**", "a.ahk", true},
      {"a?c.ahk", "abc.ahk", true},
      {"a?c.ahk", "ac.ahk", false},
      {"a?c.ahk", "a\xc3\xa9" "c.ahk", true},  // ? is one character, not one byte
      {"[ab]*.ahk", "b1.ahk", true},
      {"[!ab]*.ahk", "b1.ahk", false},
      {"[a-c]x.ahk", "cx.ahk", true},
      {"[]]x.ahk", "]x.ahk", true},
      {"*test*.ahk", "my_test_file.ahk", true},
      {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"Lib/*.AHK", "lib/a.ahk", kPathsIgnoreCase},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlobError(c.pattern), "") << c.pattern;
    EXPECT_EQ(GlobMatches(c.pattern, c.path, kPathsIgnoreCase), c.matches) << c.pattern << " " << c.path;
  }
  EXPECT_TRUE(GlobMatches("Lib/*.AHK", "lib/a.ahk", true));
  EXPECT_FALSE(GlobMatches("Lib/*.AHK", "lib/a.ahk", false));
}

TEST(Glob, TellsWhatIsWrongWithABadPattern) {
  for (const char* bad : {"", "lib\\vendor", "/lib/**", "C:/lib", "../lib", "lib//a", "lib/a**",
                          "[ab.ahk", "lib/[!"}) {
    EXPECT_NE(GlobError(bad), "") << bad;
  }
}

TEST(ProjectSettings, ReadsEveryKey) {
  ProjectSettings settings;
  ASSERT_EQ(ParseProjectSettings("\xef\xbb\xbf# a project\n"
                                 "tab-width = 2\n"
                                 "disable = [4, \"PITFALL-6\"]\n"
                                 "include-v2 = true\n"
                                 "exclude = [\"lib/vendor/**\", \"old/*.ahk\"]\n"
                                 "baseline = \"pitfalls-baseline.json\"\n"
                                 "[[override]]\n"
                                 "files = [\"lib/**\"]\n"
                                 "disable = [\"1\", \"unused-ignore\"]\n"
                                 "tab-width = 8\n"
                                 "[[override]]\n"
                                 "files = [\"lib/odd/*.ahk\"]\n"
                                 "tab-width = 3\n",
                                 settings).Text(),
            "");
  EXPECT_EQ(settings.tabWidth, 2);
  EXPECT_EQ(settings.disabled, (1u << 3) | (1u << 5));
  EXPECT_EQ(settings.includeV2, true);
  EXPECT_EQ(settings.exclude, (std::vector<std::string>{"lib/vendor/**", "old/*.ahk"}));
  EXPECT_EQ(settings.baseline, "pitfalls-baseline.json");
  ASSERT_EQ(settings.overrides.size(), 2u);

  // The file over the defaults, the overrides in order over the file; what
  // the caller gave over them all.
  const CheckOptions own;
  const CheckOptions top = SettingsFor(settings, "a.ahk", own, {});
  EXPECT_EQ(top.tabWidth, 2);
  EXPECT_EQ(top.rules, kEveryRule & ~((1u << 3) | (1u << 5)));
  EXPECT_TRUE(top.includeV2);
  const CheckOptions lib = SettingsFor(settings, "lib/odd/x.ahk", own, {});
  EXPECT_EQ(lib.tabWidth, 3);
  EXPECT_EQ(lib.rules, kAllRules & ~((1u << 0) | (1u << 3) | (1u << 5)));  // unused-ignore too
  CheckOptions given;
  given.tabWidth = 5;
  given.rules = Without(kAllRules, 2);
  const CheckOptions mine = SettingsFor(settings, "lib/x.ahk", given, {true, true, false});
  EXPECT_EQ(mine.tabWidth, 5);
  EXPECT_EQ(mine.rules, Without(kAllRules, 2));
  // A script outside the folder (--config) gets the file but no override.
  EXPECT_EQ(SettingsFor(settings, "", own, {}).tabWidth, 2);

  EXPECT_TRUE(IsExcluded(settings, "lib/vendor/a/b.ahk"));
  EXPECT_TRUE(IsExcluded(settings, "old/a.ahk"));
  EXPECT_FALSE(IsExcluded(settings, "old/new/a.ahk"));
  EXPECT_FALSE(IsExcluded(settings, ""));

  ASSERT_EQ(ParseProjectSettings("", settings).Text(), "");
  EXPECT_EQ(SettingsFor(settings, "a.ahk", given, {}).rules, Without(kAllRules, 2));

  // Strings beyond ASCII come as they are written.
  ASSERT_EQ(ParseProjectSettings("exclude = [\"caf\xc3\xa9/\xc8\xbe/**\"] # \xc8\xbe\nbaseline = '\xd1\x81.json'\n", settings).Text(), "");
  EXPECT_EQ(settings.exclude, (std::vector<std::string>{"caf\xc3\xa9/\xc8\xbe/**"}));
  EXPECT_EQ(settings.baseline, "\xd1\x81.json");
}

TEST(ProjectSettings, AMistakeIsToldWithItsLineAndColumn) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"tab-width = 4\ntabwidth = 4\n", "2:1: unknown key 'tabwidth'; see docs/configuration.md for the keys"},
      {"tab-width = \"4\"\n", "1:13: tab-width takes a whole number"},
      {"tab-width = 4.5\n", "1:13: tab-width takes a whole number"},
      {"tab-width = 9999999999\n", "1:13: tab-width takes a whole number"},
      {"disable = 4\n", "1:11: disable takes a list of rules: 1 to 6, pitfall-1 to pitfall-6 or unused-ignore"},
      {"disable = [1, 7]\n", "1:15: disable takes a list of rules: 1 to 6, pitfall-1 to pitfall-6 or unused-ignore"},
      {"disable = [\"pitfall-7\"]\n", "1:12: disable takes a list of rules: 1 to 6, pitfall-1 to pitfall-6 or unused-ignore"},
      {"disable = [\"7\"]\n", "1:12: disable takes a list of rules: 1 to 6, pitfall-1 to pitfall-6 or unused-ignore"},
      {"include-v2 = 1\n", "1:14: include-v2 takes true or false"},
      {"exclude = \"lib/**\"\n", "1:11: exclude takes a list of path patterns"},
      {"exclude = [\"lib\\\\x\"]\n", "1:12: bad pattern \"lib\\x\": patterns take / between names, on every system"},
      {"exclude = [\"[a\"]\n", "1:12: bad pattern \"[a\": a [ has no ] to close it"},
      {"baseline = \"\"\n", "1:12: baseline takes the path of a file"},
      {"[override]\nfiles = [\"a\"]\n", "1:1: override takes [[override]] tables"},
      {"[[override]]\ndisable = [1]\n", "1:1: an [[override]] needs files = [...]"},
      {"[[override]]\nfiles = [\"a\"]\nexclude = [\"b\"]\n",
       "3:1: unknown key 'exclude' in [[override]]; it takes files, disable and tab-width"},
      {"[tools]\nx = 1\n", "1:2: unknown key 'tools'; see docs/configuration.md for the keys"},
      {"disable = [4\n", "1:14: Error while parsing array: encountered end-of-file"},
      // Characters that the TOML library would take wrongly reach it moved
      // out of its way, wherever they are.
      {"AAAAAAAAAA\xc8\xbe\n", "1:11: Error while parsing key-value pair: expected '=', saw '\xc8\xbe'"},
      {"tab-width = 9\"\"\"x\xd1\x81\"\"\"\n", "1:14: Error while parsing decimal integer: expected digit, saw '\"'"},
      {"baseline = \"\"\"a\\\n  \xc8\xbe\"\"\"\nb\xc3\xa9 = 1\n", "3:2: Error while parsing key-value pair: expected '=', saw '\xc3\xa9'"},
      {"baseline = \"\xf3\xb0\x80\x80\"\n", "1:13: characters U+F0000 to U+FFFFF are not taken"},
      // An overlong form of such a character is no character.
      {"baseline = \"\xe0\x88\xbe\"\n", "1:12: Encountered invalid utf-8 sequence"},
  };
  for (const Case& c : cases) {
    ProjectSettings settings;
    EXPECT_EQ(ParseProjectSettings(c.text, settings).Text(), c.error) << c.text;
  }
}

// The file system as a test wants it: which files open, which fail.
class FailingFiles : public ScriptFiles {
 public:
  bool IsRegularFile(const std::string& path) override { return SystemFiles().IsRegularFile(path); }
  std::unique_ptr<ByteSource> Open(const std::string&) override { return nullptr; }
};

// The same file, whichever separators its path has.
std::string Same(const std::string& path) {
  return ScratchDir::Utf8(ScratchDir::Native(path).lexically_normal());
}

TEST(ProjectLookup, TheNearestFileApplies) {
  ScratchDir dir;
  const std::string top = dir.Write("ahk-pitfalls.toml", "tab-width = 2\n");
  dir.Write("lib/deep/x.ahk", "");
  const std::string lib = dir.Write("lib/ahk-pitfalls.toml", "tab-width = 3\n");
  dir.Write("bad/ahk-pitfalls.toml", "tab-width = [\n");
  dir.Write("notes/x.ahk", "");
  const std::string root = ScratchDir::Utf8(dir.path());

  ProjectLookup lookup;
  const ProjectLookup::Found deep = lookup.For(JoinPath(root, "lib/deep/x.ahk"));
  ASSERT_NE(deep.settings, nullptr);
  EXPECT_EQ(deep.settings->tabWidth, 3);
  EXPECT_EQ(Same(deep.file), Same(lib));
  EXPECT_EQ(deep.relative, "deep/x.ahk");
  const ProjectLookup::Found notes = lookup.For(JoinPath(root, "notes/x.ahk"));
  ASSERT_NE(notes.settings, nullptr);
  EXPECT_EQ(Same(notes.file), Same(top));
  EXPECT_EQ(notes.relative, "notes/x.ahk");
  // ".." and "." are taken away first.
  EXPECT_EQ(lookup.For(JoinPath(root, "lib/deep/../../notes/./x.ahk")).relative, "notes/x.ahk");
  EXPECT_TRUE(lookup.Errors().empty());

  // A wrong file counts as none, not as the one above, and is told once.
  EXPECT_EQ(lookup.For(JoinPath(root, "bad/a.ahk")).settings, nullptr);
  EXPECT_EQ(lookup.For(JoinPath(root, "bad/b.ahk")).settings, nullptr);
  EXPECT_EQ(lookup.For(JoinPath(root, "lib/../bad/c.ahk")).settings, nullptr);  // the same folder, spelt otherwise
  ASSERT_EQ(lookup.Errors().size(), 1u);
  EXPECT_NE(lookup.Errors()[0].find("ahk-pitfalls.toml:1:15: "), std::string::npos) << lookup.Errors()[0];
  const SettingsError mistake = lookup.Mistakes()[0];
  EXPECT_EQ(Same(mistake.file), Same(ScratchDir::Utf8(dir.path() / "bad" / "ahk-pitfalls.toml")));
  EXPECT_EQ(mistake.line, 1);
  EXPECT_EQ(mistake.column, 15);
  EXPECT_EQ(mistake.message, "Error while parsing array: encountered end-of-file");

  // --config: one file for all, its patterns for the scripts below it.
  ProjectLookup only;
  EXPECT_EQ(only.UseOnly(lib), "");
  EXPECT_EQ(only.For(JoinPath(root, "notes/x.ahk")).settings->tabWidth, 3);
  EXPECT_EQ(only.For(JoinPath(root, "notes/x.ahk")).relative, "");
  EXPECT_EQ(only.For(JoinPath(root, "lib/deep/x.ahk")).relative, "deep/x.ahk");

  // Where no settings file is found at all, none applies, and no path is
  // made relative to the empty folder name of none: that read the byte
  // before the name, which the library's checks of the sanitizer build
  // stop at.
  ScratchDir bare;
  const ProjectLookup::Found none = ProjectLookup().For(JoinPath(ScratchDir::Utf8(bare.path()), "a.ahk"));
  EXPECT_EQ(none.settings, nullptr);
  EXPECT_EQ(none.relative, "");
  EXPECT_EQ(PathBelow(JoinPath(ScratchDir::Utf8(bare.path()), "a.ahk"), ""), "");

  FailingFiles failing;
  ProjectLookup unreadable(failing);
  EXPECT_EQ(unreadable.UseOnly(top), top + ": cannot open the settings file");
  EXPECT_EQ(unreadable.Mistakes()[0].line, 0);
  EXPECT_EQ(unreadable.Mistakes()[0].message, "cannot open the settings file");
  EXPECT_EQ(ProjectLookup().UseOnly(JoinPath(root, "none.toml")), JoinPath(root, "none.toml") + ": cannot open the settings file");
}

// A sub-folder's file that extends the top's keeps the top's excludes and
// overrides, their patterns read from the top's folder, and takes what it
// does not set from there.
TEST(ProjectLookup, AFileMayExtendAnother) {
  ScratchDir dir;
  dir.Write("ahk-pitfalls.toml",
            "tab-width = 2\ndisable = [4]\nbaseline = \"base.json\"\nexclude = [\"lib/vendor/**\", \"**/old.ahk\"]\n"
            "[[override]]\nfiles = [\"lib/tests/**\"]\ndisable = [3]\n");
  dir.Write("lib/ahk-pitfalls.toml",
            "extend = \"../ahk-pitfalls.toml\"\nexclude = [\"gen/**\"]\n[[override]]\nfiles = [\"ui/**\"]\ndisable = [2]\n");
  dir.Write("lib/alone/ahk-pitfalls.toml", "tab-width = 8\n");  // no extend: alone, as before
  dir.Write("other/ahk-pitfalls.toml", "extend = \"../lib/ahk-pitfalls.toml\"\n");  // beside, not below
  dir.Write("loop/ahk-pitfalls.toml", "extend = \"ahk-pitfalls.toml\"\n");
  dir.Write("bad/ahk-pitfalls.toml", "\n extend = \"../missing.toml\"\n");
  const std::string root = ScratchDir::Utf8(dir.path());
  ProjectLookup lookup;
  const auto at = [&](const char* path) { return lookup.For(JoinPath(root, path)); };
  const auto options = [&](const char* path) {
    const ProjectLookup::Found found = at(path);
    return SettingsFor(*found.settings, found.relative, CheckOptions{}, OptionsGiven{});
  };
  const ProjectLookup::Found lib = at("lib/ui/a.ahk");
  ASSERT_NE(lib.settings, nullptr);
  EXPECT_EQ(lib.settings->tabWidth, 2);
  EXPECT_EQ(lib.settings->baseline, JoinPath(FullPath(root), "base.json"));
  EXPECT_EQ(options("lib/ui/a.ahk").rules, kEveryRule & ~((1u << 3) | (1u << 1)));  // the top's 4, its own 2
  EXPECT_EQ(options("lib/tests/t.ahk").rules, kEveryRule & ~((1u << 3) | (1u << 2)));  // the top's override
  for (const char* excluded : {"lib/vendor/v.ahk", "lib/gen/g.ahk", "lib/deep/old.ahk"}) {
    const ProjectLookup::Found found = at(excluded);
    EXPECT_TRUE(IsExcluded(*found.settings, found.relative)) << excluded;
  }
  const ProjectLookup::Found kept = at("lib/ui/a.ahk");
  EXPECT_FALSE(IsExcluded(*kept.settings, kept.relative));
  EXPECT_EQ(at("lib/alone/a.ahk").settings->inherited.size(), 0u);
  EXPECT_EQ(options("lib/alone/a.ahk").rules, kEveryRule);
  // A file beside the one it extends takes its keys, not its patterns;
  // those of the top, above both, apply.
  const ProjectLookup::Found other = at("other/gen/x.ahk");
  EXPECT_EQ(other.settings->tabWidth, 2);
  EXPECT_FALSE(IsExcluded(*other.settings, other.relative));
  const ProjectLookup::Found old = at("other/old.ahk");
  EXPECT_TRUE(IsExcluded(*old.settings, old.relative));
  EXPECT_TRUE(lookup.Errors().empty());

  // A loop and a file that is not there are mistakes at the extend line.
  EXPECT_EQ(at("loop/a.ahk").settings, nullptr);
  EXPECT_EQ(at("bad/a.ahk").settings, nullptr);
  const std::vector<SettingsError> mistakes = lookup.Mistakes();
  ASSERT_EQ(mistakes.size(), 2u);
  EXPECT_NE(mistakes[0].message.find("extend goes more than 8 files deep"), std::string::npos) << mistakes[0].Text();
  EXPECT_EQ(mistakes[1].line, 2);
  EXPECT_EQ(mistakes[1].column, 11);
  EXPECT_NE(mistakes[1].message.find("in the file it extends, "), std::string::npos) << mistakes[1].Text();
  EXPECT_NE(mistakes[1].message.find("missing.toml: cannot open the settings file"), std::string::npos)
      << mistakes[1].Text();
}

}  // namespace
