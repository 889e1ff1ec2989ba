#!/bin/sh
# label_without_narrow.sh WINE_RUN PREFIX TESTS: the label's test once more
# with no font put in Arial Narrow's place, as on a Windows without Office.
# The screenshot tests' replacement is back when it ends.
set -eu
run=$1 prefix=$2 tests=$3
key='HKCU\Software\Wine\Fonts\Replacements'
restore() {
  "$run" "$prefix" reg add "$key" /v "Arial Narrow" /d "Liberation Sans Narrow" /f >/dev/null 2>&1
}
trap restore EXIT
"$run" "$prefix" reg delete "$key" /v "Arial Narrow" /f >/dev/null 2>&1
AHK_EXPECT_NO_NARROW=1 "$run" "$prefix" "$tests" --gtest_filter=WinFormTest.TheLabelsTextFitsItsBox
