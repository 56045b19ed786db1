#!/usr/bin/env python3
"""quern-pack's own settings and output: no database folder means no run, ATRIUM.INI
as Linux editors write it, nothing passed over in silence, a lost report is a failed run.

    QUERN_PACK=path/to/quern-pack run_settings_test.py [TestName]
"""
import os
import subprocess
import sys
import tempfile
import unittest

import dbfread

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from dbfgen import Field, write_table  # noqa: E402

PACK = os.environ.get("QUERN_PACK", "quern-pack")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def folder_bytes(folder):
    out = {}
    for root, dirs, names in os.walk(folder):
        for n in names:
            p = os.path.join(root, n)
            if os.path.isfile(p) and not os.path.islink(p):
                out[os.path.relpath(p, folder)] = read(p)
    return out


class Settings(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.cwd = self.dir.name
        self.base = os.path.join(self.cwd, "BASE")
        os.mkdir(self.base)
        write_table(os.path.join(self.base, "QUERN.DBF"), [Field("FILENAME", "C", 12)],
                    [(False, ["ART"]), (False, ["GONE"])], version=0x03)
        write_table(os.path.join(self.base, "ART.DBF"), [Field("ID", "N", 4)], [(i % 2 == 0, [i]) for i in range(10)],
                    version=0x03)
        for folder in (self.cwd, self.base):
            with open(os.path.join(folder, "X.CDX"), "wb") as f:
                f.write(b"index")

    def tearDown(self):
        self.dir.cleanup()

    def ini(self, content):
        path = os.path.join(self.cwd, "ATRIUM.INI")
        with open(path, "wb") as f:
            f.write(content)

    def pack(self, **kw):
        return subprocess.run([PACK], cwd=self.cwd, capture_output=True, timeout=60, **kw)

    def test_no_database_folder_means_no_run(self):
        cases = [
            ("no ATRIUM.INI", None, "ATRIUM.INI is not in the current folder"),
            ("no BASEDIR line", b"OTHER = 1\n", "gives no BASEDIR"),
            ("empty BASEDIR", b"BASEDIR =   \n", "gives no BASEDIR"),
            ("ATRIUM.INI is a folder", "dir", "not a regular file"),
            ("ATRIUM.INI is a FIFO", "fifo", "not a regular file"),
            ("BASEDIR names no folder", b"BASEDIR = /nonexistent/quern\n", "is not there"),
            ("BASEDIR holds no QUERN.DBF", ("BASEDIR = %s\n" % self.cwd).encode(), "holds no QUERN.DBF"),
        ]
        for name, content, words in cases:
            with self.subTest(name):
                ini = os.path.join(self.cwd, "ATRIUM.INI")
                if content == "dir":
                    os.mkdir(ini)
                elif content == "fifo":
                    os.mkfifo(ini)
                elif content is not None:
                    self.ini(content)
                before = folder_bytes(self.cwd)
                run = self.pack()
                err = run.stderr.decode()
                self.assertEqual(run.returncode, 1, err)
                self.assertIn(words, err)
                self.assertIn("ATRIUM.INI", err)
                self.assertEqual(folder_bytes(self.cwd), before)
                if content == "dir":
                    os.rmdir(ini)
                elif content is not None:
                    os.remove(ini)

    def test_atrium_ini_as_linux_editors_write_it(self):
        for content in (b"\xef\xbb\xbfBASEDIR = BASE\n", b"BASEDIR\t=\tBASE\t\n", b"\xef\xbb\xbf\tBASEDIR\t= BASE\r\n"):
            with self.subTest(content):
                self.ini(content)
                run = self.pack()
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.base, "X.CDX")))
                self.assertTrue(os.path.exists(os.path.join(self.cwd, "X.CDX")), "only the database folder's indexes go")
                with open(os.path.join(self.base, "X.CDX"), "wb") as f:
                    f.write(b"index")

    def test_a_listed_table_that_is_not_there_is_named(self):
        self.ini(b"BASEDIR = BASE\n")
        run = self.pack()
        self.assertEqual(run.returncode, 0, run.stderr)
        err = run.stderr.decode()
        self.assertIn("GONE.DBF", err)
        self.assertEqual(err.count("\n"), 1, err)
        self.assertEqual([r["ID"] for r in dbfread.DBF(os.path.join(self.base, "ART.DBF"))], [1, 3, 5, 7, 9])

    def test_a_lost_report_is_a_failed_run(self):
        self.ini(b"BASEDIR = BASE\n")
        with open("/dev/full", "wb") as full:
            run = subprocess.run([PACK], cwd=self.cwd, stdout=full, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(run.returncode, 3, run.stderr)
        self.assertIn("report could not be written", run.stderr.decode())
        # With the standard output closed nothing is written into a table.
        write_table(os.path.join(self.base, "ART.DBF"), [Field("ID", "N", 4)], [(i % 2 == 0, [i]) for i in range(10)],
                    version=0x03)
        run = subprocess.run("exec %s >&-" % PACK, shell=True, cwd=self.cwd, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(run.returncode, 3, run.stderr)
        self.assertIn("closed", run.stderr.decode())
        self.assertEqual([r["ID"] for r in dbfread.DBF(os.path.join(self.base, "ART.DBF"))], [1, 3, 5, 7, 9])
        self.assertNotIn(b"QUERN Database Packer", read(os.path.join(self.base, "ART.DBF")))


if __name__ == "__main__":
    unittest.main()
