#!/bin/sh
# zip_test.sh ZIP "PROGRAM..." WINE_RUN PREFIX: the zip as shipped holds the
# programs named and the documents under one folder, and its command line
# runs from where it is unpacked.
set -eu
zip=$1 programs=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
top=$(basename "$zip" .zip)

python3 - "$zip" "$top" $programs <<'PY'
import sys, zipfile
zip, top, programs = sys.argv[1], sys.argv[2], sys.argv[3:]
names = sorted(n for n in zipfile.ZipFile(zip).namelist() if not n.endswith("/"))
want = sorted(f"{top}/{n}" for n in programs + ["README.md", "LICENSE", "docs/rules.md", "docs/configuration.md",
                                                "docs/editors.md", "docs/ci.md"])
if names != want:
    sys.exit(f"the zip holds {names}, not {want}")
PY

python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$work"
printf 'x = 1\r\n' > "$work/sample.ahk"
status=0
(cd "$work" && "$@" "$work/$top/ahk-pitfalls-cli.exe" --format gcc sample.ahk </dev/null >"$work/out") || status=$?
got=$(tr -d '\r' < "$work/out")
want='sample.ahk:1:1: warning: "=" usage as assignment [pitfall-2] ==> x = 1'
[ "$status" -eq 1 ] || { echo "FAIL: the unpacked command line exited with $status, not 1" >&2; exit 1; }
[ "$got" = "$want" ] || { echo "FAIL: the unpacked command line gave '$got'" >&2; exit 1; }
echo "zip: all checks passed"
