#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check_options.h"
#include "script_file.h"

// A project's settings file, ahk-pitfalls.toml, for the command line and the
// language server (the window keeps its own INI file):
//
//   tab-width = 4
//   select = [2, 3, 4]
//   disable = [4]
//   include-v2 = false
//   exclude = ["lib/vendor/**", "old/*.ahk"]
//   baseline = "pitfalls-baseline.json"
//   extend = "../ahk-pitfalls.toml"
//   [[override]]
//   files = ["lib/**"]
//   disable = [2]
//   tab-width = 2
//
// Paths and patterns are relative to the file's folder. Nothing in it names
// a program to run, so the file of any repository is safe to read.
inline constexpr char kProjectSettingsName[] = "ahk-pitfalls.toml";

struct ProjectSettings {
  struct Override {
    std::vector<std::string> files;  // patterns of the scripts it is for
    RuleSet disabled = 0;            // added to the file's
    std::optional<std::int32_t> tabWidth;
  };
  std::optional<std::int32_t> tabWidth;
  std::optional<RuleSet> selected;  // the rules to check, all when not given
  std::optional<RuleSet> disabled;
  std::optional<bool> includeV2;
  std::vector<std::string> exclude;
  std::vector<Override> overrides;
  std::string baseline;  // as written, empty for none; made absolute when it comes from an extended file
  // `extend = "PATH"`: the file it starts from, as written, and where.
  std::string extend;
  std::int64_t extendLine = 0, extendColumn = 0;
  // What extended files bring, the furthest first, once read: their
  // excludes and overrides, whose patterns are relative to their own
  // folder (`folder`, a full path), which is `prefix` above this file's
  // ("" when it is the same); those of a folder this file's is not in are
  // left out. The other keys are taken into this file's where it does not
  // set them.
  struct Inherited {
    std::string folder;
    std::string prefix;
    std::vector<std::string> exclude;
    std::vector<Override> overrides;
  };
  std::vector<Inherited> inherited;
};

// What is wrong with a settings file, and where: a value from the reader
// to every front end, which each writes as it needs.
struct SettingsError {
  std::string file;                   // empty for a text not read from a file
  std::int64_t line = 0, column = 0;  // from 1; 0 when it is the whole file
  std::string message;                // empty: nothing is wrong
  bool empty() const { return message.empty(); }
  // "FILE:LINE:COL: message", "FILE: message", or without "FILE:" for a text.
  std::string Text() const;
};

// Reads the settings from `text`. Returns what is wrong, with its line and
// column, empty when nothing is: any key that is not one of the above, a
// value of the wrong type and a bad pattern are errors, so that a mistake
// never passes unseen.
SettingsError ParseProjectSettings(std::string_view text, ProjectSettings& settings);

// The same for the file at `path`, with the path; a file that cannot be
// read is a mistake of the whole file. A file that extends another has
// that one read too (and so on, a few deep): its mistake is told at the
// `extend` line, and it counts as this file's own.
SettingsError ReadProjectSettings(const std::string& path, ProjectSettings& settings,
                                  ScriptFiles& files = SystemFiles());

// Which settings the caller gave itself (the command line's options, the
// editor's), which the file does not change.
struct OptionsGiven {
  bool tabWidth = false;
  bool rules = false;
  bool includeV2 = false;
};

// The settings for the script at `relative` (to the file's folder, with
// "/"; empty when the script is not below it): `own` where `given`, else
// the file's, then its overrides for the script in their order.
CheckOptions SettingsFor(const ProjectSettings& settings, std::string_view relative,
                          const CheckOptions& own, OptionsGiven given);

// Whether `relative` is among the file's exclude patterns.
bool IsExcluded(const ProjectSettings& settings, std::string_view relative);
