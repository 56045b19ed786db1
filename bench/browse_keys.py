#!/usr/bin/env python3
"""Per-key time and peak memory of quern-browse over a table of 1,000 and of
1,000,000 records with memos (bench/make_large_db.py), headless.

    browse_keys.py QUERN_BROWSE [WORK_FOLDER] [--cycles N]

Each run starts the browser on the database, opens the table and plays a
cycle of ten keys (PgDn, Down, Down, Up, PgUp, Right, Left, End, Home, F9 and
Esc out of the memo) N times. The time per key is the difference between a run
with the cycles and one without, divided by the keys; the peak memory is the
largest resident size of the run with the cycles (GNU time). Prints both for both sizes
and the ratio of the per-key times (the browse view reads only the records it
shows, so the ratio should stay near 1)."""
import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CYCLE = "PgDn,Down,Down,Up,PgUp,Right,Left,End,Home,F9,Esc"
KEYS_PER_CYCLE = len(CYCLE.split(","))


def database(work, records):
    folder = os.path.join(work, "db%d" % records)
    if not os.path.exists(os.path.join(folder, "BASE", "ARTICLES.DBF")):
        subprocess.run([sys.executable, os.path.join(HERE, "make_large_db.py"), folder, str(records)], check=True,
                       stdout=subprocess.DEVNULL)
    return folder


def run(browse, folder, cycles):
    keys = "Enter,Enter" + ("," + ",".join([CYCLE] * cycles) if cycles else "")
    # GNU time measures the peak of the program alone (a child forked from
    # here would count this interpreter's pages before its exec).
    report = os.path.join(folder, "time.out")
    start = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-o", report, "-f", "%M", browse, "--headless", "--keys", keys], cwd=folder,
                   stdout=subprocess.DEVNULL, check=True)
    elapsed = time.perf_counter() - start
    with open(report) as f:
        return elapsed, int(f.read().split()[-1])  # kilobytes


def main():
    a = argparse.ArgumentParser()
    a.add_argument("browse")
    a.add_argument("work", nargs="?")
    # 2,000 cycles (22,000 keys) make a run last about half a second, far above
    # the start's own time. The keys are one argument, which Linux limits to
    # 128 KB: about 2,500 cycles.
    a.add_argument("--cycles", type=int, default=2000)
    o = a.parse_args()
    work = o.work or tempfile.mkdtemp(prefix="quern-browse-bench-")
    results = {}
    for records in (1000, 1000000):
        folder = database(work, records)
        base = min(run(o.browse, folder, 0)[0] for _ in range(3))
        timed = [run(o.browse, folder, o.cycles) for _ in range(3)]
        t = min(x[0] for x in timed)
        peak = max(x[1] for x in timed)
        per_key = (t - base) / (o.cycles * KEYS_PER_CYCLE)
        results[records] = per_key
        print("%9d records: %7.1f us per key, peak memory %6.1f MB (start %.3f s)" %
              (records, per_key * 1e6, peak / 1024, base))
    print("per-key time at 1,000,000 / at 1,000: %.2f" % (results[1000000] / results[1000]))


if __name__ == "__main__":
    main()
