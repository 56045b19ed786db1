#!/usr/bin/env python3
"""quern-pack over database folders holding what nobody expected. Each case
lists the files before, the outcome (exit code, words on the error output) and
compares byte for byte everything that must survive.

    QUERN_PACK=path/to/quern-pack hostile_folder_test.py [TestName]
"""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

import dbfread

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from dbfgen import Field, write_table  # noqa: E402

PACK = os.environ.get("QUERN_PACK", "quern-pack")
MEMO_FIELDS = [Field("ID", "N", 4), Field("BODY", "M", 10)]
PLAIN_FIELDS = [Field("ID", "N", 4)]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def rows(n=6):
    return [(i % 2 == 0, [i, "memo %d" % i]) for i in range(n)]


def memo_table(base, name, version=0xF5):
    write_table(os.path.join(base, name + ".DBF"), MEMO_FIELDS, rows(), version=version,
                memo_path=os.path.join(base, name + ".FPT"))


def plain_table(base, name, version=0x03):
    write_table(os.path.join(base, name + ".DBF"), PLAIN_FIELDS, [(i % 2 == 0, [i]) for i in range(6)], version=version)


def catalog(base, *names):
    write_table(os.path.join(base, "QUERN.DBF"), [Field("FILENAME", "C", 12)], [(False, [n]) for n in names],
                version=0x03)


def live_ids(path):
    return [r["ID"] for r in dbfread.DBF(path, ignore_missing_memofile=True, ignorecase=False)]


def intent(moves):
    """An intent record as the engine writes it, with stamps that match nothing."""
    body = b"QRNINT02" + struct.pack("<I", len(moves))
    for src, dst in moves:
        for name in (src, dst):
            body += struct.pack("<H", len(name)) + name.encode()
        body += b"\0" * 64
    return body + struct.pack("<I", zlib.crc32(body))


def without_signature(data):
    """A memo file's bytes but for the engine's signature, which an open may write."""
    return data[:8] + data[16:]


# Each case: set-up of BASE (returns the names that must survive byte for
# byte), the exit code, words the error output must hold, and a check after.
def shared_name_is_a_users_table(base):
    memo_table(base, "$$$$$$$$")
    catalog(base, "$$$$$$$$")
    return {}


def check_shared_name_users_table(t, base, before):
    t.assertEqual(live_ids(os.path.join(base, "$$$$$$$$.DBF")), [1, 3, 5])
    t.assertEqual(without_signature(read(os.path.join(base, "$$$$$$$$.FPT"))),
                  without_signature(before["$$$$$$$$.FPT.original"]))


def shared_name_is_a_users_file(base):
    memo_table(base, "ART")
    catalog(base, "ART")
    write(os.path.join(base, "$$$$$$$$.FPT"), b"a user's own file")
    return {"$$$$$$$$.FPT"}


def foreign_intent(base):
    memo_table(base, "ART")
    plain_table(base, "OLD")
    catalog(base, "ART")
    write(os.path.join(base, "ART.DBF.qrn-intent"), intent([("OLD.DBF", "ART.DBF")]))
    return {"OLD.DBF"}


def check_art_packed(t, base, before):
    t.assertEqual(live_ids(os.path.join(base, "ART.DBF")), [1, 3, 5])


def nul_padded_name(base):
    write_table(os.path.join(base, "QUERN.DBF"), [Field("FILENAME", "C", 12)], [(False, [b"A" + b"\0" * 11])],
                version=0x03)
    write(os.path.join(base, "A"), b"a user's file without extension")
    return {"A"}


def wildcard_names(base):
    catalog(base, "*", "A?")
    plain_table(base, "AB")
    return {"AB.DBF"}


def case_twins(base):
    plain_table(base, "T")
    write_table(os.path.join(base, "t.dbf"), PLAIN_FIELDS, [(True, [i]) for i in range(40)], version=0x03)
    catalog(base, "T")
    return {"t.dbf"}


def check_case_twins(t, base, before, report):
    t.assertEqual(live_ids(os.path.join(base, "T.DBF")), [1, 3, 5])
    old, new = len(before["T.DBF.original"]), len(read(os.path.join(base, "T.DBF")))
    t.assertRegex(report, r"T\.DBF +%d +%d +%d" % (old, new, old - new))


def fifo_intents(base):
    memo_table(base, "ART")
    catalog(base, "ART")
    os.mkfifo(os.path.join(base, "ART.DBF.qrn-intent"))
    os.mkfifo(os.path.join(base, "QUERN.DBF.qrn-intent"))
    return set()


def symlinked_table(base):
    other = os.path.join(os.path.dirname(base), "OTHER")
    os.mkdir(other)
    memo_table(other, "L")
    os.symlink("../OTHER/L.DBF", os.path.join(base, "L.DBF"))
    os.symlink("../OTHER/L.FPT", os.path.join(base, "L.FPT"))
    catalog(base, "L")
    return set()


def check_symlinked(t, base, before):
    for name in ("L.DBF", "L.FPT"):
        t.assertTrue(os.path.islink(os.path.join(base, name)), name)
    other = os.path.join(os.path.dirname(base), "OTHER")
    t.assertEqual(live_ids(os.path.join(other, "L.DBF")), [1, 3, 5])
    t.assertEqual(sorted(os.listdir(other)), ["L.DBF", "L.FPT"])


def table_named_areas(base):
    plain_table(base, "AREAS")
    catalog(base, "AREAS")
    return set()


def check_areas(t, base, before):
    t.assertEqual(live_ids(os.path.join(base, "AREAS.DBF")), [1, 3, 5])


def memo_flag_without_memo_fields(base):
    for name, version in (("F30", 0x30), ("F5", 0xF5)):
        plain_table(base, name, version)
        data = bytearray(read(os.path.join(base, name + ".DBF")))
        data[28] |= 0x02
        write(os.path.join(base, name + ".DBF"), bytes(data))
    catalog(base, "F30", "F5")
    return set()


def check_memo_flag(t, base, before):
    for name in ("F30", "F5"):
        t.assertEqual(live_ids(os.path.join(base, name + ".DBF")), [1, 3, 5])
        t.assertFalse(os.path.exists(os.path.join(base, name + ".FPT")))


def dbt_memo_table(base):
    memo_table(base, "D", version=0x83)
    os.rename(os.path.join(base, "D.FPT"), os.path.join(base, "D.DBT"))
    write(os.path.join(base, "D.FPT"), b"a stale memo file of the same name")
    catalog(base, "D")
    return {"D.DBF", "D.DBT", "D.FPT"}


CASES = [
    # name, set-up, exit code, words on the error output, check
    ("shared_name_is_a_users_table", shared_name_is_a_users_table, 0, ["$$$$$$$$.FPT"], check_shared_name_users_table),
    ("shared_name_is_a_users_file", shared_name_is_a_users_file, 0, ["$$$$$$$$.FPT", "could not be made"], check_art_packed),
    ("foreign_intent", foreign_intent, 0, [], check_art_packed),
    ("nul_padded_name", nul_padded_name, 0, ["is not there"], None),
    ("wildcard_names", wildcard_names, 0, ["*.DBF", "A?.DBF"], None),
    ("case_twins", case_twins, 0, [], check_case_twins),
    ("fifo_intents", fifo_intents, 0, ["ART.DBF.qrn-intent", "could not be made"], check_art_packed),
    ("symlinked_table", symlinked_table, 0, [], check_symlinked),
    ("table_named_areas", table_named_areas, 0, [], check_areas),
    ("memo_flag_without_memo_fields", memo_flag_without_memo_fields, 0, [], check_memo_flag),
    ("dbt_memo_table", dbt_memo_table, 1, ["D.DBT", "не поддерживается"], None),
]


class HostileFolders(unittest.TestCase):
    def test_cases(self):
        for name, setup, code, words, check in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                base = os.path.join(folder, "BASE")
                os.mkdir(base)
                write(os.path.join(folder, "ATRIUM.INI"), b"BASEDIR = BASE\n")
                survive = setup(base)
                before = {n: read(os.path.join(base, n)) for n in survive}
                before.update({n + ".original": read(os.path.join(base, n)) for n in os.listdir(base)
                               if os.path.isfile(os.path.join(base, n)) and not os.path.islink(os.path.join(base, n))})
                run = subprocess.run([PACK], cwd=folder, capture_output=True, timeout=60)
                err = run.stderr.decode()
                self.assertEqual(run.returncode, code, err)
                for w in words:
                    self.assertIn(w, err)
                for n in survive:
                    self.assertEqual(read(os.path.join(base, n)), before[n], n)
                if check is check_case_twins:
                    check(self, base, before, run.stdout.decode())
                elif check:
                    check(self, base, before)
                leftovers = [n for n in os.listdir(base) if ".qrn-" in n and n not in
                             ("ART.DBF.qrn-intent", "QUERN.DBF.qrn-intent")]
                self.assertEqual(leftovers, [])


if __name__ == "__main__":
    unittest.main()
