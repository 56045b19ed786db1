#!/usr/bin/env python3
"""quern-pack against other programs that use the same table at the same time.

    QUERN_PACK=path/to/quern-pack in_use_test.py [TestName]

A program that holds the table open (plainly, with flock, with a POSIX lock)
makes it in use: the table is passed over untouched, with a line on the error
output. A program that appends records while the run packs a large table
(opening it for each record, with no lock, flock or lockf around the append,
or through python3-dbf) loses none of them.
"""
import fcntl
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

import dbf
import dbfread

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from dbfgen import Field, write_table  # noqa: E402
from rewrite_seen import start_until_rewrite  # noqa: E402

PACK = os.environ.get("QUERN_PACK", "quern-pack")
RECORDS = 200000
FIELDS = [Field("ID", "N", 8), Field("TITLE", "C", 30), Field("BODY", "M", 10)]


def make_database(folder, records=RECORDS):
    base = os.path.join(folder, "BASE")
    os.mkdir(base)
    with open(os.path.join(folder, "ATRIUM.INI"), "w") as f:
        f.write("BASEDIR = %s\n" % base)
    write_table(os.path.join(base, "QUERN.DBF"), [Field("FILENAME", "C", 12)], [(False, ["ART"])], version=0x03)
    rows = ((i % 3 == 0, [i, "title %d" % i, "body of %d " % i * (1 + i % 5)]) for i in range(records))
    write_table(os.path.join(base, "ART.DBF"), FIELDS, rows, memo_path=os.path.join(base, "ART.FPT"))
    return base


def read(path):
    with open(path, "rb") as f:
        return f.read()


def ids(path):
    return [r["ID"] for r in dbfread.DBF(path, encoding="cp866", ignore_missing_memofile=True)]


def append_raw(path, ident, lock):
    """Appends one record as a simple program would, opening the table for it."""
    with open(path, "r+b") as f:
        if lock == "flock":
            fcntl.flock(f, fcntl.LOCK_EX)
        elif lock == "lockf":
            fcntl.lockf(f, fcntl.LOCK_EX)
        head = f.read(12)
        count, = struct.unpack("<I", head[4:8])
        header_length, record_length = struct.unpack("<HH", head[8:12])
        record = b" " + (b"%8d" % ident) + b"appended".ljust(30) + b" " * 10
        assert len(record) == record_length
        f.seek(header_length + count * record_length)
        f.write(record + b"\x1a")
        f.seek(4)
        f.write(struct.pack("<I", count + 1))
        f.flush()
        if lock == "lockf":
            fcntl.lockf(f, fcntl.LOCK_UN)


def append_with_dbf(path, ident):
    table = dbf.Table(path)
    table.open(dbf.READ_WRITE)
    table.append((ident, "appended", ""))
    table.close()


class InUse(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.base = make_database(self.dir.name, 2000)
        self.table = os.path.join(self.base, "ART.DBF")

    def tearDown(self):
        self.dir.cleanup()

    def run_while_held(self, name, how, code=0):
        """quern-pack while another process holds `name` open, plainly or with flock or lockf."""
        with open(os.path.join(self.base, name), "r+b") as held:
            if how == "flock":
                fcntl.flock(held, fcntl.LOCK_EX)
            elif how == "lockf":
                fcntl.lockf(held, fcntl.LOCK_EX)
            run = subprocess.run([PACK], cwd=self.dir.name, capture_output=True)
        self.assertEqual(run.returncode, code, run.stderr)
        return run

    def test_a_table_held_open_is_passed_over_untouched(self):
        for how in ("plain", "flock", "lockf", "memo_only"):
            with self.subTest(how):
                before = {n: read(os.path.join(self.base, n)) for n in ("ART.DBF", "ART.FPT")}
                # Passed over in use: the exit code says so.
                run = self.run_while_held("ART.FPT" if how == "memo_only" else "ART.DBF", how, 4)
                for name, data in before.items():
                    self.assertEqual(read(os.path.join(self.base, name)), data, name)
                err = run.stderr.decode()
                self.assertEqual(err.count("ART."), 1, err)
                self.assertIn("in use by another program; passed over", err)
                self.assertEqual(sorted(os.listdir(self.base)), ["ART.DBF", "ART.FPT", "QUERN.DBF"])

    def test_an_index_in_use_stays_and_is_not_counted(self):
        for how in ("plain", "flock", "lockf"):
            with self.subTest(how):
                for name, size in (("ART.CDX", 3000), ("QUERN.CDX", 512)):
                    with open(os.path.join(self.base, name), "wb") as f:
                        f.write(b"i" * size)
                run = self.run_while_held("ART.CDX", how)
                self.assertIn("All Indexes are killed. (        512 )", run.stdout.decode())
                self.assertEqual(read(os.path.join(self.base, "ART.CDX")), b"i" * 3000)
                self.assertFalse(os.path.exists(os.path.join(self.base, "QUERN.CDX")))
                os.remove(os.path.join(self.base, "ART.CDX"))


    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"), "needs root and setpriv")
    def test_without_leases_the_locks_stand_and_it_is_said_once_per_table(self):
        # Files of another owner and a run without CAP_LEASE: no lease can be had.
        for name in os.listdir(self.base):
            os.chown(os.path.join(self.base, name), 12345, 12345)
        run = subprocess.run(["setpriv", "--bounding-set=-lease", PACK], cwd=self.dir.name, capture_output=True)
        err = run.stderr.decode()
        self.assertEqual(run.returncode, 0, err)
        lines = err.splitlines()
        for table in ("QUERN.DBF", "ART.DBF"):
            said = [l for l in lines if l.startswith("quern-pack: ") and table in l]
            self.assertEqual(len(said), 1, err)
            self.assertIn("no lease can be had", said[0])
        self.assertEqual(len(lines), 2, err)
        self.assertEqual(ids(self.table), [i for i in range(2000) if i % 3 != 0])


    def test_packed_files_keep_their_permissions_and_owner(self):
        for name, mode in (("ART.DBF", 0o600), ("ART.FPT", 0o640)):
            path = os.path.join(self.base, name)
            os.chmod(path, mode)
            if os.geteuid() == 0:
                os.chown(path, 12345, 12346)
        run = subprocess.run([PACK], cwd=self.dir.name, capture_output=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(ids(self.table), [i for i in range(2000) if i % 3 != 0], "packed")
        for name, mode in (("ART.DBF", 0o600), ("ART.FPT", 0o640)):
            st = os.stat(os.path.join(self.base, name))
            self.assertEqual(st.st_mode & 0o7777, mode, name)
            if os.geteuid() == 0:
                self.assertEqual((st.st_uid, st.st_gid), (12345, 12346), name)


class AppendDuringTheRun(unittest.TestCase):
    """The other program appends records while quern-pack works on a large table."""

    def run_with(self, append):
        with tempfile.TemporaryDirectory() as folder:
            base = make_database(folder)
            table = os.path.join(base, "ART.DBF")
            live = [i for i in range(RECORDS) if i % 3 != 0]
            pack = subprocess.Popen([PACK], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            appended = []
            ident = RECORDS
            # Appends until well after the run ended, so that every part of it is met.
            end = None
            while end is None or time.monotonic() < end:
                append(table, ident)
                appended.append(ident)
                ident += 1
                time.sleep(0.002)
                if end is None and pack.poll() is not None:
                    end = time.monotonic() + 0.1
            err = pack.communicate()[1].decode()
            found = ids(table)
            self.assertEqual([i for i in found if i >= RECORDS], appended, err)
            old = [i for i in found if i < RECORDS]
            self.assertTrue(old in (live, list(range(RECORDS))), "the table is its packed or its old self")
            # Passed over in use, the exit code says so.
            self.assertEqual(pack.returncode, 4 if "passed over" in err else 0, err)
            leftovers = [n for n in os.listdir(base) if n not in ("ART.DBF", "ART.FPT", "QUERN.DBF")]
            self.assertEqual(leftovers, [])
            return appended, err

    def test_appends_with_no_lock(self):
        self.run_with(lambda path, i: append_raw(path, i, None))

    def test_appends_with_flock(self):
        self.run_with(lambda path, i: append_raw(path, i, "flock"))

    def test_appends_with_lockf(self):
        self.run_with(lambda path, i: append_raw(path, i, "lockf"))

    def test_appends_with_python_dbf(self):
        self.run_with(append_with_dbf)


class OpenDuringTheRewrite(unittest.TestCase):
    """Another program opens the table once the rewrite has begun: the rewrite
    is abandoned before its point of no return and the program gets the
    untouched table."""

    def test_the_rewrite_is_abandoned_and_the_append_kept(self):
        for lock in (None, "flock", "lockf"):
            with self.subTest(lock=lock), tempfile.TemporaryDirectory() as folder:
                base = make_database(folder)
                table = os.path.join(base, "ART.DBF")
                before = read(table)
                pack = start_until_rewrite(PACK, folder, base)
                # The flock and lockf appenders wait for the run to close the table.
                append_raw(table, RECORDS, lock)
                err = pack.communicate()[1].decode()
                self.assertEqual(pack.returncode, 4, err)
                self.assertIn("rewrite was abandoned", err)
                found = ids(table)  # the live ones
                old_live = [i for i in range(RECORDS) if i % 3 != 0]
                self.assertTrue(found == old_live + [RECORDS], "%d records, last %s; %s" % (len(found), found[-3:], err))
                after = read(table)
                self.assertEqual(after[32:len(before) - 1], before[32:-1], "records as they were, one appended")
                self.assertEqual(sorted(os.listdir(base)), ["ART.DBF", "ART.FPT", "QUERN.DBF"])


if __name__ == "__main__":
    unittest.main()
