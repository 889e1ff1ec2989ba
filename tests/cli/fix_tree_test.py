#!/usr/bin/python3
"""--fix on a copy of a tree of realistic scripts (make_real_scripts): the
files it changes are exactly those --diff shows, each one the original with
the diff's hunks applied and byte for byte the same elsewhere; every line
the diff changes is a finding's line, the body line above an unbraced
block's finding, or one of the lines its outdent moves, and no outdent
moves lines from under a body that owns them (an IfXxx command); the
findings left are those before less the fixed ones, rule by rule, as both
summaries say.

    fix_tree_test.py CLI MAKE_REAL_SCRIPTS
"""
import collections
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

cli, generator = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run(args, cwd):
    return subprocess.run([cli] + args, cwd=cwd, capture_output=True, timeout=600)


def text_of(data):
    """The text as the rules read it: UTF-16 with its mark as UTF-8."""
    if data[:2] == b"\xff\xfe":
        return data.decode("utf-16-le").encode("utf-8")
    if data[:2] == b"\xfe\xff":
        return data.decode("utf-16-be").encode("utf-8")
    return data


def lines_of(data):
    return re.findall(rb"[^\n]*\n|[^\n]+$", data)


def apply_patch(original, hunks):
    """Applies the hunks of one file's unified diff to its lines."""
    old = lines_of(original)
    out, at = [], 0
    for start, body in hunks:
        start = max(start - 1, 0)
        out.extend(old[at:start])
        at = start
        for kind, line in body:
            if kind in " -":
                check(at < len(old) and old[at] == line, "a hunk's line is not the original's: %r" % line)
                at += 1
            if kind in " +":
                out.append(line)
    out.extend(old[at:])
    return b"".join(out)


def parse_diff(data):
    files, current, hunk = {}, None, None
    rows = data.split(b"\n")
    i = 0
    pending = []
    while i < len(rows):
        row = rows[i]
        if row.startswith(b"--- a/") and i + 1 < len(rows) and rows[i + 1].startswith(b"+++ b/"):
            current = rows[i][6:].decode()
            files[current] = []
            i += 2
            continue
        m = re.match(rb"@@ -(\d+)(?:,\d+)? \+\d+(?:,\d+)? @@$", row)
        if m:
            hunk = (int(m.group(1)), [])
            files[current].append(hunk)
            i += 1
            continue
        if row[:1] in (b" ", b"-", b"+") and hunk is not None:
            # Lines end at LF, a CR before it being part of the line.
            line = row[1:] + b"\n"
            if i + 1 < len(rows) and rows[i + 1] == b"\\ No newline at end of file":
                line = row[1:]
                i += 1
            hunk[1].append((row[:1].decode(), line))
        i += 1
    return files


def counts(findings):
    return collections.Counter(f["code"] for f in findings if "code" in f)


def summary(stderr):
    m = re.search(rb"fix(?:ed)? (\d+) findings? in (\d+) scripts?(?: \(([^)]*)\))?", stderr)
    check(m is not None, "no summary in %r" % stderr)
    if not m:
        return 0, 0, {}
    by_rule = {}
    for part in (m.group(3) or b"").decode().split(", "):
        if part:
            code, n = part.split(": ")
            by_rule[code] = int(n)
    return int(m.group(1)), int(m.group(2)), by_rule


with tempfile.TemporaryDirectory() as work:
    subprocess.run([generator, "tree", os.path.join(work, "orig"), "400"], check=True, timeout=600)
    shutil.copytree(os.path.join(work, "orig"), os.path.join(work, "fixed"))
    before = run(["--format", "json", "orig"], work)
    before_counts = counts(json.loads(before.stdout))

    diff = run(["--diff", "orig"], work)
    check(diff.returncode == 1, "--diff exited with %d" % diff.returncode)
    diff_total = summary(diff.stderr)
    # The original tree is as it was.
    check(run(["--format", "json", "orig"], work).stdout == before.stdout, "--diff changed the tree")

    fix = run(["--fix", "--format", "json", "fixed"], work)
    check(fix.returncode in (0, 1), "--fix exited with %d: %r" % (fix.returncode, fix.stderr))
    fix_total = summary(fix.stderr)
    check(diff_total == fix_total, "the summaries differ: %r, %r" % (diff_total, fix_total))
    after_counts = counts(json.loads(fix.stdout))
    for code in set(before_counts) | set(after_counts):
        check(after_counts[code] == before_counts[code] - fix_total[2].get(code, 0),
              "%s: %d before, %d fixed, %d left" % (code, before_counts[code], fix_total[2].get(code, 0), after_counts[code]))
    check(fix_total[0] > 0, "nothing was fixed")

    patches = parse_diff(diff.stdout)
    found_at = collections.defaultdict(dict)  # file -> line -> rules
    for f in json.loads(before.stdout):
        found_at[f["file"]].setdefault(f["line"], set()).add(f["rule"])
    if_commands = re.compile(rb"\s*(IfEqual|IfNotEqual|IfLess|IfLessOrEqual|IfGreater|IfGreaterOrEqual|IfExist|"
                             rb"IfNotExist|IfInString|IfNotInString|IfWinActive|IfWinNotActive|IfWinExist|"
                             rb"IfWinNotExist|IfMsgBox)\b", re.I)

    def check_changed_lines(rel, original, hunks):
        """Each changed line is a finding's, the body above a rule 1 finding
        (the statement before it, past comments) or in the run of lines its
        outdent moves."""
        text = text_of(original)
        if re.search(rb"\r(?!\n)", text):
            return  # the diff's lines end at LF alone, the findings' at a lone CR too
        old = lines_of(text)
        found = found_at.get(rel, {})
        def statement_before(n):
            n -= 1
            while n >= 1 and n <= len(old) and old[n - 1].split(b";")[0].strip() == b"":
                n -= 1
            return n
        bodies = {statement_before(n) for n, rules in found.items() if 1 in rules}
        for n, rules in found.items():
            if 1 in rules:
                body = statement_before(n)
                check(body < 1 or not if_commands.match(old[body - 1]),
                      "%s:%d: a rule 1 fix where the body owns the line below it" % (rel, n))
        for start, body in hunks:
            at, outdent = max(start, 1), False
            for kind, line in body:
                if kind == "+":
                    continue
                if kind == "-":
                    if 1 in found.get(at, ()):
                        outdent = True
                    check(at in found or at in bodies or outdent,
                          "%s:%d: changed, but it has no finding: %r" % (rel, at, line))
                elif line.strip():
                    outdent = False
                at += 1

    changed = 0
    for root, _, names in os.walk(os.path.join(work, "orig")):
        for name in names:
            rel = os.path.relpath(os.path.join(root, name), work)
            with open(os.path.join(work, rel), "rb") as f:
                original = f.read()
            with open(os.path.join(work, "fixed", os.path.relpath(rel, "orig")), "rb") as f:
                fixed = f.read()
            if rel not in patches:
                check(fixed == original, "%s changed without a diff" % rel)
                continue
            changed += 1
            for mark in (b"\xef\xbb\xbf", b"\xff\xfe", b"\xfe\xff"):
                if original.startswith(mark):
                    check(fixed.startswith(mark), "%s lost its byte order mark" % rel)
            check(apply_patch(text_of(original), patches[rel]) == text_of(fixed),
                  "%s is not the original with its diff" % rel)
            check_changed_lines(rel, original, patches[rel])
    check(changed == fix_total[1] == len(patches), "%d files changed, %d in the diff, %d said" % (changed, len(patches), fix_total[1]))

if failures:
    print("\n".join(failures[:20]))
    sys.exit(1)
print("fix tree: %d fixes in %d scripts, each the original with its diff" % (fix_total[0], fix_total[1]))
