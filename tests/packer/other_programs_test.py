#!/usr/bin/env python3
"""quern-pack beside other programs' saves, views and access rules.

    QUERN_PACK=path/to/quern-pack other_programs_test.py [TestName]

A program that saves by writing a temporary file and renaming it onto the
table keeps its save, whenever during the run it lands; a FUSE view of the
folder gets no lease it cannot trust; ACLs and extended attributes survive a
pack. Real second processes and real file systems throughout.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import dbfread

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from dbfgen import Field, write_table  # noqa: E402
from rewrite_seen import start_until_rewrite  # noqa: E402

PACK = os.environ.get("QUERN_PACK", "quern-pack")
FIELDS = [Field("ID", "N", 8), Field("TITLE", "C", 30), Field("BODY", "M", 10)]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def make_database(folder, records):
    base = os.path.join(folder, "BASE")
    os.makedirs(base, exist_ok=True)
    with open(os.path.join(folder, "ATRIUM.INI"), "w") as f:
        f.write("BASEDIR = BASE\n")
    write_table(os.path.join(base, "QUERN.DBF"), [Field("FILENAME", "C", 12)], [(False, ["ART"])], version=0x03)
    rows = ((i % 3 == 0, [i, "title %d" % i, "body of %d " % i * (1 + i % 5)]) for i in range(records))
    write_table(os.path.join(base, "ART.DBF"), FIELDS, rows, memo_path=os.path.join(base, "ART.FPT"))
    return base


def seen(path):
    return [dict(r) for r in dbfread.DBF(path, encoding="cp866")]


class AtomicSave(unittest.TestCase):
    """Another program saves by a temporary file renamed onto the table's name
    while the run rewrites it: its save is what the name holds afterwards."""

    RECORDS = 300000

    def save_during_the_run(self, name):
        with tempfile.TemporaryDirectory() as folder:
            base = make_database(folder, self.RECORDS)
            target = os.path.join(base, name)
            # The other program's save: the file as it was, with a byte of its own changed.
            saved = bytearray(read(target))
            saved[-2] ^= 0x01
            # Written beforehand, so that the save itself is the one rename.
            temp = os.path.join(folder, ".save-" + name)
            with open(temp, "wb") as f:
                f.write(saved)
            pack = start_until_rewrite(PACK, folder, base)
            os.rename(temp, target)
            err = pack.communicate(timeout=120)[1].decode()
            self.assertEqual(read(target), bytes(saved), err)
            if "saved this file" in err:
                self.assertEqual(pack.returncode, 4, err)
                self.assertIn(name, err)
            else:  # the save came after the switch: it stands over the packed table
                self.assertEqual(pack.returncode, 0, err)
            self.assertEqual(sorted(os.listdir(base)), ["ART.DBF", "ART.FPT", "QUERN.DBF"])
            return err

    def test_a_save_onto_the_table_is_kept(self):
        err = self.save_during_the_run("ART.DBF")
        self.assertIn("saved this file", err)

    def test_a_save_onto_the_memo_file_is_kept(self):
        err = self.save_during_the_run("ART.FPT")
        self.assertIn("saved this file", err)


def mounted(source, view):
    return subprocess.run(["bindfs", source, view], capture_output=True).returncode == 0


@unittest.skipUnless(os.geteuid() == 0 and shutil.which("bindfs") and os.path.exists("/dev/fuse"),
                     "needs root, bindfs and /dev/fuse")
class FuseView(unittest.TestCase):
    """BASEDIR on a bindfs view of the real folder: the kernel sees only the
    FUSE daemon open the files, so no lease is trusted there."""

    def test_a_fuse_view_gets_no_lease_and_says_so(self):
        with tempfile.TemporaryDirectory() as folder:
            real = make_database(os.path.join(folder, "real"), 2000)
            os.makedirs(os.path.join(folder, "BASE"))
            view = os.path.join(folder, "BASE")
            if not mounted(real, view):
                self.skipTest("bindfs cannot mount here")
            try:
                shutil.copy(os.path.join(folder, "real", "ATRIUM.INI"), folder)
                run = subprocess.run([PACK], cwd=folder, capture_output=True, timeout=120)
                err = run.stderr.decode()
                self.assertEqual(run.returncode, 0, err)
                lines = err.splitlines()
                for table in ("QUERN.DBF", "ART.DBF"):
                    said = [l for l in lines if table in l and "no lease can be had" in l]
                    self.assertEqual(len(said), 1, err)
                    self.assertIn("FUSE", said[0])
                self.assertEqual(len(lines), 2, err)
                self.assertEqual([r["ID"] for r in seen(os.path.join(real, "ART.DBF"))],
                                 [i for i in range(2000) if i % 3 != 0])
            finally:
                subprocess.run(["fusermount", "-u", view], capture_output=True)
                subprocess.run(["umount", view], capture_output=True)


@unittest.skipUnless(shutil.which("setfacl") and shutil.which("getfacl") and shutil.which("setfattr"),
                     "needs acl and attr")
class AccessRules(unittest.TestCase):
    def test_acls_and_extended_attributes_survive_a_pack(self):
        with tempfile.TemporaryDirectory() as folder:
            base = make_database(folder, 3000)
            files = [os.path.join(base, n) for n in ("ART.DBF", "ART.FPT")]
            try:
                for f in files:
                    subprocess.run(["setfacl", "-m", "u:nobody:rw-,g::r--", f], check=True)
                    subprocess.run(["setfattr", "-n", "user.origin", "-v", "the archive of 1999", f], check=True)
            except subprocess.CalledProcessError:
                self.skipTest("the file system takes no ACLs or user attributes")
            # A folder's default ACL must not reach a file that had none.
            subprocess.run(["setfacl", "-d", "-m", "u:daemon:rwx", base], check=True)
            before = {f: (subprocess.run(["getfacl", "-c", f], capture_output=True).stdout, os.stat(f).st_mode)
                      for f in files + [os.path.join(base, "QUERN.DBF")]}
            run = subprocess.run([PACK], cwd=folder, capture_output=True, timeout=120)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual([r["ID"] for r in seen(files[0])][:3], [1, 2, 4], "packed")
            for f, (acl, mode) in before.items():
                self.assertEqual(subprocess.run(["getfacl", "-c", f], capture_output=True).stdout, acl, f)
                self.assertEqual(os.stat(f).st_mode, mode, f)
            for f in files:
                self.assertEqual(os.getxattr(f, "user.origin"), b"the archive of 1999", f)


KILL_AT = os.environ.get("QUERN_KILL_AT_LIBRARY", "")


@unittest.skipUnless(os.geteuid() == 0 and shutil.which("mkfs.ext4") and os.path.exists(KILL_AT),
                     "needs root, mkfs.ext4 and the kill library")
class OneSecondTimes(unittest.TestCase):
    """ext4 with 128-byte inodes keeps modification times in whole seconds: a
    kill at the switch, then another program's edit of the old table in the
    same second, keeps its size, inode and time. The edit must survive."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quern-1s-")
        image = os.path.join(self.dir, "fs.img")
        self.mnt = os.path.join(self.dir, "mnt")
        os.mkdir(self.mnt)
        with open(image, "wb") as f:
            f.truncate(32 << 20)
        made = subprocess.run(["mkfs.ext4", "-q", "-F", "-I", "128", image], capture_output=True)
        if made.returncode != 0 or subprocess.run(["mount", "-o", "loop", image, self.mnt],
                                                  capture_output=True).returncode != 0:
            shutil.rmtree(self.dir)
            self.skipTest("cannot make and mount a loop file system here")

    def tearDown(self):
        subprocess.run(["umount", self.mnt], capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_pack(self, folder, kill_at=None):
        env = dict(os.environ)
        if kill_at is not None:
            env.update(LD_PRELOAD=KILL_AT, QUERN_KILL_AT=str(kill_at))
        return subprocess.run([PACK], cwd=folder, env=env, capture_output=True, timeout=60)

    def killed_at_the_switch(self):
        """A folder left by a kill with the switch recorded and the old table still in place."""
        for kill_at in range(1, 400):
            folder = os.path.join(self.mnt, "run%d" % kill_at)
            base = make_database(folder, 40)
            table = os.path.join(base, "ART.DBF")
            before = read(table)
            self.run_pack(folder, kill_at)
            names = os.listdir(base)
            whole = "ART.DBF.qrn-intent" in names and read(os.path.join(base, "ART.DBF.qrn-intent")).startswith(b"QRNINT")
            if whole and "ART.DBF.qrn-new" in names and read(table) == before:
                return folder, base
            shutil.rmtree(folder)
        self.fail("no kill left the switch recorded")

    def test_an_edit_in_the_same_second_after_a_kill_is_kept(self):
        import dbf
        for attempt in range(5):
            folder, base = self.killed_at_the_switch()
            table = os.path.join(base, "ART.DBF")
            second = int(os.stat(table).st_mtime)
            edited = dbf.Table(table)
            edited.open(dbf.READ_WRITE)
            with edited[1] as record:  # the first live one
                record.title = "edited by another program"
            edited.close()
            if int(os.stat(table).st_mtime) != second or os.stat(table).st_mtime != int(os.stat(table).st_mtime):
                continue  # the second went by: try again within one
            after_edit = read(table)
            run = self.run_pack(folder)
            err = run.stderr.decode()
            self.assertEqual(run.returncode, 1, err)
            self.assertEqual(read(table), after_edit, "the edited table stays as it is")
            self.assertIn("ART.DBF.unused-new-table", os.listdir(base))
            titles = [r["TITLE"] for r in dbfread.DBF(table, encoding="cp866")]
            self.assertEqual(titles[0], "edited by another program")
            return
        self.skipTest("no edit fell within the second of the kill")


if __name__ == "__main__":
    unittest.main()
