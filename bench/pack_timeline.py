#!/usr/bin/env python3
"""Where the time of one quern-pack run goes, from its system calls.

    bench/pack_timeline.py PACK FOLDER
    bench/pack_timeline.py --phases PACK FOLDER

Runs PACK once in FOLDER (a database folder with ATRIUM.INI; it is packed)
under strace and prints the wall time and the share of it spent in each kind
of work: reading the tables, writing the new files, making them durable (file
and folder syncs), freeing the replaced files (the close that drops their last
name), the folder's metadata (opens, renames, removals, listings, leases), the
waits for the run's other threads, and the rest, which is the program's own
computing. The other threads' calls (closing replaced files beside the run)
are shown apart: they overlap the rest. strace slows every call a little, so
the shares count more than the absolute times.

--phases splits the run of a one-table database into its phases instead, by
the calls that begin and end them on the run's own thread, with strace
stopping the program only at those calls: the start (the process, the index files' removal, the catalog, the look
at the table), the one pass (from the working memo file's creation to its
rename), the switch (the syncs, the intent, the renames, up to the last folder
sync), and the wait for the replaced files' close before the run ends.
strace still follows every thread, which slows a pass whose threads wait on
one another (its stream threads): compare the phases of runs of one binary.
`perf trace -e openat,renameat,renameat2,fsync,exit_group`, which stops
nothing, gives times closer to a run's own for the same calls.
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


PHASE_CALLS = "execve,openat,renameat,renameat2,fsync,exit_group"
EVENT = re.compile(r"^(\d+)\s+(\d+\.\d+) (\w+)\((.*?)\)\s+= .*?(?:<(\d+\.\d+)>)?$")


def phases(pack, folder):
    with tempfile.NamedTemporaryFile(suffix=".strace") as log:
        subprocess.run(["strace", "--seccomp-bpf", "-f", "-qq", "-ttt", "-T", "-e", "trace=" + PHASE_CALLS, "-o",
                        log.name, pack], cwd=folder, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        events = []
        main = None
        for line in open(log.name, errors="replace"):
            m = EVENT.match(line.strip())
            if not m:
                continue
            pid, start, name, args, took = m.group(1), float(m.group(2)), m.group(3), m.group(4), m.group(5)
            main = pid if main is None else main
            if pid == main:
                events.append((start, start + float(took or 0), name, args))
    begin, end = events[0][0], events[-1][0]
    created = next((e for e in events if e[2] == "openat" and "O_CREAT" in e[3] and "$$$$$$$$" in e[3]), None)
    renamed = next((e for e in events if e[2] == "renameat" and "$$$$$$$$" in e[3]), None)
    if created is None or renamed is None:
        sys.exit("no pass that switched to new files was seen: --phases is for a table that is rewritten")
    synced = max((e for e in events if e[2] == "fsync" and e[0] > renamed[0]), key=lambda e: e[1], default=renamed)
    marks = [("start (process, index files, catalog, the look)", begin, created[0]),
             ("the one pass (read, pack, write)", created[0], renamed[1]),
             ("the switch (syncs, intent, renames)", renamed[1], synced[1]),
             ("the replaced files' close, waited for", synced[1], end)]
    print("wall %.3f s (strace stopping at %s only)" % (end - begin, PHASE_CALLS))
    for what, a, b in marks:
        print("  %-50s %7.3f s  %3.0f%%" % (what, b - a, 100 * (b - a) / (end - begin)))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--phases":
        return phases(os.path.abspath(sys.argv[2]), sys.argv[3])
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
