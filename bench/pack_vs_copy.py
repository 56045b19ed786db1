#!/usr/bin/env python3
"""Packing against copying the same database folder, as interleaved pairs in one run.

    bench/pack_vs_copy.py [--pack BINARY] [--dir DIR] [--pairs N] [--warmup N] [--settle S] [--scale F] [--linearity]
                          [SHAPE ...]
    bench/pack_vs_copy.py [--pack BINARY] [--dir DIR] [--pairs N] [--warmup N] --tables 250,500,1000

Shapes (all by default):
  big      one table of about 700 MB, a third of its records deleted, old memo texts left over
  small    1,000 tables of about 1 MB each, of the same kind
  packed   the big database right after a pack (a second run)
  garbage  the big database with no record deleted, only the old memo texts to drop

Each pair is `cp -r` of the folder plus `sync -f` of the copy, and a whole quern-pack
run plus `sync -f` of its folder on a fresh copy of the same folder (made and
flushed before the clock starts); the order inside a pair alternates, so that
load on a shared machine hits both sides alike. Each timed command starts from
the same settled state (see settle()): the previous outputs removed, the file
system synced, the disk idle for --settle seconds. The first --warmup pairs (1 by
default) are shown and left out of the figures: the first writes into a new
database's neighbourhood of the disk were seen taking 2-9 times as long as the
later ones, for the copy (2.1 s against 0.48 s) as for the pack. Prints, per shape, the median
times, the median of the pairs' ratios with their range, and the packer's peak
memory. --scale shrinks or grows the record counts, and for "small" the number
of tables (0.1 for a quick look).
--linearity measures each shape at the scale and at twice it and prints how
the packing time grew beside the copy's (2.0 is linear in bytes and tables).
--tables measures the small shape at each of those table counts (tables of
the same size) and prints the milliseconds a table for both sides: a time a
table that stays the same as the count grows is linear in the table count.
The work folder (default /tmp/quern-bench, or BENCH_DIR) must hold about three
copies of the largest shape.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAKE_DB = os.path.join(TOP, "bench", "make_large_db.py")

# records, tables (0: one), no record deleted, packed once before the pairs
SHAPES = {
    "big": (1150000, 0, False, False),
    "small": (1600000, 1000, False, False),
    "packed": (1150000, 0, False, True),
    "garbage": (1150000, 0, True, False),
}


def build():
    build_dir = os.path.join(TOP, "build-bench")
    subprocess.run(["cmake", "-S", TOP, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release", "-DQUERN_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j6", "--target", "quern-pack"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "packer", "quern-pack")


def folder_size(path):
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(path) for f in files)


def fresh_copy(master, target):
    shutil.rmtree(target, ignore_errors=True)
    subprocess.run(["cp", "-r", master, target], check=True)
    subprocess.run(["sync", "-f", target], check=True)


def disk_devices(path):
    """The /proc/diskstats names of the disk holding path and, for a loop device, of the disk under its file."""
    dev = os.stat(path).st_dev
    name = os.path.basename(os.path.realpath("/sys/dev/block/%d:%d" % (os.major(dev), os.minor(dev))))
    names = [name]
    try:
        with open("/sys/block/%s/loop/backing_file" % name) as f:
            names += disk_devices(os.path.dirname(f.read().strip()))
    except OSError:
        pass
    return names


def requests_in_flight(devices):
    with open("/proc/diskstats") as f:
        return sum(int(p[11]) for p in (line.split() for line in f) if p[2] in devices)


def settle(work, devices, quiet):
    """Brings the machine to the same state before each timed command, so that neither
    side pays for what came before it: the fresh copy's writeback, the removed outputs'
    discards (on a file system mounted with `discard`), other work on a shared disk.
    Syncs the work folder, then waits until the disk has had no request in flight for
    `quiet` seconds (at most 5 s, for a disk that others keep busy).

    Measured on an ext4 with `discard`: removing a 700 MB copy sends its discards
    within the removal, the sync after it takes 9-34 ms, and at a load under 4 a
    pack took as long right after the copy as before it; pairs taken at a load of
    5-40 had shown a pack right after the copy at 2.4-3.2 s, run first at 0.9-1.2 s.
    Returns the seconds waited."""
    start = time.monotonic()
    subprocess.run(["sync", "-f", work], check=True)
    quiet_since = time.monotonic()
    while time.monotonic() - start < 5:
        now = time.monotonic()
        if requests_in_flight(devices):
            quiet_since = now
        elif now - quiet_since >= quiet:
            break
        time.sleep(0.005)
    return time.monotonic() - start


def timed_copy(master, target):
    start = time.monotonic()
    subprocess.run(["cp", "-r", master, target], check=True)
    subprocess.run(["sync", "-f", target], check=True)
    return time.monotonic() - start


def timed_pack(pack, folder, rss_file):
    start = time.monotonic()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_file, pack], cwd=folder, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    # As for the copy: whatever the run left the file system to finish (its replaced
    # files' freed blocks) is its own cost, not the next command's.
    subprocess.run(["sync", "-f", folder], check=True)
    seconds = time.monotonic() - start
    with open(rss_file) as f:
        return seconds, int(f.read().split()[-1])


def run_shape(name, pack, work, pairs, warmup, scale, quiet):
    records, tables, no_deleted, packed_first = SHAPES[name]
    extra = (["--tables", str(max(1, round(tables * scale)))] if tables else []) + (["--no-deleted"] if no_deleted else [])
    master = os.path.join(work, "master")
    copy, run = os.path.join(work, "copy"), os.path.join(work, "run")
    for d in (master, copy, run):
        shutil.rmtree(d, ignore_errors=True)
    print("%s: making the database..." % name, file=sys.stderr)
    subprocess.run([sys.executable, MAKE_DB, master, str(max(1000, int(records * scale)))] + extra, check=True)
    if packed_first:
        subprocess.run([pack], cwd=master, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    subprocess.run(["sync", "-f", master], check=True)
    devices = disk_devices(work)
    copies, packs, ratios, peak = [], [], [], 0
    for n in range(warmup + pairs):
        i = n - warmup
        fresh_copy(master, run)
        shutil.rmtree(copy, ignore_errors=True)
        waits = [settle(work, devices, quiet)]
        if i % 2 == 0:
            c = timed_copy(master, copy)
            waits.append(settle(work, devices, quiet))
            p, rss = timed_pack(pack, run, os.path.join(work, "rss"))
        else:
            p, rss = timed_pack(pack, run, os.path.join(work, "rss"))
            waits.append(settle(work, devices, quiet))
            c = timed_copy(master, copy)
        print("  %s (%s first): copy+sync %.3f s, pack %.3f s, ratio %.2f, peak %d KB, settled %.2f+%.2f s" %
              ("pair %d" % (i + 1) if i >= 0 else "warm-up", "copy" if i % 2 == 0 else "pack", c, p, p / c, rss,
               waits[0], waits[1]), file=sys.stderr)
        if i < 0:
            continue
        copies.append(c)
        packs.append(p)
        ratios.append(p / c)
        peak = max(peak, rss)
    size = folder_size(master)
    for d in (master, copy, run):
        shutil.rmtree(d, ignore_errors=True)
    return size, copies, packs, ratios, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("shapes", nargs="*", metavar="SHAPE", help="|".join(SHAPES))
    parser.add_argument("--pack", help="the quern-pack to measure (default: a Release build in build-bench/)")
    parser.add_argument("--dir", default=os.environ.get("BENCH_DIR", "/tmp/quern-bench"))
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--warmup", type=int, default=1, help="pairs made first and left out (default 1)")
    parser.add_argument("--settle", type=float, default=1.0,
                        help="seconds the disk must be idle before each timed command (default 1)")
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--linearity", action="store_true", help="also at twice the scale, and the growth")
    parser.add_argument("--tables", help="the small shape at these table counts (comma-separated), per table")
    args = parser.parse_args()
    counts = [int(n) for n in args.tables.split(",")] if args.tables else []
    if counts and (args.shapes or args.linearity):
        parser.error("--tables measures the small shape alone")
    unknown = [s for s in args.shapes if s not in SHAPES]
    if unknown:
        parser.error("unknown shape: " + ", ".join(unknown))
    pack = os.path.abspath(args.pack) if args.pack else build()
    os.makedirs(args.dir, exist_ok=True)
    try:
        load = os.getloadavg()[0]
        print("work folder %s; load average %.1f at the start on %d cores" % (args.dir, load, os.cpu_count()))
        for count in counts:
            size, copies, packs, ratios, _ = run_shape("small", pack, args.dir, args.pairs, args.warmup, count / SHAPES["small"][1],
                                                  args.settle)
            print("%5d tables %11d bytes  copy+sync %.2f ms a table  pack %.2f ms a table (%.2f-%.2f)  ratio %.2f "
                  "(%.2f-%.2f, %d pairs)" % (count, size, 1000 * statistics.median(copies) / count,
                                              1000 * statistics.median(packs) / count, 1000 * min(packs) / count,
                                              1000 * max(packs) / count, statistics.median(ratios), min(ratios),
                                              max(ratios), len(ratios)))
            sys.stdout.flush()
        for name in [] if counts else args.shapes or list(SHAPES):
            medians = []
            for scale in (args.scale, 2 * args.scale) if args.linearity else (args.scale,):
                size, copies, packs, ratios, peak = run_shape(name, pack, args.dir, args.pairs, args.warmup, scale, args.settle)
                print("%-8s %11d bytes  copy+sync %.3f s  pack %.3f s  ratio %.2f (%.2f-%.2f, %d pairs)  peak %d KB" %
                      (name, size, statistics.median(copies), statistics.median(packs), statistics.median(ratios),
                       min(ratios), max(ratios), len(ratios), peak))
                sys.stdout.flush()
                medians.append((statistics.median(packs), statistics.median(copies)))
            if args.linearity:
                print("%-8s at twice the scale: pack x%.2f, copy+sync x%.2f" %
                      (name, medians[1][0] / medians[0][0], medians[1][1] / medians[0][1]))
        print("load average %.1f at the end" % os.getloadavg()[0])
    finally:
        # Only what this run made goes: the folder may be someone's mount point.
        for d in ("master", "copy", "run"):
            shutil.rmtree(os.path.join(args.dir, d), ignore_errors=True)
        if os.path.exists(os.path.join(args.dir, "rss")):
            os.remove(os.path.join(args.dir, "rss"))


if __name__ == "__main__":
    main()
