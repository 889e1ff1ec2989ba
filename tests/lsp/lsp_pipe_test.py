#!/usr/bin/python3
"""The language server over real pipes, as an editor starts it.

usage: lsp_pipe_test.py SAMPLE [--bench N] -- SERVER [ARGS...]

Most editors send no request after opening or changing a file, so the
diagnostics must come with no message following: after didOpen of SAMPLE,
and again after a didChange. With --bench N, N changes are timed from the
change to its diagnostics instead, and the times are printed.
"""
import json
import os
import selectors
import statistics
import subprocess
import sys
import time

# A hang detector, not a speed target: the answer comes in milliseconds.
TIMEOUT = 30


def framed(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


class Server:
    def __init__(self, command):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.process.stdout, selectors.EVENT_READ)
        self.pending = b""

    def send(self, *messages):
        self.process.stdin.write(b"".join(framed(m) for m in messages))
        self.process.stdin.flush()

    def receive(self):
        """The next message the server sends, or None when none comes in time."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            end = self.pending.find(b"\r\n\r\n")
            if end >= 0:
                header = self.pending[:end].decode()
                length = int(header.split("Content-Length:")[1].split("\r\n")[0])
                if len(self.pending) >= end + 4 + length:
                    body = self.pending[end + 4:end + 4 + length]
                    self.pending = self.pending[end + 4 + length:]
                    return json.loads(body)
            left = deadline - time.monotonic()
            if left <= 0 or not self.selector.select(left):
                return None
            chunk = os.read(self.process.stdout.fileno(), 1 << 16)
            if not chunk:
                return None
            self.pending += chunk

    def diagnostics(self):
        while True:
            message = self.receive()
            if message is None:
                return None
            if message.get("method") == "textDocument/publishDiagnostics":
                return message["params"]["diagnostics"]

    def stop(self):
        try:
            self.send({"jsonrpc": "2.0", "id": 99, "method": "shutdown"},
                      {"jsonrpc": "2.0", "method": "exit"})
            self.process.stdin.close()
            return self.process.wait(TIMEOUT)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()


def change(version, text):
    return {"jsonrpc": "2.0", "method": "textDocument/didChange",
            "params": {"textDocument": {"uri": URI, "version": version},
                       "contentChanges": [{"text": text}]}}


args = sys.argv[1:]
sample_path = args.pop(0)
bench = 0
if args[0] == "--bench":
    bench = int(args[1])
    args = args[2:]
assert args.pop(0) == "--"
with open(sample_path, encoding="utf-8") as f:
    sample = f.read()
URI = "file:///sample.ahk"

server = Server(args)
failures = []
try:
    server.send({"jsonrpc": "2.0", "id": 1, "method": "initialize",
                 "params": {"processId": None, "rootUri": None, "capabilities": {}}})
    reply = server.receive()
    if not reply or reply.get("id") != 1:
        failures.append("no answer to initialize: %r" % reply)
    server.send({"jsonrpc": "2.0", "method": "initialized", "params": {}},
                {"jsonrpc": "2.0", "method": "textDocument/didOpen",
                 "params": {"textDocument": {"uri": URI, "languageId": "autohotkey",
                                             "version": 1, "text": sample}}})
    found = server.diagnostics()
    if found is None or len(found) != 6:
        failures.append("after didOpen: %r diagnostics, not 6" % (found and len(found)))

    if bench:
        times = []
        for i in range(bench):
            text = sample + ("x = 2\n" if i % 2 == 0 else "")
            start = time.monotonic()
            server.send(change(2 + i, text))
            found = server.diagnostics()
            times.append((time.monotonic() - start) * 1000)
            if found is None:
                failures.append("change %d: no diagnostics" % i)
                break
        if times:
            print("didChange to diagnostics, %d changes: median %.1f ms, max %.1f ms"
                  % (len(times), statistics.median(times), max(times)), flush=True)
    else:
        server.send(change(2, sample + "x = 2\n"))
        found = server.diagnostics()
        if found is None or len(found) != 7:
            failures.append("after didChange: %r diagnostics, not 7" % (found and len(found)))
finally:
    status = server.stop()
if status != 0:
    failures.append("exit status %r after shutdown and exit" % status)

for failure in failures:
    print("lsp_pipe_test:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
