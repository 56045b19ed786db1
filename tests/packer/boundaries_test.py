#!/usr/bin/env python3
"""quern-pack stays inside its database folder and says plainly what it did.

    QUERN_PACK=path/to/quern-pack boundaries_test.py [TestName]

Every case builds a database folder DB beside other folders, runs the real
program and checks, besides its own point, the two things that always hold:
every table's live records and memos are those a reader of the files saw
before the run (python3-dbfread), and nothing outside DB was created,
changed or deleted.
"""
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import dbfread

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from dbfgen import Field, write_table  # noqa: E402

PACK = os.environ.get("QUERN_PACK", "quern-pack")
FIELDS = [Field("ID", "N", 6), Field("BODY", "M", 10)]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def memo_table(folder, name, n=8, deleted=True):
    """A table whose even records are deleted (when `deleted`), each with a memo."""
    os.makedirs(folder, exist_ok=True)
    rows = [(deleted and i % 2 == 0, [i, "memo of record %d " % i * (1 + i % 3)]) for i in range(n)]
    write_table(os.path.join(folder, name + ".DBF"), FIELDS, rows, memo_path=os.path.join(folder, name + ".FPT"))


def catalog(base, *names):
    write_table(os.path.join(base, "QUERN.DBF"), [Field("FILENAME", "C", 40)], [(False, [n]) for n in names],
                version=0x03)


def tree(root, skip):
    """Every entry under root but those under `skip`: kind and bytes or link target."""
    out = {}
    for folder, dirs, names in os.walk(root):
        if os.path.commonpath([folder, skip]) == skip:
            dirs[:] = []
            continue
        for n in dirs + names:
            path = os.path.join(folder, n)
            if os.path.islink(path):
                out[path] = ("link", os.readlink(path))
            elif os.path.isfile(path):
                out[path] = ("file", read(path))
            elif n in names:
                out[path] = ("other", None)
        dirs[:] = [d for d in dirs if not os.path.islink(os.path.join(folder, d))]
    return out


def live_records(path):
    """What a reader sees in a table: its live records with their memos."""
    try:
        return [dict(r) for r in dbfread.DBF(path, encoding="cp866", ignore_missing_memofile=True)]
    except Exception as e:  # noqa: BLE001 - a table nobody can read counts as what it says
        return repr(e)


def tables_seen(root):
    seen = {}
    for folder, dirs, names in os.walk(root):
        for n in names:
            path = os.path.join(folder, n)
            if n.upper().endswith(".DBF") and os.path.isfile(path):
                seen[os.path.realpath(path)] = live_records(path)
    return seen


class Database(unittest.TestCase):
    """A root folder holding DB (the database folder, BASEDIR = DB) and ATRIUM.INI."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quern-bounds-")
        self.base = os.path.join(self.root, "DB")
        os.mkdir(self.base)
        write(os.path.join(self.root, "ATRIUM.INI"), b"BASEDIR = DB\n")

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def pack(self, code=0, **kwargs):
        """Runs quern-pack and checks the exit code and what always holds."""
        outside = tree(self.root, self.base)
        seen = tables_seen(self.root)
        kwargs.setdefault("stdout", subprocess.PIPE)
        kwargs.setdefault("stderr", subprocess.PIPE)
        run = subprocess.run([PACK], cwd=self.root, timeout=120, **kwargs)
        err = run.stderr.decode() if run.stderr is not None else ""
        self.assertEqual(run.returncode, code, err)
        self.assertEqual(tree(self.root, self.base), outside, "nothing outside the database folder changes")
        self.assertEqual(tables_seen(self.root), seen, "every table reads as it did")
        return run


class OutsideTheFolder(Database):
    def test_index_names_are_taken_as_the_folder_lists_them(self):
        other = os.path.join(self.root, "OTHERDB")
        write(os.path.join(other, "ARTICLES.CDX"), b"another database's index")
        write(os.path.join(self.root, "OTHER", "V2.CDX"), b"an index elsewhere")
        write(os.path.join(self.root, "TARGET.CDX"), b"x" * 700)
        os.symlink("../OTHERDB", os.path.join(self.base, "s"))
        write(os.path.join(self.base, "s\\ARTICLES.CDX"), b"")
        write(os.path.join(self.base, "sub\\..\\..\\OTHER\\V2.CDX"), b"12345")
        os.symlink("../TARGET.CDX", os.path.join(self.base, "LINKED.CDX"))
        memo_table(self.base, "ART")
        catalog(self.base, "ART")
        run = self.pack()
        # The two odd names and the link go; the link counts itself, not its target.
        self.assertIn("All Indexes are killed. (%11d )" % (0 + 5 + len("../TARGET.CDX")), run.stdout.decode())
        self.assertEqual(sorted(os.listdir(self.base)), ["ART.DBF", "ART.FPT", "QUERN.DBF", "s"])

    def test_catalog_names_that_climb_out_are_refused(self):
        memo_table(os.path.join(self.root, "OUTSIDE"), "T")
        memo_table(os.path.join(self.root, "OTHERDB"), "U")
        os.symlink("../OTHERDB", os.path.join(self.base, "s"))
        memo_table(os.path.join(self.base, "ARCH"), "KEPT", deleted=False)
        catalog(self.base, "..\\OUTSIDE\\T", "s\\U", "ARCH\\..\\..\\OUTSIDE\\T", "ARCH\\KEPT")
        run = self.pack()
        err = run.stderr.decode()
        self.assertEqual(err.count("lies outside the database folder; passed over"), 3, err)
        self.assertEqual(err.count("\n"), 3, err)
        self.assertIn("DB\\ARCH\\KEPT.DBF", run.stdout.decode())

    def test_a_packed_tables_own_index_in_a_subfolder_goes_with_the_folders(self):
        arch = os.path.join(self.base, "ARCH")
        memo_table(arch, "LETTERS")
        memo_table(arch, "PLAIN", deleted=False)
        write(os.path.join(arch, "LETTERS.CDX"), b"L" * 1024)
        write(os.path.join(arch, "plain.cdx"), b"P" * 512)  # nothing moves: it stays right
        write(os.path.join(self.base, "TOP.CDX"), b"T" * 100)
        catalog(self.base, "ARCH\\LETTERS", "ARCH\\PLAIN")
        run = self.pack()
        self.assertIn("All Indexes are killed. (       1124 )", run.stdout.decode())
        self.assertEqual(sorted(os.listdir(arch)), ["LETTERS.DBF", "LETTERS.FPT", "PLAIN.DBF", "PLAIN.FPT", "plain.cdx"])
        self.assertEqual(len(live_records(os.path.join(arch, "LETTERS.DBF"))), 4)

    def test_a_subfolder_index_in_use_keeps_its_table_unpacked(self):
        arch = os.path.join(self.base, "ARCH")
        memo_table(arch, "LETTERS")
        write(os.path.join(arch, "LETTERS.CDX"), b"L" * 1024)
        catalog(self.base, "ARCH\\LETTERS")
        before = read(os.path.join(arch, "LETTERS.DBF"))
        with open(os.path.join(arch, "LETTERS.CDX"), "rb"):
            run = self.pack(4)
        err = run.stderr.decode()
        self.assertIn("LETTERS.CDX is in use by another program", err)
        self.assertEqual(err.count("\n"), 1, err)
        self.assertEqual(read(os.path.join(arch, "LETTERS.DBF")), before)
        self.assertIn("All Indexes are killed. (          0 )", run.stdout.decode())


    def test_working_names_that_are_dangling_links_are_never_followed(self):
        elsewhere = os.path.join(self.root, "ELSEWHERE")
        os.mkdir(elsewhere)
        memo_table(self.base, "A")
        memo_table(self.base, "B")
        catalog(self.base, "A", "B")
        os.symlink("../ELSEWHERE/made-1", os.path.join(self.base, "$$$$$$$$.FPT"))
        os.symlink("../ELSEWHERE/made-2", os.path.join(self.base, "B.DBF.qrn-new"))
        os.symlink("../ELSEWHERE/made-3", os.path.join(self.base, "B.DBF.qrn-intent"))
        run = self.pack()
        self.assertEqual(os.listdir(elsewhere), [])
        for name in ("A.DBF", "A.FPT", "B.DBF", "B.FPT"):
            self.assertFalse(os.path.islink(os.path.join(self.base, name)), name)
        for name in ("A.DBF", "B.DBF"):
            self.assertEqual(len(live_records(os.path.join(self.base, name))), 4, name)
        # The shared name is not ours: the compactions say so and leave the link.
        self.assertIn("$$$$$$$$.FPT could not be made", run.stderr.decode())
        self.assertTrue(os.path.islink(os.path.join(self.base, "$$$$$$$$.FPT")))

    def test_a_table_and_memo_file_whose_names_differ_after_the_links_are_refused(self):
        def split_pair(base):
            real = os.path.join(self.root, "REAL")
            memo_table(real, "X")
            os.rename(os.path.join(real, "X.FPT"), os.path.join(real, "Y.FPT"))
            os.symlink("../REAL/X.DBF", os.path.join(base, "A.DBF"))
            os.symlink("../REAL/Y.FPT", os.path.join(base, "A.FPT"))

        def linked_to_a_twin(base):
            memo_table(base, "B")
            memo_table(base, "REALA")
            os.remove(os.path.join(base, "REALA.FPT"))
            os.rename(os.path.join(base, "B.FPT"), os.path.join(base, "A.FPT"))
            os.remove(os.path.join(base, "B.DBF"))
            # A.DBF leads to REALA.DBF, and A.FPT is a memo file of its own.
            os.symlink("REALA.DBF", os.path.join(base, "A.DBF"))

        for setup in (split_pair, linked_to_a_twin):
            with self.subTest(setup.__name__):
                shutil.rmtree(self.base)
                shutil.rmtree(os.path.join(self.root, "REAL"), ignore_errors=True)
                os.mkdir(self.base)
                setup(self.base)
                catalog(self.base, "A")
                before = {n: read(os.path.join(self.base, n)) for n in os.listdir(self.base)}
                run = self.pack(1)
                self.assertIn("называется не как таблица", run.stderr.decode())
                self.assertEqual({n: read(os.path.join(self.base, n)) for n in os.listdir(self.base)
                                  if n != "QUERN.DBF"}, {n: b for n, b in before.items() if n != "QUERN.DBF"})


class TheRun(Database):
    def setUp(self):
        super().setUp()
        for i in range(3):
            memo_table(self.base, "T%d" % i)
        catalog(self.base, "T0", "MISSING", "T1", "T2")
        write(os.path.join(self.base, "A.CDX"), b"index")

    def test_a_reader_that_went_away_loses_the_report_not_the_work(self):
        reader, writer = os.pipe()
        os.close(reader)
        try:
            run = self.pack(3, stdout=writer)
        finally:
            os.close(writer)
        lines = run.stderr.decode().splitlines()
        self.assertEqual(len(lines), 2, lines)  # the missing table, the lost report
        self.assertIn("the report could not be written", lines[-1])
        for i in range(3):
            self.assertEqual(len(live_records(os.path.join(self.base, "T%d.DBF" % i))), 4)

    def test_a_catalog_in_use_leaves_the_database_as_it_is(self):
        before = {n: read(os.path.join(self.base, n)) for n in os.listdir(self.base)}
        for lock in (None, "flock", "lockf"):
            with self.subTest(lock=lock), open(os.path.join(self.base, "QUERN.DBF"), "r+b") as held:
                if lock == "flock":
                    fcntl.flock(held, fcntl.LOCK_EX)
                elif lock == "lockf":
                    fcntl.lockf(held, fcntl.LOCK_EX)
                run = self.pack(4)
                err = run.stderr.decode()
                self.assertEqual(err.count("\n"), 1, err)
                self.assertIn("QUERN.DBF: in use by another program", err)
                self.assertEqual({n: read(os.path.join(self.base, n)) for n in os.listdir(self.base)}, before)

    def test_notes_on_the_same_file_begin_a_line_and_the_report_keeps_its_bytes(self):
        alone = self.pack_copy()
        with tempfile.TemporaryFile() as log:
            self.pack(stdout=log, stderr=log)
            log.seek(0)
            lines = log.read().decode().split("\n")
        notes = [l for l in lines if l.startswith("quern-pack: ")]
        self.assertEqual(len(notes), 1, lines)
        self.assertIn("MISSING.DBF", notes[0])
        self.assertEqual("\n".join(l for l in lines if not l.startswith("quern-pack: ")).encode(), alone)

    def test_notes_on_the_terminal_begin_a_line(self):
        import pty
        master, slave = pty.openpty()
        try:
            self.pack(stdout=slave, stderr=slave)
            os.close(slave)
            slave = None
            shown = b""
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
        finally:
            if slave is not None:
                os.close(slave)
            os.close(master)
        lines = shown.decode().replace("\r", "").split("\n")
        self.assertEqual([l for l in lines if "quern-pack: " in l and not l.startswith("quern-pack: ")], [], lines)
        self.assertEqual(len([l for l in lines if l.startswith("quern-pack: ")]), 1, lines)

    def pack_copy(self):
        """The report of a run over a copy of the database, standard output alone."""
        copy = tempfile.mkdtemp(prefix="quern-bounds-copy-")
        try:
            shutil.copytree(self.base, os.path.join(copy, "DB"))
            shutil.copy(os.path.join(self.root, "ATRIUM.INI"), copy)
            run = subprocess.run([PACK], cwd=copy, capture_output=True, timeout=60)
            self.assertEqual(run.returncode, 0, run.stderr)
            return run.stdout
        finally:
            shutil.rmtree(copy, ignore_errors=True)

    @unittest.skipUnless(shutil.which("strace"), "needs strace")
    def test_names_in_another_case_list_each_folder_once(self):
        for i in range(3, 60):
            memo_table(self.base, "T%d" % i, n=2)
        catalog(self.base, *["t%d" % i for i in range(60)])
        trace = os.path.join(self.root, "trace")
        # A sanitizer build's leak check cannot run under a tracer; the rest of it still does.
        env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
        run = subprocess.run(["strace", "-f", "-e", "trace=getdents64", "-o", trace, PACK], cwd=self.root,
                             capture_output=True, timeout=120, env=env)
        self.assertEqual(run.returncode, 0, run.stderr)
        listings = [l for l in read(trace).decode().splitlines() if "getdents64(" in l and "= 0" not in l]
        # The database folder's listing for the indexes, its one for the
        # look-ups, the current folder's for ATRIUM.INI: not one a table.
        self.assertLess(len(listings), 10, "\n".join(listings))


if __name__ == "__main__":
    unittest.main()
