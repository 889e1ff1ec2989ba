/*
 * Calls ParseArguments directly, with lists that leave out the program's name, and looks at its
 * two results: the returned text, empty on success, and the CliOptions it fills. One test pins the
 * exact wording of each error, the other the values read from accepted lists. Each call gets a
 * CliOptions of its own, so that defaults can be told from what an earlier list set.
 */
#include "arguments.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseArguments, UsageErrors) {
  // A single dash is read letter by letter: -dash.ahk lists a twice but no h, since -h is an
  // option. An option that needs a value takes the next argument whatever it looks like, so
  // --format --tab-width complains of the format '--tab-width', and --format gcc alone leaves no
  // path.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "no PATH given"},
      {{"--bogus", "a.ahk"}, "Unknown option 'bogus'."},
      {{"--bogus=3", "a.ahk"}, "Unknown option 'bogus'."},
      {{"-x", "a.ahk"}, "Unknown option 'x'."},
      {{"-hx"}, "Unknown option 'x'."},
      {{"-format", "gcc", "a.ahk"}, "Unknown options: f, o, r, m, a, t."},
      {{"-dash.ahk"}, "Unknown options: d, a, s, ., a, k. To name the script -dash.ahk, write ./-dash.ahk or put -- "
                      "before it."},
      {{"--bogus", "-z", "a.ahk"}, "Unknown options: bogus, z."},
      {{"--form", "gcc", "a.ahk"}, "Unknown option 'form'."},
      {{"a.ahk", "--format"}, "Missing value after '--format'."},
      {{"--help=x"}, "Unexpected value after '--help'."},
      {{"--format", "xml", "a.ahk"}, "unknown format 'xml'; use report, gcc, json, sarif or github"},
      {{"--format=", "a.ahk"}, "unknown format ''; use report, gcc, json, sarif or github"},
      {{"--format", "--tab-width", "a.ahk"}, "unknown format '--tab-width'; use report, gcc, json, sarif or github"},
      {{"--tab-width", "four", "a.ahk"}, "--tab-width takes a whole number from -2147483648 to 2147483647"},
      {{"--tab-width", "99999999999", "a.ahk"}, "--tab-width takes a whole number from -2147483648 to 2147483647"},
      {{"--tab-width=", "a.ahk"}, "--tab-width takes a whole number from -2147483648 to 2147483647"},
      {{"--tab-width", "+-3", "a.ahk"}, "--tab-width takes a whole number from -2147483648 to 2147483647"},
      {{"--tab-width", "0x10", "a.ahk"}, "--tab-width takes a whole number from -2147483648 to 2147483647"},
      {{"--disable", "7", "a.ahk"}, "--disable takes rules: 1 to 6, pitfall-1 to pitfall-6 or unused-ignore, not '7'"},
      {{"--disable", "x", "a.ahk"}, "--disable takes rules: 1 to 6, pitfall-1 to pitfall-6 or unused-ignore, not 'x'"},
      {{"--disable", "pitfall-7", "a.ahk"}, "--disable takes rules: 1 to 6, pitfall-1 to pitfall-6 or unused-ignore, not 'pitfall-7'"},
      {{"--disable", "1, ,2", "a.ahk"}, "--disable takes rules: 1 to 6, pitfall-1 to pitfall-6 or unused-ignore, not ' '"},
      {{"--jobs", "0", "a.ahk"}, "--jobs takes a whole number from 1 up"},
      {{"--jobs=", "a.ahk"}, "--jobs takes a whole number from 1 up"},
      {{"--jobs", "two", "a.ahk"}, "--jobs takes a whole number from 1 up"},
      {{"--format", "gcc"}, "no PATH given"},
      // Options that do not go together.
      {{"--fix", "--diff", "a.ahk"}, "--fix and --diff do not go together"},
      {{"--diff", "--format", "sarif", "a.ahk"}, "--diff prints a unified diff, and takes no --format"},
      {{"--lsp", "--fix"}, "--lsp takes no --fix or --diff"},
      {{"--unsafe-fixes", "a.ahk"}, "--unsafe-fixes goes with --fix or --diff"},
      {{"--fix", "--write-baseline", "b.json", "a.ahk"}, "--write-baseline does not go with --fix or --diff"},
      {{"--baseline", "b.json", "--write-baseline", "c.json", "a.ahk"}, "--baseline and --write-baseline do not go together"},
  };
  for (const auto& [args, error] : cases) {
    CliOptions options;
    // The first list is empty, so args[0] may be read only after the check for that.
    EXPECT_EQ(ParseArguments(args, options), error) << (args.empty() ? "" : args[0]);
  }
}

TEST(ParseArguments, OptionsAndPaths) {
  CliOptions options;
  // Blanks around a number or a rule and a leading plus are accepted, and so are empty items
  // between commas. A lone "-" is a path, and after "--" even --format and -x are paths.
  ASSERT_EQ(ParseArguments({"a.ahk", "--format", "gcc", "--format=json", "--tab-width", " +8 ",
                            "--disable", " 2 , pitfall-3", "--disable=,PITFALL-5,", "-", "--", "--format", "-x"},
                           options),
            "");
  EXPECT_EQ(options.format, "json");  // the last one counts
  EXPECT_EQ(options.check.tabWidth, 8);
  // Rule n is bit n - 1, and repeated --disable options add up: 2, 3 and 5 clear bits 1, 2 and 4,
  // which is 0b10110.
  EXPECT_EQ(options.check.rules, kEveryRule & ~0b10110u);
  EXPECT_EQ(options.paths, (std::vector<std::string>{"a.ahk", "-", "--format", "-x"}));

  CliOptions negative;
  // An empty --disable takes no rule away, and a path keeps a byte that is not valid UTF-8.
  ASSERT_EQ(ParseArguments({"--tab-width=-3", "--disable", "", "b\xff.ahk"}, negative), "");
  EXPECT_EQ(negative.check.tabWidth, -3);
  EXPECT_EQ(negative.check.rules, kEveryRule);
  EXPECT_EQ(negative.paths, std::vector<std::string>{"b\xff.ahk"});
  EXPECT_GE(negative.jobs, 1);  // the number of cores

  CliOptions jobs;
  ASSERT_EQ(ParseArguments({"--jobs", "3", "--jobs=2", "a.ahk"}, jobs), "");
  EXPECT_EQ(jobs.jobs, 2);

  CliOptions flags;
  // Short options may share one dash, and asking for help or the version needs no path.
  EXPECT_EQ(ParseArguments({"-vh"}, flags), "");
  EXPECT_TRUE(flags.help);
  EXPECT_TRUE(flags.version);
}

}  // namespace
