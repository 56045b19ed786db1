#!/usr/bin/env python3
"""Times a terminal program step by step through a pseudo-terminal of 80x25.

  pty_keys.py TEXT0 [NAME=KEYS TEXT]... -- PROGRAM [ARGS...]

Starts PROGRAM, waits until TEXT0 appears in what it writes, then for each
NAME=KEYS TEXT pair types KEYS (Python escapes: End=\\x1bOF) and waits until
TEXT appears in what it writes after them. Prints one line per step with the
milliseconds it took, then the program's peak memory (VmHWM), and ends it.
"""
import os
import pty
import select
import signal
import struct
import sys
import termios
import fcntl
import time


def main():
    argv = sys.argv[1:]
    split = argv.index("--")
    steps, program = argv[:split], argv[split + 1:]
    first, pairs = steps[0], list(zip(steps[1::2], steps[2::2]))
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LESS="", LESSOPEN="")
    start = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe(program[0], program, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    os.kill(pid, signal.SIGWINCH)

    def wait_for(text, since):
        seen = b""
        want = text.encode()
        while True:
            ready, _, _ = select.select([fd], [], [], 30)
            if not ready:
                return "timeout"
            seen += os.read(fd, 65536)
            if want in seen:
                return "%.1f" % ((time.monotonic() - since) * 1000)
            seen = seen[-len(want):]

    print("open    %8s ms" % wait_for(first, start))
    for named, text in pairs:
        name, keys = named.split("=", 1)
        time.sleep(0.3)  # the program is idle, its screen drawn
        while select.select([fd], [], [], 0)[0]:
            os.read(fd, 65536)
        since = time.monotonic()
        os.write(fd, keys.encode().decode("unicode_escape").encode("latin-1"))
        print("%-7s %8s ms" % (name, wait_for(text, since)))
    with open("/proc/%d/status" % pid) as f:
        hwm = [l.split()[1] for l in f if l.startswith("VmHWM")]
    print("peak memory %s KB" % (hwm[0] if hwm else "?"))
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)


main()
