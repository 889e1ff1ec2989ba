#!/bin/sh
# installer_test.sh CMAKE SOURCE BUILD VERSION WINDOW_TESTS MSI PROGRAM...
# Takes the installer MSI as shipped for VERSION, builds one for the next
# patch version from PROGRAM..., and tries them in a fresh Wine prefix of
# their own: the install, for every user, puts every file,
# shortcut and key in place, the installed programs check a script (the
# window as Explorer's verb and App Paths start it, read by WINDOW_TESTS),
# the next version replaces the first, and the uninstall leaves nothing.
set -eu
cmake=$1 source=$2 build=$3 version=$4 window_tests=$5 shipped=$6
shift 6
programs=$(printf '%s;' "$@")
programs=${programs%;}

work="$build/installer-test"
prefix="$work/prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all
# No Wine menu entries in the user's desktop files, no Mono or Gecko asked for.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

wineserver -k 2>/dev/null || true
rm -rf "$work"
mkdir -p "$work"
trap 'wineserver -k 2>/dev/null || true' EXIT

next=$(echo "$version" | awk -F. '{ printf "%d.%d.%d", $1, $2, $3 + 1 }')
cp "$shipped" "$work/ahk-pitfalls-$version.msi"
"$cmake" -DOUT="$work/ahk-pitfalls-$next.msi" -DVERSION="$next" -DSTAGE="$work/stage-$next" \
  "-DPROGRAMS=$programs" -DSOURCE="$source" -DICON="$build/installer/ahk-pitfalls.ico" -DWIXL=wixl \
  -P "$source/cmake/windows-msi.cmake" >/dev/null

# A fresh prefix; its services start here, on /dev/null, so that no program's
# output below stays held by them.
wineboot -i </dev/null >/dev/null 2>&1
wineserver -p 2>/dev/null || true

# The data of the value NAME (empty: the default value) of KEY in the 64-bit
# registry; nothing when there is none.
value() {
  if [ -z "$2" ]; then
    wine reg query "$1" /ve /reg:64 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_[A-Z_]* *//p'
  else
    wine reg query "$1" /v "$2" /reg:64 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
  fi
}
expect_value() {
  got=$(value "$1" "$2")
  [ "$got" = "$3" ] || fail "$1 [$2] is '$got', not '$3'"
}
key_exists() {
  wine reg query "$1" /reg:64 >/dev/null 2>&1
}

pf="$prefix/drive_c/Program Files/ahk-pitfalls"
dir='C:\Program Files\ahk-pitfalls\'
classes='HKLM\Software\Classes'
app_paths='HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths'
verb="$classes\\SystemFileAssociations\\.ahk\\shell\\ahk-pitfalls.check"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
files="ahk-pitfalls.exe ahk-pitfalls-cli.exe README.md LICENSE docs/rules.md docs/configuration.md docs/editors.md docs/ci.md"

# The value NAME of each installed apps' entry named ahk-pitfalls, a line
# each; entries() gives their versions.
entry_value() {
  wine reg query "$uninstall" /s /reg:64 2>/dev/null | tr -d '\r' | awk -v want="$1" '
    /^HKEY/ { name = ""; value = "" }
    /^ *DisplayName / { sub(/^ *DisplayName *REG_SZ */, ""); name = $0 }
    $1 == want { sub("^ *" want " *REG_SZ *", ""); value = $0 }
    name == "ahk-pitfalls" && value != "" { print value; name = "" }'
}
entries() { entry_value DisplayVersion; }
# The Start menu shortcut. Wine puts it in the user's own menu even for an
# install for every user, which Windows puts in the menu of every user.
shortcut() {
  for f in "$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/ahk-pitfalls.lnk" \
           "$prefix"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/"Start Menu"/Programs/ahk-pitfalls.lnk; do
    [ -f "$f" ] && return 0
  done
  return 1
}

# For every user: the package says so (ALLUSERS), as Windows reads it.
msiinfo export "$shipped" Property | tr -d '\r' | grep -qx "ALLUSERS	1" ||
  fail "the installer is not for every user (no ALLUSERS=1)"

# AutoHotkey, installed before, owns the .ahk type: it keeps it.
wine reg add "HKLM\Software\Classes\.ahk" /ve /d AutoHotkeyScript /f /reg:64 >/dev/null 2>&1 ||
  fail "cannot set up the .ahk type"

# Install.
wine msiexec /i "$(winepath -w "$work/ahk-pitfalls-$version.msi")" /qn </dev/null ||
  fail "msiexec /i $version: status $?"
for f in $files; do
  [ -f "$pf/$f" ] || fail "not installed: $f"
done
shortcut || fail "no Start menu shortcut"
expect_value "$app_paths\\ahk-pitfalls.exe" "" "${dir}ahk-pitfalls.exe"
expect_value "$app_paths\\ahk-pitfalls.exe" Path "$dir"
expect_value "$app_paths\\ahk-pitfalls-cli.exe" "" "${dir}ahk-pitfalls-cli.exe"
expect_value "$app_paths\\ahk-pitfalls-cli.exe" Path "$dir"
expect_value "$verb" "" "Check for pitfalls"
expect_value "$verb" Icon "\"${dir}ahk-pitfalls.exe\",0"
expect_value "$verb\\command" "" "\"${dir}ahk-pitfalls.exe\" \"%1\""
expect_value "$classes\\Applications\\ahk-pitfalls.exe" FriendlyAppName "ahk-pitfalls"
expect_value "$classes\\Applications\\ahk-pitfalls.exe\\shell\\open\\command" "" "\"${dir}ahk-pitfalls.exe\" \"%1\""
key_exists "$classes\\Applications\\ahk-pitfalls.exe\\SupportedTypes" &&
  wine reg query "$classes\\Applications\\ahk-pitfalls.exe\\SupportedTypes" /v .ahk /reg:64 >/dev/null 2>&1 ||
  fail "no SupportedTypes .ahk"
key_exists "$classes\\.ahk\\OpenWithList\\ahk-pitfalls.exe" || fail "no OpenWithList entry"
key_exists "$classes\\.ahk\\shell" && fail "the .ahk association itself was changed"
expect_value "$classes\\.ahk" "" AutoHotkeyScript
[ "$(entries)" = "$version" ] || fail "installed apps: '$(entries)', not $version"
location=$(entry_value InstallLocation)
[ "$location" = "$dir" ] || fail "installed apps' InstallLocation: '$location', not '$dir'"

# The installed programs check a script.
printf 'x = 1\r\n' > "$work/sample.ahk"
status=0
(cd "$work" && wine "${dir}ahk-pitfalls-cli.exe" --format gcc sample.ahk </dev/null >"$work/cli.out") || status=$?
got=$(tr -d '\r' < "$work/cli.out")
[ "$status" -eq 1 ] || fail "installed command line exited with $status, not 1"
[ "$got" = 'sample.ahk:1:1: warning: "=" usage as assignment [pitfall-2] ==> x = 1' ] ||
  fail "installed command line gave '$got'"
script=$(winepath -w "$work/sample.ahk")
command=$(value "$verb\\command" "" | sed "s|%1|$(printf '%s' "$script" | sed 's/[\\&|]/\\&/g')|")
if ! AHK_INSTALLED_COMMAND="$command" AHK_INSTALLED_SCRIPT="$script" \
     wine "$window_tests" --gtest_filter=InstalledWindow.* </dev/null >"$work/window.log" 2>&1 ||
   ! grep -q "\[  PASSED  \] 1 test" "$work/window.log" || grep -q SKIPPED "$work/window.log"; then
  cat "$work/window.log" >&2
  fail "the installed window"
fi

# The next version replaces it: one entry, the new files.
wine msiexec /i "$(winepath -w "$work/ahk-pitfalls-$next.msi")" /qn </dev/null ||
  fail "msiexec /i $next: status $?"
[ "$(entries)" = "$next" ] || fail "after the upgrade, installed apps: '$(entries)', not $next"
for f in $files; do
  [ -f "$pf/$f" ] || fail "not there after the upgrade: $f"
done

# The uninstall leaves no file, no shortcut and no key.
wine msiexec /x "$(winepath -w "$work/ahk-pitfalls-$next.msi")" /qn </dev/null ||
  fail "msiexec /x: status $?"
[ -e "$pf" ] && fail "left: $(find "$pf")"
shortcut && fail "the Start menu shortcut is left"
expect_value "$classes\\.ahk" "" AutoHotkeyScript
[ -z "$(entries)" ] || fail "installed apps still list $(entries)"
for key in "$app_paths\\ahk-pitfalls.exe" "$app_paths\\ahk-pitfalls-cli.exe" "$verb" \
           "$classes\\Applications\\ahk-pitfalls.exe" "$classes\\.ahk\\OpenWithList\\ahk-pitfalls.exe" \
           'HKLM\Software\ahk-pitfalls'; do
  key_exists "$key" && fail "key left: $key"
done
wineserver -k
for pattern in 'ahk-pitfalls\.check' 'Applications\\\\ahk-pitfalls' 'App Paths\\\\ahk-pitfalls' \
               'Software\\\\ahk-pitfalls' '"ahk-pitfalls"'; do
  grep -n "$pattern" "$prefix/system.reg" "$prefix/user.reg" >&2 && fail "the registry still holds $pattern"
done

[ "$failures" -eq 0 ] || exit 1
echo "installer: all checks passed"
