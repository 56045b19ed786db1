#!/usr/bin/env python3
"""quern-pack --dry-run against the real run that follows it, over a table of database folders.

For every folder: the dry run leaves every file as it was (names, sizes, contents,
modification times), and its output on stdout and stderr and its exit code are
exactly those of the real run made next.

    QUERN_PACK=path/to/quern-pack dry_run_test.py
"""
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import make_sample  # noqa: E402
from dbfgen import Field, write_table  # noqa: E402

PACK = os.environ.get("QUERN_PACK", "quern-pack")
FIXTURES = os.environ.get("QUERN_FIXTURES", os.path.join(HERE, "..", "data", "real"))

HOLDER = r"""
import fcntl, os, sys
how, path = sys.argv[1], sys.argv[2]
f = open(path, "r+b")
if how == "flock":
    fcntl.flock(f, fcntl.LOCK_EX)
elif how == "lockf":
    fcntl.lockf(f, fcntl.LOCK_EX)
print("ready", flush=True)
sys.stdin.read()
"""


# Runs as another user than root, so that a folder's permissions count.
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def run(root, *args, user=()):
    return subprocess.run([*user, PACK, *args], cwd=root, stdin=subprocess.DEVNULL, capture_output=True, timeout=300)


def snapshot(root):
    """Every file and folder below root: size, contents, modification time, mode."""
    seen = {}
    for folder, dirs, names in os.walk(root):
        for name in dirs + names:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            digest = ""
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
            seen[os.path.relpath(path, root)] = (st.st_size, digest, st.st_mtime_ns, st.st_mode)
    return seen


def write_catalog(base, names, deleted=()):
    """The catalog listing `names`; the records at the positions in `deleted` are marked as deleted."""
    write_table(os.path.join(base, "QUERN.DBF"), [Field("FILENAME", "C", 20)],
                [(i in deleted, [n]) for i, n in enumerate(names)], version=0x03)


def memo_field_offset(path, field_name):
    """Offset of a field in a record, and the table's header and record lengths."""
    with open(path, "rb") as f:
        head = f.read(32)
        header_len, record_len = struct.unpack("<HH", head[8:12])
        offset = 1
        while True:
            d = f.read(32)
            if d[0] == 0x0D:
                raise KeyError(field_name)
            if d[:11].rstrip(b"\0").decode() == field_name:
                return offset, header_len, record_len
            offset += d[16]


def point_memo_past_end(path, record):
    """Makes the record's BODY reference lead past the end of the memo file."""
    offset, header_len, record_len = memo_field_offset(path, "BODY")
    with open(path, "r+b") as f:
        f.seek(header_len + record * record_len + offset)
        f.write(b"%10d" % 999999)


def articles(base, deleted_every=3, count=60):
    """ARTICLES with memos; the records i with i % deleted_every == 1 are marked as deleted."""
    fields = [Field("ID", "N", 6), Field("TITLE", "C", 30), Field("BODY", "M", 10)]
    rows = [(i % deleted_every == 1, [i, "Статья %d" % i, "Текст %d. " % i * (1 + i % 9)]) for i in range(count)]
    write_table(os.path.join(base, "ARTICLES.DBF"), fields, rows, version=0xF5,
                memo_path=os.path.join(base, "ARTICLES.FPT"), block_size=64, unreferenced_every=5)


def ini(root):
    with open(os.path.join(root, "ATRIUM.INI"), "w") as f:
        f.write("BASEDIR=BASE\r\n")


# Each builder makes ROOT/ATRIUM.INI and ROOT/BASE. It may return {"hold": (how, file)} for a
# second process that holds that file of BASE open during both runs, or {"user": AS_NOBODY}
# for runs as a user for whom BASE is read-only.
def sample(root):
    make_sample.make(root)


def nothing_to_release(root):
    make_sample.make(root)
    assert run(root).returncode == 0


def real_fixtures(root):
    base = os.path.join(root, "BASE")
    os.makedirs(base)
    for name in os.listdir(FIXTURES):
        if name != "README.md":
            shutil.copy(os.path.join(FIXTURES, name), base)
    ini(root)
    write_catalog(base, ["memotest", "dbase_f5", "vfp9_30_memo", "TEST", "cbrf_122019N1"])


def refused_table(root):
    real_fixtures(root)
    write_catalog(os.path.join(root, "BASE"), ["memotest", "dbase_02", "TEST"])


def dangling(record, where):
    """ARTICLES with one reference that leads past the end of the memo file."""
    def build(root):
        base = os.path.join(root, "BASE")
        os.makedirs(base)
        ini(root)
        articles(base)
        point_memo_past_end(os.path.join(base, "ARTICLES.DBF"), record)
        write_catalog(base, ["ARTICLES"])
    build.__name__ = "dangling_memo_in_a_%s_record" % where
    return build


def no_settings_file(root):
    """No ATRIUM.INI: the run stops before it touches anything."""
    make_sample.make(root)
    os.remove(os.path.join(root, "ATRIUM.INI"))


def folder_without_catalog(root):
    make_sample.make(root)
    os.remove(os.path.join(root, "BASE", "QUERN.DBF"))


def catalog_walk(root):
    """Deleted catalog records that name real tables, a table listed twice, a missing one, no indexes."""
    base = os.path.join(root, "BASE")
    os.makedirs(base)
    ini(root)
    articles(base)
    write_table(os.path.join(base, "NOTES.DBF"), [Field("NOTE", "C", 20)],
                [(i % 2 == 0, ["Заметка %d" % i]) for i in range(9)], version=0x03)
    write_table(os.path.join(base, "OTHER.DBF"), [Field("NOTE", "C", 20)], [(True, ["Другое"])], version=0x03)
    write_catalog(base, ["NOTES", "ARTICLES", "OTHER", " ARTICLES ", "GONE", "NOTES"], deleted=(0, 2))


def table_in_use(how):
    def build(root):
        make_sample.make(root)
        return {"hold": (how, "ARTICLES.DBF")}
    build.__name__ = "table_held_with_" + how
    return build


def index_in_use(root):
    make_sample.make(root)
    return {"hold": ("open", "ARTICLES.CDX")}


def foreign_shared_working_name(root):
    """A user's file at the compactions' shared working name: never taken over, so no memo file is compacted."""
    make_sample.make(root)
    with open(os.path.join(root, "BASE", "$$$$$$$$.FPT"), "wb") as f:
        f.write(b"a user's own file")


def shared_working_file_in_use(root):
    make_sample.make(root)
    open(os.path.join(root, "BASE", "$$$$$$$$.FPT"), "wb").close()
    return {"hold": ("flock", "$$$$$$$$.FPT")}


def fifos_at_the_working_names(root):
    make_sample.make(root)
    os.mkfifo(os.path.join(root, "BASE", "$$$$$$$$.FPT"))
    os.mkfifo(os.path.join(root, "BASE", "NOTES.DBF.qrn-new"))


def read_only_folder(prepare):
    """BASE readable by all, its files writable by all, but no new name can be made in it."""
    def build(root):
        prepare(root)
        for folder, _, names in os.walk(root):
            os.chmod(folder, 0o755)
            for name in names:
                os.chmod(os.path.join(folder, name), 0o666)
        os.chmod(os.path.join(root, "BASE"), 0o555)
        return {"user": AS_NOBODY}
    build.__name__ = "read_only_folder_" + prepare.__name__
    return build


def catalog_to_pack(root):
    make_sample.make(root)


def table_to_pack(root):
    make_sample.make(root)
    write_catalog(os.path.join(root, "BASE"), ["ARTICLES", "NOTES"])


def all_packed_but_an_index(root):
    nothing_to_release(root)
    with open(os.path.join(root, "BASE", "NEW.CDX"), "wb") as f:
        f.write(b"\0" * 2048)


CASES = [sample, nothing_to_release, real_fixtures, refused_table, dangling(3, "live"), dangling(1, "deleted"),
         no_settings_file, folder_without_catalog, catalog_walk, table_in_use("flock"), table_in_use("lockf"),
         table_in_use("open"), index_in_use, foreign_shared_working_name, shared_working_file_in_use,
         fifos_at_the_working_names, read_only_folder(catalog_to_pack), read_only_folder(table_to_pack),
         read_only_folder(all_packed_but_an_index)]
CAN_RUN_AS_NOBODY = os.geteuid() == 0 and shutil.which(AS_NOBODY[0]) is not None


class Holder:
    """A second process that keeps a file open (and locked) until it is closed."""

    def __init__(self, how, path):
        self.proc = subprocess.Popen([sys.executable, "-c", HOLDER, how, path], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE)
        assert self.proc.stdout.readline() == b"ready\n"

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)
        self.proc.stdout.close()


class DryRunTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quern-dry-")
        os.chmod(self.root, 0o755)  # the runs as another user go in

    def tearDown(self):
        for folder, _, _ in os.walk(self.root):
            os.chmod(folder, 0o755)
        shutil.rmtree(self.root, ignore_errors=True)

    def test_dry_run_changes_nothing_and_reports_what_the_real_run_then_does(self):
        for build in CASES:
            with self.subTest(build.__name__):
                root = os.path.join(self.root, build.__name__)
                os.makedirs(root)
                how = build(root) or {}
                user = how.get("user", ())
                if user and not CAN_RUN_AS_NOBODY:
                    self.skipTest("needs root and setpriv to run as another user")
                holder = Holder(how["hold"][0], os.path.join(root, "BASE", how["hold"][1])) if "hold" in how else None
                try:
                    before = snapshot(root)
                    dry = run(root, "--dry-run", user=user)
                    self.assertEqual(snapshot(root), before, "the dry run changed the folder")
                    real = run(root, user=user)
                finally:
                    if holder:
                        holder.close()
                self.assertEqual(dry.stdout.decode(), real.stdout.decode())
                self.assertEqual(dry.stderr.decode(), real.stderr.decode())
                self.assertEqual(dry.returncode, real.returncode)
                # The case did what it was made for: a whole report, or a run that says why it stopped.
                if real.returncode == 0:
                    self.assertIn("Total:", real.stdout.decode())
                else:
                    self.assertTrue(real.stderr.strip())

    def test_dry_run_with_another_argument_is_refused_and_runs_nothing(self):
        make_sample.make(self.root)
        before = snapshot(self.root)
        for args in (["--dry-run", "--dry-run"], ["--dry-run", "x"], ["--dryrun"], ["-n"]):
            with self.subTest(" ".join(args)):
                result = run(self.root, *args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(snapshot(self.root), before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
