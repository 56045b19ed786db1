#!/usr/bin/env python3
"""quern-browse --csv over a generated table of many records with memos,
read back with Python's csv module and compared field by field with
dbfread's reading of the same table (too long for the test suite at a
million records; the suite does the same over the real fixture tables).

    browse_csv_check.py QUERN_BROWSE [RECORDS] [WORK_FOLDER]"""
import csv
import datetime
import io
import os
import subprocess
import sys
import tempfile
import time

from dbfread import DBF

HERE = os.path.dirname(os.path.abspath(__file__))


def expected(value, ftype):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "T" if value else "F"
    if isinstance(value, datetime.date):
        return value.isoformat()
    if ftype == "C":
        return value.rstrip(" \0")
    return value


def main():
    browse = sys.argv[1]
    records = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    work = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="quern-browse-csv-")
    folder = os.path.join(work, "db%d" % records)
    table = os.path.join(folder, "BASE", "ARTICLES.DBF")
    if not os.path.exists(table):
        subprocess.run([sys.executable, os.path.join(HERE, "make_large_db.py"), folder, str(records)], check=True,
                       stdout=subprocess.DEVNULL)
    for deleted in (False, True):
        start = time.perf_counter()
        out = subprocess.run([browse, "--csv", table] + (["--deleted"] if deleted else []), check=True,
                             capture_output=True).stdout
        took = time.perf_counter() - start
        rows = csv.reader(io.StringIO(out.decode("utf-8"), newline=""))
        dbf = DBF(table, encoding="cp866", char_decode_errors="strict")
        types = {f.name: f.type for f in dbf.fields}
        names = next(rows)
        assert names == [f.name for f in dbf.fields], names
        theirs = iter(dbf)
        n = 0
        if deleted:
            # In file order: live and deleted records as they stand.
            live, gone = iter(dbf), iter(dbf.deleted)
            with open(table, "rb") as f:
                head = f.read(12)
                count = int.from_bytes(head[4:8], "little")
                start_at = int.from_bytes(head[8:10], "little")
                length = int.from_bytes(head[10:12], "little")
                f.seek(start_at)
                flags = []
                for _ in range(count):
                    flags.append(f.read(length)[0])
            theirs = (next(gone) if flag == 0x2A else next(live) for flag in flags)
        for row, record in zip(rows, theirs):
            n += 1
            for name, ours in zip(names, row):
                want = expected(record[name], types[name])
                if isinstance(want, (int, float)) and not isinstance(want, bool):
                    ok = ours != "" and abs(float(ours) - want) < 1e-9 * max(1, abs(want))
                else:
                    ok = ours == want
                if not ok:
                    raise SystemExit("record %d %s: %r != %r" % (n, name, ours, want))
        print("%s: %d records, %d bytes of CSV in %.2f s, every field equal to dbfread's" %
              ("with deleted" if deleted else "live records", n, len(out), took))


if __name__ == "__main__":
    main()
