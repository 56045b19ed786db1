#!/usr/bin/env python3
"""quern-pack run over real database folders, read back with an independent reader.

    QUERN_PACK=path/to/quern-pack pack_run_test.py [TestName]
"""
import fcntl
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import dbfread

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import make_sample  # noqa: E402
from dbfgen import Field, write_table  # noqa: E402

PACK = os.environ.get("QUERN_PACK", "quern-pack")
FIXTURES = os.environ.get("QUERN_FIXTURES", os.path.join(HERE, "..", "data", "real"))

HEADER = "  DataBase                               Old Size    New Size   Released"
RULE = "---------------------------------------|-----------|-----------|-----------"


def field(n, fixed=False):
    """A number as the report prints it: 10 characters, 20 above the 10-character limits."""
    width = 10 if fixed or -999999999 <= n <= 1410065407 else 20
    text = "%d" % n
    return "*" * width if len(text) > width else text.rjust(width)


def report_line(name, old, new):
    return name.ljust(40)[:40] + field(old, True) + field(new, True) + field(old - new)


class LaterFieldTypes(dbfread.FieldParser):
    """Reads the later style's blob and variable fields as raw bytes, so they are compared too."""

    def parseW(self, field, data):
        return self.get_memo(self._parse_memo_index(data))

    def parseV(self, field, data):
        return bytes(data)

    parseQ = parseV


def read_table(path):
    """Live and deleted records, memos included, as the independent reader sees them."""
    table = dbfread.DBF(path, encoding="cp866", char_decode_errors="strict", ignorecase=True,
                        parserclass=LaterFieldTypes)
    return [dict(r) for r in table], [dict(r) for r in table.deleted]


def record_count(path):
    with open(path, "rb") as f:
        return struct.unpack("<I", f.read(8)[4:8])[0]


def snapshot(folder):
    return {name: os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder)}


def run_pack(cwd):
    return subprocess.run([PACK], cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, timeout=300)


def write_catalog(base, names):
    write_table(os.path.join(base, "QUERN.DBF"), [Field("FILENAME", "C", 20)], [(False, [n]) for n in names], version=0x03)


class PackTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quern-run-")
        self.base = os.path.join(self.root, "BASE")

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def lines_of(self, result, code=0):
        self.assertEqual(result.returncode, code, result.stderr.decode())
        out = result.stdout.decode("utf-8")
        self.assertNotIn("\033", out, "no screen clearing when the output is not a terminal")
        return out.split("\n")

    def assert_packed_intact(self, path, before):
        live, deleted = read_table(path)
        self.assertEqual(live, before, path)
        self.assertEqual(deleted, [], path)
        self.assertEqual(record_count(path), len(before), path)

    def assert_no_leftovers(self, folder):
        strays = [n for n in os.listdir(folder) if n.startswith("$") or n.lower().endswith((".tmp", ".new", ".jnl"))]
        self.assertEqual(strays, [])


class SampleDatabase(PackTest):
    def setUp(self):
        super().setUp()
        make_sample.make(self.root)
        self.tables = {"ARTICLES": "ARTICLES.DBF", "authors": "authors.dbf", "NOTES": "NOTES.DBF"}
        self.before = {n: read_table(os.path.join(self.base, f))[0] for n, f in self.tables.items()}
        self.catalog_before = read_table(os.path.join(self.base, "QUERN.DBF"))[0]
        self.sizes = snapshot(self.base)

    def test_report_sizes_and_every_live_record_survive(self):
        lines = self.lines_of(run_pack(self.root))
        after = snapshot(self.base)
        indexes = sum(size for name, size in self.sizes.items() if name.lower().endswith(".cdx"))
        expected = ["", "QUERN Database Packer.", "All Indexes are killed. ( %s )" % field(indexes), HEADER, RULE,
                    report_line("QUERN.DBF", self.sizes["QUERN.DBF"], after["QUERN.DBF"])]
        old_total, new_total = indexes + self.sizes["QUERN.DBF"], after["QUERN.DBF"]
        for listed, dbf in (("ARTICLES", "ARTICLES.DBF"), ("authors", "authors.dbf"), ("NOTES", "NOTES.DBF")):
            fpt = dbf[:-4] + (".FPT" if listed != "NOTES" else ".fpt")
            for name, real in ((listed + ".DBF", dbf), (listed + ".FPT", fpt)):
                old, new = self.sizes.get(real, 0), after.get(real, 0)
                expected.append(report_line("BASE\\" + name, old, new))
                old_total, new_total = old_total + old, new_total + new
        released = old_total - indexes - new_total
        expected += [RULE, "                 Total:                " + field(old_total) + field(new_total) + field(released), ""]
        self.assertEqual(lines, expected)

        self.assertFalse([n for n in after if n.lower().endswith(".cdx")], "every index deleted")
        for listed, dbf in self.tables.items():
            self.assert_packed_intact(os.path.join(self.base, dbf), self.before[listed])
        self.assert_packed_intact(os.path.join(self.base, "QUERN.DBF"), self.catalog_before)
        self.assertLess(after["ARTICLES.FPT"], self.sizes["ARTICLES.FPT"])
        self.assertLess(after["authors.FPT"], self.sizes["authors.FPT"])
        self.assert_no_leftovers(self.base)

    def test_second_run_releases_nothing(self):
        self.lines_of(run_pack(self.root))
        packed = snapshot(self.base)
        lines = self.lines_of(run_pack(self.root))
        self.assertEqual(lines[2], "All Indexes are killed. (          0 )")
        for line in lines[5:-3]:
            self.assertTrue(line.endswith("         0"), line)
        self.assertEqual(snapshot(self.base), packed)

    def test_linux_folder_with_lf_lines_and_names_in_another_case(self):
        with open(os.path.join(self.root, "ATRIUM.INI"), "wb") as ini:
            ini.write(("# written on Linux\nBASEDIR = %s\n" % self.base).encode())
        write_catalog(self.base, ["articles"])
        lines = self.lines_of(run_pack(self.root))
        name = self.base + "/articles.DBF"
        shown = name if len(name) <= 40 else "..." + name[-37:]
        self.assertTrue(lines[6].startswith(shown), lines[6])
        self.assert_packed_intact(os.path.join(self.base, "ARTICLES.DBF"), self.before["ARTICLES"])

    def test_a_note_comes_after_the_lines_of_the_tables_packed_before_it(self):
        # The tables' switches wait to be made together; what the run says
        # between two tables still comes between their lines.
        write_catalog(self.base, ["ARTICLES", "MISSING", "authors", "NOTES"])
        result = subprocess.run([PACK], cwd=self.root, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=300)
        self.assertEqual(result.returncode, 0)
        lines = [line for line in result.stdout.decode("utf-8").split("\n") if "BASE\\" in line]
        self.assertEqual([line.split()[0] if line.startswith("BASE") else line.split(": ", 1)[1].split(",")[0]
                          for line in lines],
                         ["BASE\\ARTICLES.DBF", "BASE\\ARTICLES.FPT", "BASE\\MISSING.DBF", "BASE\\authors.DBF",
                          "BASE\\authors.FPT", "BASE\\NOTES.DBF", "BASE\\NOTES.FPT"])
        self.assert_packed_intact(os.path.join(self.base, "NOTES.DBF"), self.before["NOTES"])

    def test_table_in_use_elsewhere_is_passed_over_with_nothing_released(self):
        path = os.path.join(self.base, "ARTICLES.DBF")
        with open(path, "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            lines = self.lines_of(run_pack(self.root), 4)
        self.assertTrue(lines[6].endswith(field(self.sizes["ARTICLES.DBF"], True) * 2 + field(0)), lines[6])
        self.assertEqual(os.path.getsize(path), self.sizes["ARTICLES.DBF"])
        self.assert_packed_intact(os.path.join(self.base, "NOTES.DBF"), self.before["NOTES"])


class RealFixtures(PackTest):
    NAMES = ["memotest", "dbase_f5", "vfp9_30_memo", "TEST", "cbrf_122019N1"]

    def setUp(self):
        super().setUp()
        os.makedirs(self.base)
        for name in os.listdir(FIXTURES):
            if name != "README.md":
                shutil.copy(os.path.join(FIXTURES, name), self.base)
        with open(os.path.join(self.root, "ATRIUM.INI"), "w") as ini:
            ini.write("BASEDIR=BASE\r\n")

    def table_file(self, name):
        return next(os.path.join(self.base, n) for n in os.listdir(self.base) if n.lower() == name.lower() + ".dbf")

    def test_tables_of_other_programs_pack_and_read_back_intact(self):
        write_catalog(self.base, self.NAMES)
        before = {n: read_table(self.table_file(n))[0] for n in self.NAMES}
        self.lines_of(run_pack(self.root))
        for name in self.NAMES:
            self.assert_packed_intact(self.table_file(name), before[name])
        self.assert_no_leftovers(self.base)

    def test_older_layout_is_refused_and_left_as_it_was(self):
        write_catalog(self.base, ["dbase_02"])
        path = os.path.join(self.base, "dbase_02.dbf")
        with open(path, "rb") as f:
            original = f.read()
        result = run_pack(self.root)
        self.assertEqual(result.returncode, 1)
        message = result.stderr.decode("utf-8")
        self.assertIn("dbase_02", message)
        self.assertIn("Вызов из MAIN(", message)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), original)


if __name__ == "__main__":
    unittest.main(verbosity=2)
