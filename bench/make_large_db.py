#!/usr/bin/env python3
"""Makes a large database folder of the sample's kind for the packing benchmark.

    make_large_db.py FOLDER RECORDS [--tables N] [--no-deleted]

One table ARTICLES of RECORDS records of about 130 bytes with two memo fields,
about a third of them deleted, and some unreferenced memo blocks (the old texts
of edited memos); a catalog listing it; a few index files. One million records
make about 600 MB. With --tables N the records are spread over N tables
T0000 ... (each with its memo file); with --no-deleted no record is deleted,
so only the unreferenced memos are left to drop.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from dbfgen import Field, write_table  # noqa: E402

WORDS = ["база", "данных", "статья", "автор", "номер", "журнал", "текст", "обзор", "новости", "рынок"]


def records(count, deleted=True):
    for i in range(count):
        words = " ".join(WORDS[(i + k) % len(WORDS)] for k in range(3 + i % 7))
        summary = ("Аннотация %d: " % i) + words * 3
        body = ("Статья %d. " % i) + (words + ". ") * (2 + i % 7)
        yield (deleted and i % 3 == 1, [i, "Статья номер %d" % i, words[:40], "2026%02d%02d" % (1 + i % 12, 1 + i % 28),
                            summary, body, i % 2 == 0, float(i % 1000) / 10])


def make(folder, count, tables=0, deleted=True):
    base = os.path.join(folder, "BASE")
    os.makedirs(base, exist_ok=True)
    with open(os.path.join(folder, "ATRIUM.INI"), "w") as ini:
        ini.write("BASEDIR = BASE\n")
    names = ["ARTICLES"] if tables == 0 else ["T%04d" % k for k in range(tables)]
    write_table(os.path.join(base, "QUERN.DBF"), [Field("FILENAME", "C", 12)], [(False, [n]) for n in names],
                version=0x03)
    fields = [Field("ID", "N", 10), Field("TITLE", "C", 40), Field("KEYWORDS", "C", 40), Field("ISSUED", "D", 8),
              Field("SUMMARY", "M", 10), Field("BODY", "M", 10), Field("ACTIVE", "L", 1), Field("RATING", "N", 8, 1),
              Field("CODE", "C", 12)]
    per_table = count // len(names)
    for name in names:
        rows = ((d, v + ["K%09d" % n]) for n, (d, v) in enumerate(records(per_table, deleted)))
        write_table(os.path.join(base, name + ".DBF"), fields, rows, version=0xF5,
                    memo_path=os.path.join(base, name + ".FPT"), block_size=64, unreferenced_every=10)
    for name in ("ARTICLES.CDX", "QUERN.CDX"):
        with open(os.path.join(base, name), "wb") as f:
            f.write(b"\0" * (1 << 20))


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description="Makes a large database folder for the packing benchmarks.")
    parser.add_argument("folder")
    parser.add_argument("records", type=int)
    parser.add_argument("--tables", type=int, default=0, help="spread the records over this many tables")
    parser.add_argument("--no-deleted", action="store_true", help="no record is marked as deleted")
    args = parser.parse_args()
    make(args.folder, args.records, args.tables, not args.no_deleted)
