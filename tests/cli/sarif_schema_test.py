#!/usr/bin/python3
"""Validates the command line's SARIF logs against the SARIF 2.1.0 schema.

usage: sarif_schema_test.py CLI SCHEMA [MULTITOOL]

Each log is checked with a JSON Schema validator, then by the SARIF
multitool when one is given, and its results are matched against the gcc
format's findings.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

import jsonschema

cli, schema_path = sys.argv[1], sys.argv[2]
multitool = sys.argv[3] if len(sys.argv) > 3 else None

with open(schema_path, encoding="utf-8") as f:
    schema = json.load(f)
Validator = jsonschema.validators.validator_for(schema)
validator = Validator(schema, format_checker=Validator.FORMAT_CHECKER)

SCRIPTS = {
    "main.ahk": b"x = 1\nif x\n  a()\n  b()\nLoop, 3\nelse if y\nif (x) MsgBox, hi\n",
    "lib/caf\xc3\xa9 et th\xc3\xa9.ahk".encode(): b"\tx = \xf0\x9f\x98\x80 ; emoji\r\nx = caf\xe9\r\n",
    b"lib/odd \xff%#?.ahk": b"x = \"quote\" \\ \x01\n" + b"y" * 300 + b" = 1\n",
    "clean.ahk": b"x := 1\n",
    "ignored.ahk": b"x = 1 ; ahk-pitfalls: ignore pitfall-2\n; ahk-pitfalls: ignore-next-line\nif x\ny = 2\n",
    "lib/v2.ahk": b"#Requires AutoHotkey v2.0\nif InStr(x, 1) {\n}\n",
}

# A project with a settings file, ignore comments and a baseline, and one
# finding more than its baseline holds.
PROJECT = {
    "ahk-pitfalls.toml": b'exclude = ["vendor"]\nbaseline = "base.json"\n'
                         b'[[override]]\nfiles = ["lib/**"]\ndisable = [4]\n',
    "vendor/v.ahk": b"x = 1\n",
    "lib/tools.ahk": b"Loop, 3\nif x\n",
    "sample.ahk": b"count = 0 ; ahk-pitfalls: ignore pitfall-2\n"
                  b"; ahk-pitfalls: ignore-next-line pitfall-3\nif count > 3\n    MsgBox, many\nLoop, 3\n{\n}\n",
}
PROJECT_SUPPRESSED = [[{"kind": "inSource"}]] * 2 + [[{"kind": "external"}]] * 2

failures = []


# The closing line of totals on standard error, which this test leaves aside.
TOTALS = re.compile(rb"ahk-pitfalls-cli: (no findings in|[0-9]+ findings? in [0-9]+ of) [0-9]+ scripts? checked"
                    rb"(, [0-9]+ not checked)?\n\Z")


def run(args, cwd, stdin=b""):
    done = subprocess.run([cli] + args, cwd=cwd, input=stdin, capture_output=True)
    done.stderr = TOTALS.sub(b"", done.stderr)
    return done


def check(name, args, cwd, stdin=b"", expect_results=None, stderr_ok=False):
    sarif = run(["--format", "sarif"] + args, cwd, stdin)
    gcc = run(["--format", "gcc"] + args, cwd, stdin)
    if sarif.returncode != gcc.returncode or (sarif.stderr and not stderr_ok):
        failures.append(f"{name}: status {sarif.returncode}, stderr {sarif.stderr!r}")
    path = os.path.join(logs, name + ".sarif")
    with open(path, "wb") as f:
        f.write(sarif.stdout)
    log = json.loads(sarif.stdout)
    for error in validator.iter_errors(log):
        failures.append(f"{name}: {error.json_path}: {error.message}")
    results = log["runs"][0]["results"]
    if name == "walk":
        notes = log["runs"][0]["invocations"][0].get("toolExecutionNotifications", [])
        uris = [n["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] for n in notes]
        if uris != ["lib/v2.ahk"]:
            failures.append(f"walk: skipped scripts told as {uris}")
    # Findings that a comment accepts stay in the log, suppressed.
    found = [(r["ruleId"], r["locations"][0]["physicalLocation"]["region"]["startLine"])
             for r in results if "suppressions" not in r]
    suppressed = [r["suppressions"] for r in results if "suppressions" in r]
    if any(s not in ([{"kind": "inSource"}], [{"kind": "external"}]) for s in suppressed):
        failures.append(f"{name}: suppressions {suppressed}")
    expected = []
    for line in gcc.stdout.splitlines():
        head, _, rest = line.partition(b": warning: ")
        number = int(head.rsplit(b":", 2)[1])  # PATH:LINE:COLUMN
        rule = rest.split(b"[pitfall-")[1][0] - ord("0")
        expected.append((f"pitfall-{rule}", number))
    if found != expected:
        failures.append(f"{name}: results {found}, gcc findings {expected}")
    if name == "baseline" and len(suppressed) != 7:
        failures.append(f"baseline: {len(suppressed)} suppressed results, not 7")
    if name == "project" and sorted(map(str, suppressed)) != sorted(map(str, PROJECT_SUPPRESSED)):
        failures.append(f"project: suppressed {suppressed}")
    if expect_results is not None and len(results) != expect_results:
        failures.append(f"{name}: {len(results)} results, expected {expect_results}")
    return path


with tempfile.TemporaryDirectory() as work:
    tree = os.path.join(work, "tree")
    logs = os.path.join(work, "logs")
    os.makedirs(os.path.join(tree, "lib"))
    os.makedirs(logs)
    for name, data in SCRIPTS.items():
        with open(os.path.join(os.fsencode(tree), os.fsencode(name)), "wb") as f:
            f.write(data)
    project = os.path.join(work, "project")
    for name, data in PROJECT.items():
        os.makedirs(os.path.dirname(os.path.join(project, name)), exist_ok=True)
        with open(os.path.join(project, name), "wb") as f:
            f.write(data)
    run(["--write-baseline", "base.json", "."], project)
    with open(os.path.join(project, "sample.ahk"), "ab") as f:
        f.write(b"total = 1\n")
    paths = [
        check("walk", ["."], tree, expect_results=14, stderr_ok=True),
        check("project", ["."], project, expect_results=5),
        check("ignored", ["ignored.ahk"], tree, expect_results=3),
        # Today's findings of main.ahk in a baseline: all stay, suppressed.
        run(["--write-baseline", "base.json", "main.ahk"], tree) and
        check("baseline", ["--baseline", "base.json", "main.ahk"], tree, expect_results=7),
        check("stdin", ["-"], tree, stdin=SCRIPTS["main.ahk"], expect_results=7),
        check("outside", [os.path.join(tree, "main.ahk")], logs, expect_results=7),
        check("clean", ["clean.ahk"], tree, expect_results=0),
        check("disabled", ["--disable", "1,2,3,4,5,6", "."], tree, expect_results=0, stderr_ok=True),
        check("failed", ["missing.ahk", "main.ahk"], tree, expect_results=7, stderr_ok=True),
    ]
    if multitool:
        env = dict(os.environ, DOTNET_SYSTEM_GLOBALIZATION_INVARIANT="1", DOTNET_CLI_TELEMETRY_OPTOUT="1")
        done = subprocess.run([multitool, "validate"] + paths, capture_output=True, env=env, text=True)
        errors = [line for line in done.stdout.splitlines() if ": error " in line]
        if done.returncode != 0 or errors:
            failures.append(f"multitool: status {done.returncode}\n{done.stdout}{done.stderr}")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
