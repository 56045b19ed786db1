"""quern-browse run as a program: its CSV read back by Python's csv module
against dbfread's reading of the same tables, and the start rules."""
import csv
import datetime
import decimal
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from dbfread import DBF, FieldParser

BROWSE = os.environ["QUERN_BROWSE"]
FIXTURES = os.environ["QUERN_FIXTURES"]

# The code page marks of the fixtures, as Python names them.
ENCODINGS = {0x00: "cp866", 0x26: "cp866", 0x65: "cp866", 0x01: "cp437", 0x02: "cp850", 0x03: "cp1252",
             0xC9: "cp1251"}


class Raw(FieldParser):
    def parseW(self, field, data):
        return self.parseP(field, data)

    def parseQ(self, field, data):
        return bytes(data)

    def parseV(self, field, data):
        return bytes(data)


def expected(value):
    """A dbfread value in the form the export writes."""
    if value is None:
        return ""
    if isinstance(value, bool):
        return "T" if value else "F"
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%d %H:%M:%S")
    if isinstance(value, datetime.date):
        return value.isoformat()
    if isinstance(value, (bytes, bytearray)):
        return bytes(value)
    return value


def same(ours, theirs, encoding):
    if isinstance(theirs, (int, float, decimal.Decimal)) and not isinstance(theirs, bool):
        return ours != "" and abs(float(ours) - float(theirs)) <= 1e-9 * max(1.0, abs(float(theirs)))
    if isinstance(theirs, bytes):
        # Binary fields go out as text of the table's code page.
        return ours == theirs.decode(encoding, "replace")
    return ours == theirs


def csv_of(path, *options):
    run = subprocess.run([BROWSE, "--csv", path, *options], capture_output=True)
    return run.returncode, run.stdout, run.stderr.decode()


class CsvAgainstDbfread(unittest.TestCase):
    TABLES = [("memotest.dbf", 0x00), ("dbase_f5.dbf", 0x00), ("vfp9_30_memo.dbf", 0x03), ("TEST.DBF", 0x03),
              ("cbrf_122019N1.dbf", 0x00)]

    def check(self, name, mark, deleted):
        path = os.path.join(FIXTURES, name)
        code, out, err = csv_of(path, *(["--deleted"] if deleted else []))
        self.assertEqual(code, 0, err)
        text = out.decode("utf-8")
        self.assertTrue(text.endswith("\r\n"))
        rows = list(csv.reader(io.StringIO(text, newline="")))
        table = DBF(path, encoding=ENCODINGS[mark], parserclass=Raw, char_decode_errors="replace")
        records = list(table) + (list(table.deleted) if deleted else [])
        names = [f.name for f in table.fields if f.type != "0"]
        types = {f.name: f.type for f in table.fields}
        self.assertEqual(rows[0], names)
        self.assertEqual(len(rows) - 1, len(records))
        if deleted:
            # The export keeps the file's order; dbfread gives the live ones first.
            records = [r for _, r in sorted(zip(self.order(table), records))]
        for number, (row, record) in enumerate(zip(rows[1:], records), 1):
            for field, ours in zip(names, row):
                theirs = expected(record[field])
                if isinstance(theirs, str) and types[field] == "C":
                    theirs = theirs.rstrip(" \0")
                self.assertTrue(same(ours, theirs, ENCODINGS[mark]), f"{name} record {number} {field}: {ours!r} != {theirs!r}")

    @staticmethod
    def order(table):
        """Record numbers of the live records, then of the deleted ones."""
        with open(table.filename, "rb") as f:
            data = f.read()
        count = int.from_bytes(data[4:8], "little")
        start = int.from_bytes(data[8:10], "little")
        length = int.from_bytes(data[10:12], "little")
        flags = [data[start + i * length] for i in range(count)]
        return [i for i in range(count) if flags[i] != 0x2A] + [i for i in range(count) if flags[i] == 0x2A]

    def test_live_records(self):
        for name, mark in self.TABLES:
            with self.subTest(name):
                self.check(name, mark, False)

    def test_with_deleted_records(self):
        for name, mark in self.TABLES:
            with self.subTest(name):
                self.check(name, mark, True)

    def test_refused_table_says_why(self):
        code, out, err = csv_of(os.path.join(FIXTURES, "dbase_02.dbf"))
        self.assertEqual(code, 1)
        self.assertEqual(out, b"")
        self.assertIn("Неизвестный формат таблицы", err)

    def test_lost_output(self):
        with open("/dev/full", "wb") as full:
            run = subprocess.run([BROWSE, "--csv", os.path.join(FIXTURES, "dbase_f5.dbf")], stdout=full,
                                 stderr=subprocess.PIPE)
        self.assertEqual(run.returncode, 3)
        self.assertIn(b"could not be written", run.stderr)


class ScreensAgainstDbfread(unittest.TestCase):
    """The record window and the memo viewer show what dbfread reads: every
    field of the record, as the system shows it, and each memo whole."""
    TABLES = [("memotest.dbf", 0x00, None), ("vfp9_30_memo.dbf", 0x03, None), ("dbase_f5.dbf", 0x00, [1, 5, 500, 975])]
    WIDTH = 48  # the record window's columns for a value

    def screen(self, path, keys):
        run = subprocess.run([BROWSE, "--headless", "--screen", "--keys", "Enter,F3,%s" % keys, path],
                             capture_output=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout.decode().split("\n")

    def shown(self, value, kind, encoding):
        """dbfread's value as the record window writes it."""
        if kind == "M":
            return "мемо %d" % len(value.encode(encoding)) if value else ""
        if value is None:
            return ".  ." if kind == "D" else ""
        if isinstance(value, bool):
            return "T" if value else "F"
        if isinstance(value, datetime.datetime):
            return value.strftime("%d.%m.%Y %H:%M:%S")
        if isinstance(value, datetime.date):
            return value.strftime("%d.%m.%Y")
        return str(value).rstrip(" \0")

    def test_every_field_and_memo_of_the_records(self):
        for name, mark, numbers in self.TABLES:
            path = os.path.join(FIXTURES, name)
            table = DBF(path, encoding=ENCODINGS[mark], parserclass=Raw, char_decode_errors="replace")
            order = CsvAgainstDbfread.order(table)
            in_file_order = [r for _, r in sorted(zip(order, list(table) + list(table.deleted)))]
            fields = [f for f in table.fields if f.type != "0"]
            for n in numbers or range(1, len(in_file_order) + 1):
                record = in_file_order[n - 1]
                rows = self.screen(path, '"%d",Enter,Enter' % n)
                lines = {row[7:18].strip(): row[26:74].rstrip() for row in rows[3:22] if row[4:5] == "│"}
                for k, f in enumerate(fields[:19]):
                    with self.subTest(table=name, record=n, field=f.name):
                        ours, theirs = lines.get(f.name), self.shown(record[f.name], f.type, ENCODINGS[mark])
                        if f.type in "NF" and theirs:
                            self.assertAlmostEqual(float(ours), float(theirs))
                        else:
                            self.assertEqual(ours.strip(), theirs[:self.WIDTH].strip())
                        if f.type == "M" and record[f.name]:
                            viewer = self.screen(path, '"%d",Enter,Enter%s,Enter' % (n, ",Down" * k))
                            self.assertIn("%s: %d байт" % (f.name, len(record[f.name].encode(ENCODINGS[mark]))), viewer[2])
                            text = " ".join(row[2:78] for row in viewer[3:22])
                            self.assertEqual(text.split(), record[f.name].split())


class StartRules(unittest.TestCase):
    def run_in(self, folder, *args):
        return subprocess.run([BROWSE, "--headless", "--screen", "--keys", "Enter", *args], cwd=folder,
                              capture_output=True, timeout=60)

    def test_without_atrium_ini_as_quern_pack_says(self):
        with tempfile.TemporaryDirectory() as d:
            run = self.run_in(d)
            self.assertEqual(run.returncode, 1)
            self.assertIn(b"ATRIUM.INI is not in the current folder", run.stderr)

    def test_atrium_ini_without_basedir(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "ATRIUM.INI"), "w") as f:
                f.write("// nothing\r\n")
            run = self.run_in(d)
            self.assertEqual(run.returncode, 1)
            self.assertIn(b"ATRIUM.INI gives no BASEDIR", run.stderr)

    def test_a_name_that_is_not_there_is_named_as_what_it_says_it_is(self):
        with tempfile.TemporaryDirectory() as d:
            for name, line in (("NOSUCH.dbf", b"quern-browse: the table %s is not there; nothing to show\n"),
                               ("NOSUCH", b"quern-browse: the folder %s is not there; nothing to show\n")):
                path = os.path.join(d, name)
                run = subprocess.run([BROWSE, "--headless", path], capture_output=True)
                self.assertEqual(run.returncode, 1, name)
                self.assertEqual(run.stderr, line % path.encode(), name)

    def test_usage(self):
        self.assertEqual(subprocess.run([BROWSE, "--nonsense"], capture_output=True).returncode, 2)
        for helps in ("--help", "-h"):
            run = subprocess.run([BROWSE, helps], capture_output=True)
            self.assertEqual(run.returncode, 0)
            self.assertTrue(run.stdout.startswith(b"usage: quern-browse"), helps)
        # A refused command line names what it refuses, escaped, before the usage.
        for args, line in ((["--nonsense"], b"quern-browse: unknown option --nonsense\n"),
                           (["-x"], b"quern-browse: unknown option -x\n"),
                           (["--\x1b[2J"], b"quern-browse: unknown option --\\x1B[2J\n"),
                           (["a", "b"], b"quern-browse: unexpected argument b\n")):
            run = subprocess.run([BROWSE] + args, capture_output=True)
            self.assertEqual(run.returncode, 2, args)
            self.assertEqual(run.stdout, b"", args)
            self.assertTrue(run.stderr.startswith(line + b"usage: quern-browse"), run.stderr)
        run = subprocess.run([BROWSE, "--version"], capture_output=True)
        self.assertTrue(run.stdout.startswith(b"quern-browse "))

    def test_folder_lists_every_table_with_the_refused_one_and_its_reason(self):
        with tempfile.TemporaryDirectory() as d:
            for n in os.listdir(FIXTURES):
                shutil.copy(os.path.join(FIXTURES, n), d)
            run = self.run_in(tempfile.gettempdir(), d)
            self.assertEqual(run.returncode, 0, run.stderr)
            screen = run.stdout.decode()
            self.assertIn("dbase_02.dbf Неизвестный формат таблицы", screen)
            self.assertIn("memotest.dbf          3        1", screen)


def contents(folder):
    files = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return files


class Pack(unittest.TestCase):
    """Pack from the catalog is the packing run of quern-pack: the same files
    byte for byte, and its report shown in a window."""

    def test_same_files_as_quern_pack_and_the_report(self):
        make = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "make_large_db.py")
        with tempfile.TemporaryDirectory() as d:
            ours, theirs = os.path.join(d, "ours"), os.path.join(d, "theirs")
            subprocess.run([sys.executable, make, ours, "300"], check=True, stdout=subprocess.DEVNULL)
            shutil.copytree(ours, theirs)
            packed = subprocess.run([os.environ["QUERN_PACK"]], cwd=theirs, capture_output=True)
            self.assertEqual(packed.returncode, 0, packed.stderr)
            run = subprocess.run([BROWSE, "--headless", "--screen", "--keys", "Enter,F8,Enter"], cwd=ours,
                                 capture_output=True, timeout=120)
            self.assertEqual(run.returncode, 0, run.stderr)
            screen = run.stdout.decode()
            self.assertIn("Отчёт об упаковке", screen)
            self.assertIn("QUERN Database Packer.", screen)
            self.assertIn("Total:", screen)
            self.assertEqual(contents(os.path.join(ours, "BASE")), contents(os.path.join(theirs, "BASE")))

    def test_answering_no_packs_nothing(self):
        make = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "make_large_db.py")
        with tempfile.TemporaryDirectory() as d:
            subprocess.run([sys.executable, make, d, "30"], check=True, stdout=subprocess.DEVNULL)
            before = contents(os.path.join(d, "BASE"))
            run = subprocess.run([BROWSE, "--headless", "--screen", "--keys", "Enter,F8,Right,Enter"], cwd=d,
                                 capture_output=True, timeout=60)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(contents(os.path.join(d, "BASE")), before)


if __name__ == "__main__":
    unittest.main()
