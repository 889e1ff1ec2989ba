#!/usr/bin/python3
"""Runs every code block of docs/configuration.md and docs/ci.md, and checks
that the command line does what the text around it says; and that the
editor extension's manifest names the rules of the rule table.

Each block is known by its first line; a block the test does not know fails
it, so that a new example gets its check. Usage:
    docs_test.py CLI DOCS_DIR PRE_COMMIT_HOOKS_YAML
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

CLI, DOCS, HOOKS = sys.argv[1:4]
failures = []
# The command line's closing line on standard error.
TOTALS = re.compile(r"ahk-pitfalls-cli: (no findings in|[0-9]+ findings? in [0-9]+ of) [0-9]+ scripts? checked"
                    r"(, [0-9]+ not checked)?\n")


def fail(block, text):
    failures.append(f"{block!r}: {text}")


def blocks(path):
    """The code blocks of a Markdown file: fenced ones with their language,
    and indented ones (after a blank line, four spaces or more) as ''."""
    lines = open(path, encoding="utf-8").read().split("\n")
    found, i, blank = [], 0, True
    while i < len(lines):
        line = lines[i]
        fence = re.match(r"^```(\w*)\s*$", line)
        if fence:
            end = lines.index("```", i + 1)
            found.append((fence.group(1), "\n".join(lines[i + 1:end]) + "\n"))
            i, blank = end + 1, False
            continue
        if blank and re.match(r"^ {4,}\S", line):
            start = i
            while i < len(lines) and (lines[i].strip() == "" or re.match(r"^ {4,}", lines[i])):
                i += 1
            body = lines[start:i]
            while body and body[-1].strip() == "":
                body.pop()
            indent = min(len(l) - len(l.lstrip(" ")) for l in body if l.strip())
            found.append(("", "\n".join(l[indent:] for l in body) + "\n"))
            blank = True
            continue
        blank = line.strip() == ""
        i += 1
    return found


class Scratch:
    """A folder of scripts, with the command line first on PATH."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="ahk-docs-")
        self.env = dict(os.environ)
        self.env["PATH"] = os.path.dirname(os.path.abspath(CLI)) + os.pathsep + self.env["PATH"]
        self.env["HOME"] = self.dir
        self.env["GIT_CONFIG_NOSYSTEM"] = "1"
        self.env["LC_ALL"] = "C.UTF-8"

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text.encode("utf-8") if isinstance(text, str) else text)
        return path

    def read(self, name):
        with open(os.path.join(self.dir, name), encoding="utf-8") as f:
            return f.read()

    def run(self, command, cwd=None, totals=False):
        """A shell command line; gives (status, stdout, stderr), the closing
        line of totals taken off stderr unless `totals`: the examples quote
        what else is told, and the line has an example of its own."""
        done = subprocess.run(["sh", "-c", command], cwd=cwd or self.dir, env=self.env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        err = done.stderr.decode("utf-8", "replace")
        lines = err.splitlines(keepends=True)
        if not totals and lines and TOTALS.fullmatch(lines[-1]):
            err = "".join(lines[:-1])
        return done.returncode, done.stdout.decode("utf-8", "replace"), err

    def __enter__(self):
        return self

    def __exit__(self, *_):
        shutil.rmtree(self.dir, ignore_errors=True)


def expect(block, what, got, want):
    if got != want:
        fail(block, f"{what}: got {got!r}, the text says {want!r}")


# configuration.md -----------------------------------------------------------

def complete_settings_file(block):
    # Copied as it stands, it names a baseline that is not there yet: every
    # run stops until the baseline is written, as the text says.
    with Scratch() as s:
        s.write("ahk-pitfalls.toml", block)
        s.write("main.ahk", "x = 1\nLoop, 3\n")
        s.write("lib/a.ahk", "x = 1\n\tif x\n")
        s.write("lib/vendor/v.ahk", "x = 1\n")
        s.write("old/o.ahk", "x = 1\n")
        s.write("tests/t.ahk", "x = 1\nif (y)\n  a()\n  b()\n")
        status, out, err = s.run("ahk-pitfalls-cli --format gcc .")
        expect(block, "status before the baseline", status, 2)
        if "cannot read the baseline" not in err:
            fail(block, f"no word of the missing baseline: {err!r}")
        status, out, err = s.run("ahk-pitfalls-cli --write-baseline pitfalls-baseline.json --format gcc .")
        expect(block, "status of --write-baseline", status, 0)
        # pitfall-4 off everywhere, pitfall-2 off in lib/ and tests/, the
        # vendor folder and old/*.ahk left alone.
        expect(block, "findings", sorted(l.split(" [")[0] for l in out.splitlines()), sorted([
            "./lib/a.ahk:2:2: warning: \"IF\" should be followed by \"(\"",
            "./main.ahk:1:1: warning: \"=\" usage as assignment",
            "./tests/t.ahk:4:3: warning: \"IF\" with at least 2 lines with same indent without \"{}\"",
        ]))
        status, out, err = s.run("ahk-pitfalls-cli --format gcc .")
        expect(block, "status with the baseline", (status, out, err), (0, "", ""))


def unknown_key_example(block):
    with Scratch() as s:
        s.write("repo/ahk-pitfalls.toml", "# settings\ntab-width = 4\ntabwidth = 2\n")
        s.write("repo/a.ahk", "x = 1\n")
        status, out, err = s.run("ahk-pitfalls-cli .", cwd=os.path.join(s.dir, "repo"))
        expect(block, "status", status, 2)
        expect(block, "output", out, "")
        want = block.strip().replace("/home/me/repo/", os.path.join(s.dir, "repo") + "/")
        expect(block, "message", err.strip(), want)


def accepts_all(script, *options):
    def check(block):
        with Scratch() as s:
            s.write("s.ahk", block if script is None else script(block))
            status, out, err = s.run(" ".join(("ahk-pitfalls-cli", "--format", "gcc") + options + ("s.ahk",)))
            expect(block, "the comment accepts its findings", (status, out, err), (0, "", ""))
            status, out, err = s.run("ahk-pitfalls-cli --no-ignore --format gcc s.ahk")
            if status != 1:
                fail(block, "there was nothing to accept: " + out)
    return check


def unknown_rule_example(block):
    # The comment of line 12 names a rule and a name that is none: the rule
    # still counts, and the name is told.
    with Scratch() as s:
        s.write("scripts/old.ahk", "x := 1\n" * 11 + "x = 1 ; ahk-pitfalls: ignore pitfall-2, pitfall-9\n")
        status, out, err = s.run("ahk-pitfalls-cli --format gcc scripts/old.ahk")
        expect(block, "run", (status, out, err), (0, "", block))


def misplaced_example(block):
    # w = 7 ; ahk-pitfalls: ignore-file pitfall-3, on line 14: nothing is
    # accepted, the IF of line 15 neither.
    with Scratch() as s:
        s.write("scripts/old.ahk", "x := 1\n" * 13 + "w = 7 ; ahk-pitfalls: ignore-file pitfall-3\nif x\n")
        status, out, err = s.run("ahk-pitfalls-cli --format gcc scripts/old.ahk")
        expect(block, "message", err, block)
        expect(block, "status", status, 1)
        expect(block, "rules reported", re.findall(r"\[(pitfall-\d)\]", out), ["pitfall-2", "pitfall-3"])
        status, out, err = s.run("ahk-pitfalls-cli --report-unused-ignores --format gcc scripts/old.ahk")
        if "scripts/old.ahk:14:1: warning: ahk-pitfalls comment ignores nothing [unused-ignore]" not in out:
            fail(block, "--report-unused-ignores does not report it: " + out)


def late_ignore_file_example(block):
    with Scratch() as s:
        s.write("scripts/old.ahk", "x := 1\n" * 19 + "; ahk-pitfalls: ignore-file pitfall-4\nLoop, 3\n")
        status, out, err = s.run("ahk-pitfalls-cli --format gcc scripts/old.ahk")
        expect(block, "message", err, block)
        expect(block, "status", status, 1)


def unused_example(block):
    with Scratch() as s:
        s.write("scripts/old.ahk", "x := 1\n" * 6 + "; ahk-pitfalls: ignore-next-line pitfall-2\nx := 2\n")
        status, out, err = s.run("ahk-pitfalls-cli --report-unused-ignores --format gcc scripts/old.ahk")
        expect(block, "run", (status, out, err), (1, block, ""))
        status, out, err = s.run("ahk-pitfalls-cli --report-unused-ignores --disable unused-ignore --format gcc scripts/old.ahk")
        expect(block, "with unused-ignore disabled", (status, out), (0, ""))


def baseline_commands(block):
    with Scratch() as s:
        s.write("main.ahk", "x = 1\n")
        s.run("git init -q .")
        for command in block.strip().split("\n"):
            status, out, err = s.run(command)
            expect(block, command + ": status", status, 0)
        status, out, err = s.run("git diff --cached --name-only")
        expect(block, "staged", out, "pitfalls-baseline.json\n")


def baseline_check(block):
    with Scratch() as s:
        s.write("main.ahk", "x = 1\n")
        s.run("ahk-pitfalls-cli --write-baseline pitfalls-baseline.json .")
        status, out, err = s.run(block)
        expect(block, "only new findings fail", (status, out), (0, ""))
        s.write("main.ahk", "x = 1\nif x\n")
        status, out, err = s.run(block)
        expect(block, "a new finding", (status, out), (1, "./main.ahk:2:1: warning: \"IF\" should be followed by \"(\" [pitfall-3] ==> if x\n"))


def baseline_file(block):
    # The findings that make the baseline the text shows.
    with Scratch() as s:
        s.write("lib/old.ahk", "x = 1\nx = 1\n")
        s.write("main.ahk", "if x\n")
        status, out, err = s.run("ahk-pitfalls-cli --write-baseline pitfalls-baseline.json .")
        expect(block, "status", status, 0)
        expect(block, "baseline", s.read("pitfalls-baseline.json"), block)


# ci.md ----------------------------------------------------------------------

def a_repository_with_findings(s):
    s.write("scripts/a.ahk", "x = 1\n")
    s.write("scripts/b.ahk", "Loop, 3\n")


def ci_job(block):
    # The job's lines that run the command line, run as a shell would.
    # The lines that run the program (not those that install its package).
    commands = [re.sub(r"^\s*(- )?(run: )?", "", l) for l in block.split("\n")
                if re.search(r"(^|\s)ahk-pitfalls-cli(\s|$)", l)]
    if not commands and "ahk-pitfalls" not in block:
        fail(block, "runs no check")
    for command in commands:
        with Scratch() as s:
            a_repository_with_findings(s)
            status, out, err = s.run(command)
            if "|| test $? -eq 1" in command:
                expect(block, command + ": status on findings", status, 0)
                if not os.path.getsize(os.path.join(s.dir, "ahk-pitfalls.sarif")):
                    fail(block, "no log written")
            else:
                expect(block, command + ": status on findings", status, 1)
            status, out, err = s.run(command.replace(" .", " scripts/b.ahk --disable pitfall-4"))
            expect(block, command + ": status when clean", status, 0)


def pre_commit_config(block):
    ids = re.findall(r"^- id: (\S+)", open(HOOKS, encoding="utf-8").read(), re.M)
    for used in re.findall(r"- id: (\S+)", block):
        if used not in ids:
            fail(block, f"hook {used} is not in .pre-commit-hooks.yaml")
    pattern = re.search(r"^\s*files: '(.*)'$", open(HOOKS, encoding="utf-8").read(), re.M).group(1)
    for name, selected in [("bad.Ahk", True), ("good one.ahk", True), ("ü.AHK", True), ("old.ah1", True),
                           ("notes.txt", False), ("a.ahk.bak", False)]:
        expect(block, "the hook selects " + name, bool(re.search(pattern, name)), selected)
    # The recipe run by pre-commit itself, from a clone of this repository
    # at its last commit, on scripts with awkward names.
    root = os.path.dirname(os.path.abspath(HOOKS))
    if not shutil.which("pre-commit"):
        fail(block, "pre-commit is not installed (Debian's package pre-commit)")
        return
    if subprocess.run(["git", "-C", root, "rev-parse", "HEAD"], capture_output=True).returncode != 0:
        return  # a source tree that is no clone has no commit to name
    with Scratch() as s:
        s.run(f"git clone -q '{root}' hooks")
        status, rev, err = s.run("git -C hooks rev-parse HEAD")
        config = block.replace("https://example.org/your/copy/of/ahk-pitfalls", os.path.join(s.dir, "hooks"))
        config = config.replace("0000000000000000000000000000000000000000", rev.strip())
        s.run("git init -q work")
        s.write("work/.pre-commit-config.yaml", config)
        names = ["good one.ahk", "ü.ahk", "-n.Ahk", "sub dir/old.ah1"]
        for name in names:
            s.write("work/" + name, "x = 1\n")
        s.write("work/notes.txt", "x = 1\n")
        s.run("cd work && git add -A")
        status, out, err = s.run("cd work && pre-commit run")
        expect(block, "pre-commit on findings: status", status, 1)
        for name in names:
            if f"{name}:1:1: warning:" not in out:
                fail(block, f"pre-commit did not check {name}: {out}{err}")
        if "notes.txt" in out:
            fail(block, "pre-commit checked notes.txt")
        for name in names:
            s.write("work/" + name, "x := 1\n")
        s.run("cd work && git add -A")
        status, out, err = s.run("cd work && pre-commit run")
        expect(block, "pre-commit on clean scripts: status", status, 0)


def totals_line(block):
    with Scratch() as s:
        a_repository_with_findings(s)
        s.write("scripts/a.ahk", "x = 1\ny = 2\n")
        s.write("scripts/c.ahk", "if (x = 1)\n  y := 2\n")
        s.write("scripts/d.ahk", "x := 1\n")
        s.write("scripts/e.ahk", "y := 2\n")
        s.write("scripts/v2.ahk", "#Requires AutoHotkey v2\nx = 1\n")
        for format in ("report", "gcc", "json", "sarif", "github"):
            status, out, err = s.run(f"ahk-pitfalls-cli --format {format} scripts", totals=True)
            expect(block, f"the last line, {format}", err.splitlines(keepends=True)[-1], block)
        status, out, err = s.run("ahk-pitfalls-cli -qq scripts", totals=True)
        expect(block, "-qq", TOTALS.search(err), None)
        status, out, err = s.run("ahk-pitfalls-cli --disable 1,2,3,4,5,6 scripts", totals=True)
        expect(block, "clean", err.splitlines()[-1], "ahk-pitfalls-cli: no findings in 5 scripts checked")


def make_job(block):
    with Scratch() as s:
        s.write("Makefile", block)
        a_repository_with_findings(s)
        status, out, err = s.run("make -s check")
        if status == 0:
            fail(block, "make passes on a finding")
        s.write("scripts/a.ahk", "x := 1\n")
        s.write("scripts/b.ahk", "Loop 3\n")
        status, out, err = s.run("make -s check")
        expect(block, "make when clean", (status, err), (0, ""))


def shell_job(block):
    with Scratch() as s:
        s.write("job.sh", block)
        s.write("scripts/b.ahk", "Loop, 3\n")
        status, out, err = s.run("sh job.sh")
        expect(block, "a finding of rule 4 alone", (status, out, err), (0, "", ""))
        s.write("scripts/a.ahk", "x = 1\n")
        status, out, err = s.run("sh job.sh")
        expect(block, "a finding of rule 2", status, 1)


def git_hook(block):
    # Names with a space, beyond ASCII and in another case are all checked;
    # other files are not.
    with Scratch() as s:
        s.run("git init -q .")
        hook = s.write(".git/hooks/pre-commit", block)
        os.chmod(hook, 0o755)
        names = ["good one.ahk", "ü.ahk", "bad.Ahk", "sub dir/x.AHK"]
        for name in names:
            s.write(name, "x = 1\n")
        s.write("notes.txt", "x = 1\n")
        s.write("-n.ahk", "if x\n")
        s.run("git add -A")
        status, out, err = s.run(".git/hooks/pre-commit")
        if status == 0:
            fail(block, "the hook lets findings through")
        checked = sorted(l.split(":")[0] for l in out.splitlines())
        expect(block, "the scripts checked", checked, sorted(names + ["-n.ahk"]))
        for name in names + ["-n.ahk"]:
            s.write(name, "x := 1\n")
        s.run("git add -A")
        status, out, err = s.run(".git/hooks/pre-commit")
        expect(block, "the hook on clean scripts", (status, out, err), (0, "", ""))
        # A script renamed, with a new finding, is checked; so is an .ah1.
        s.run("git -c user.name=t -c user.email=t@t commit -q -m clean")
        s.run("git mv 'good one.ahk' renamed.ahk")
        s.write("renamed.ahk", "x = 2\n")
        s.write("old.ah1", "Loop, 3\n")
        s.run("git add -A")
        status, out, err = s.run(".git/hooks/pre-commit")
        checked = sorted(l.split(":")[0] for l in out.splitlines())
        expect(block, "a rename and an .ah1", (status != 0, checked), (True, ["old.ah1", "renamed.ahk"]))
        s.run("git rm -q --cached -r .")
        status, out, err = s.run(".git/hooks/pre-commit")
        expect(block, "the hook with nothing staged", (status, out, err), (0, "", ""))


KNOWN = {
    "configuration.md": [
        ("# ahk-pitfalls.toml, at the repository's top", complete_settings_file),
        ("/home/me/repo/ahk-pitfalls.toml:3:1:", unknown_key_example),
        ("x = 1 ; ahk-pitfalls: ignore pitfall-2", accepts_all(None)),
        ("; ahk-pitfalls: ignore-next-line pitfall-3, pitfall-6", accepts_all(None)),
        ("; ahk-pitfalls: ignore-file pitfall-4", accepts_all(lambda b: b + "Loop, 3\n")),
        ("scripts/old.ahk:20: ignore-file counts only in the script's head", late_ignore_file_example),
        ("scripts/old.ahk:12: unknown rule", unknown_rule_example),
        ("scripts/old.ahk:14: ignore-file counts only", misplaced_example),
        ("scripts/old.ahk:7:1: warning: ahk-pitfalls comment ignores nothing", unused_example),
        ("ahk-pitfalls-cli --write-baseline pitfalls-baseline.json .", baseline_commands),
        ("ahk-pitfalls-cli --baseline pitfalls-baseline.json --format gcc .", baseline_check),
        ('{"findings": [', baseline_file),
    ],
    "ci.md": [
        ("name: ahk-pitfalls", ci_job),
        ("      - name: Check the scripts", ci_job),
        ("ahk-pitfalls:", ci_job),
        ("ahk-pitfalls-cli: 3 findings in 2 of 5", totals_line),
        ("check:", make_job),
        ("#!/bin/sh\n# Fails on a finding", shell_job),
        ("repos:", pre_commit_config),
        ("#!/bin/sh\n# The scripts of the commit", git_hook),
    ],
}

for doc, known in KNOWN.items():
    for language, block in blocks(os.path.join(DOCS, doc)):
        handlers = [h for start, h in known if block.startswith(start)]
        if len(handlers) != 1:
            fail(block[:60], f"{doc}: a block the test does not know ({len(handlers)} checks match)")
            continue
        try:
            handlers[0](block)
        except Exception as e:  # a failed run is a failure of this block, not of the test
            fail(block[:60], f"{doc}: {type(e).__name__}: {e}")
    for start, _ in known:
        if not any(block.startswith(start) for _, block in blocks(os.path.join(DOCS, doc))):
            fail(start, f"{doc} no longer holds this block; take its check away")

# The extension's manifest, as staged, names the rules of the rule table,
# and as many.
ROOT = os.path.dirname(os.path.abspath(DOCS))
with open(os.path.join(ROOT, "checker", "rules.h"), encoding="utf-8") as f:
    codes = re.findall(r'\n    \{k[A-Za-z0-9]+, "([a-z0-9-]+)"', f.read())
pitfalls = [c for c in codes if c.startswith("pitfall-")]
with tempfile.TemporaryDirectory() as staged:
    out = os.path.join(staged, "package.json")
    subprocess.run(["node", os.path.join(ROOT, "scripts", "vscode-rules.js"), os.path.join(ROOT, "checker", "rules.h"),
                    os.path.join(ROOT, "editors", "vscode", "package.json"), out], check=True)
    with open(out, encoding="utf-8") as f:
        manifest = json.load(f)
disable = manifest["contributes"]["configuration"]["properties"]["ahkPitfalls.disable"]
words = {6: "six", 7: "seven", 8: "eight"}
if disable["items"]["anyOf"][1]["enum"] != codes:
    fail("ahkPitfalls.disable", "package.json's rule codes are not the rule table's")
numbers = [int(c.split("-")[1]) for c in pitfalls]
runs = []  # the numbers in runs, "1 to 6, 8", as the description gives them
for n in numbers:
    if runs and runs[-1][1] == n - 1:
        runs[-1][1] = n
    else:
        runs.append([n, n])
named = ", ".join(f"{a} to {b}" if b > a else f"{a}" for a, b in runs)
if disable["items"]["anyOf"][0]["enum"] != numbers or f"or number ({named})" not in disable["description"]:
    fail("ahkPitfalls.disable", f"package.json does not name the {len(pitfalls)} pitfalls")
if not manifest["description"].startswith(f"Finds {words.get(len(pitfalls), len(pitfalls))} pitfalls"):
    fail("description", f"package.json's description does not count {len(pitfalls)} pitfalls")

# The man page describes the options --help lists, no more, no fewer, with
# the same names for their values.
def help_options():
    out = subprocess.run([CLI, "--help"], capture_output=True, text=True).stdout
    section = out.split("Options:\n", 1)[1].split("\n\n", 1)[0]
    found = {}
    for m in re.finditer(r"^  (?:-[a-z], )?--([a-z0-9-]+)(?: <([A-Z]+)>)?", section, re.M):
        found[m.group(1)] = m.group(2) or ""
    return found


def man_options():
    with open(os.path.join(DOCS, "man", "ahk-pitfalls-cli.1"), encoding="utf-8") as f:
        lines = f.read().split(".SH OPTIONS\n", 1)[1].split("\n.SH ", 1)[0].split("\n")
    found = {}
    for before, line in zip(lines, lines[1:]):
        if before != ".TP":
            continue
        m = re.search(r"\\-\\-([a-z0-9\\-]+)(?: \"\s*([A-Z]+)\")?", line)
        if m:
            found[m.group(1).replace("\\-", "-")] = m.group(2) or ""
    return found


if help_options() != man_options():
    fail("man page", f"its options {sorted(man_options().items())} are not --help's {sorted(help_options().items())}")

for f in failures:
    print("FAIL", f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
