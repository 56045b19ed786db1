#!/usr/bin/env python3
"""Where the time of one quern-pack run goes, from its system calls.

    bench/pack_timeline.py PACK FOLDER

Runs PACK once in FOLDER (a database folder with ATRIUM.INI; it is packed)
under strace and prints the wall time and the share of it spent in each kind
of work: reading the tables, writing the new files, making them durable (file
and folder syncs), freeing the replaced files (the close that drops their last
name), the folder's metadata (opens, renames, removals, listings, leases), the
waits for the run's other threads, and the rest, which is the program's own
computing. The other threads' calls (closing replaced files beside the run)
are shown apart: they overlap the rest. strace slows every call a little, so
the shares count more than the absolute times.
"""
import collections
import os
import re
import subprocess
import sys
import tempfile

KINDS = {
    "read": ("read", "pread64", "readv", "preadv", "preadv2"),
    "write": ("write", "pwrite64", "writev", "pwritev", "pwritev2", "sync_file_range", "fallocate", "ftruncate"),
    "durability (file and folder syncs)": ("fsync", "fdatasync", "syncfs"),
    "freeing replaced files (close)": ("close",),
    "metadata (open, rename, remove, list, locks)": (
        "openat", "open", "rename", "renameat", "renameat2", "unlink", "unlinkat", "getdents64", "newfstatat",
        "statx", "fstat", "lstat", "stat", "flock", "fcntl", "mkdir", "fchmod", "fchown", "fgetxattr", "fsetxattr",
        "flistxattr", "getxattr", "setxattr", "listxattr", "lgetxattr", "llistxattr", "readlink", "readlinkat",
        "access", "faccessat", "faccessat2", "lseek", "utimensat"),
}
CALL = re.compile(r"^(?:\[pid\s+(\d+)\]\s+|(\d+)\s+)?(\d+\.\d+) (?:<\.\.\. (\w+) resumed>|(\w+)\().*<(\d+\.\d+)>$")
WAIT = "waiting for another thread (futex)"
BESIDE = "other threads' calls, beside the run"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    pack, folder = os.path.abspath(sys.argv[1]), sys.argv[2]
    with tempfile.NamedTemporaryFile(suffix=".strace") as log:
        subprocess.run(["strace", "-f", "-qq", "-ttt", "-T", "-o", log.name, pack], cwd=folder, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        spent = collections.Counter()
        first = last = main = None
        for line in open(log.name, errors="replace"):
            m = CALL.match(line.strip())
            if not m:
                continue
            pid = m.group(1) or m.group(2)
            start, name, took = float(m.group(3)), m.group(4) or m.group(5), float(m.group(6))
            main = pid if main is None else main
            first = start if first is None else first
            last = max(last or start, start + took)
            if pid != main:
                spent[BESIDE] += took
                continue
            kind = WAIT if name == "futex" else next((k for k, names in KINDS.items() if name in names),
                                                     "metadata (open, rename, remove, list, locks)")
            spent[kind] += took
    wall = last - first
    print("wall %.3f s (under strace)" % wall)
    mine = sum(t for k, t in spent.items() if k != BESIDE)
    for kind in list(KINDS) + [WAIT, "computing (the rest)"]:
        t = spent[kind] if kind in spent else wall - mine
        print("  %-46s %7.3f s  %3.0f%%" % (kind, t, 100 * t / wall))
    if BESIDE in spent:
        print("  %-46s %7.3f s" % (BESIDE, spent[BESIDE]))


if __name__ == "__main__":
    main()
