"""quern-browse in a real terminal, as a person uses it: tmux runs it,
send-keys types, capture-pane reads the screen. On a generated database of
500,000 records with memos: start, walk the catalog, open the table, go to
record 500,000 and open its memo, find, export, leave with the terminal
given back. Every step waits for the screen the step before leads to."""
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BROWSE = os.environ["QUERN_BROWSE"]
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
RECORDS = 500000


class InTmux(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if shutil.which("tmux") is None:
            raise unittest.SkipTest("tmux is not installed")
        cls.dir = tempfile.mkdtemp()
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make_large_db.py"), cls.dir, str(RECORDS)],
                       check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(cls.dir, "tmux.conf"), "w") as f:
            f.write("set -g status off\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-u", "-f", os.path.join(self.dir, "tmux.conf"), "-L", self.socket, *args],
                              capture_output=True, text=True)

    def setUp(self):
        self.socket = "quern-browse-test-%d-%s" % (os.getpid(), self._testMethodName[5:20])

    def tearDown(self):
        self.tmux("kill-server")

    def start(self):
        script = os.path.join(self.dir, "run.sh")
        with open(script, "w") as f:
            f.write("export TERM=tmux-256color LANG=C.UTF-8\ncd %s\n%s\necho EXIT=$?\nsleep 60\n" % (self.dir, BROWSE))
        self.assertEqual(self.tmux("new-session", "-d", "-s", "t", "-x", "80", "-y", "25", "sh " + script).returncode, 0)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "t").stdout

    def wait_for(self, text, seconds=20):
        end = time.time() + seconds
        while time.time() < end:
            s = self.screen()
            if text in s:
                return s
            time.sleep(0.05)
        self.fail("no %r on the screen:\n%s" % (text, self.screen()))

    def press(self, *keys):
        self.tmux("send-keys", "-t", "t", *keys)

    def type(self, text):
        self.tmux("send-keys", "-t", "t", "-l", text)

    def test_to_the_memo_of_record_500000_and_back_in_under_ten_keys(self):
        self.start()
        self.wait_for("Нажмите любую клавишу")
        pressed = 0

        def key(k):
            nonlocal pressed
            pressed += 1
            self.press(k)

        key("Enter")  # the title
        s = self.wait_for("ARTICLES (2 из 2)")
        self.assertIn("QUERN.DBF", s)
        key("Enter")  # the table
        self.wait_for("ARTICLES | запись 1 из %d" % RECORDS)
        key("F3")  # to a record by number
        self.wait_for("Номер записи:")
        self.type("500000")
        key("Enter")
        self.wait_for("запись 500000 из %d" % RECORDS)
        key("F9")  # its memo
        s = self.wait_for("байт, блок")
        self.assertIn("Аннотация 499999:", s)
        key("Escape")
        self.wait_for("9Мемо")
        key("Escape")
        self.wait_for("8Упаковка")
        key("Escape")
        s = self.wait_for("EXIT=0")
        self.assertLess(pressed, 10)
        self.assertNotIn("╘", s, "the terminal is given back")

    def test_walk_the_catalog_find_and_export(self):
        self.start()
        self.wait_for("Нажмите любую клавишу")
        self.press("Enter")
        self.wait_for("ARTICLES (2 из 2)")
        self.press("Up")
        self.wait_for("QUERN.DBF (1 из 2)")
        self.press("Down")
        self.wait_for("ARTICLES (2 из 2)")
        self.press("Enter")
        self.wait_for("запись 1 из %d" % RECORDS)
        # Find: the first record whose TITLE begins with the text, after the current one.
        self.press("F4")
        self.wait_for("Начало значения:")
        self.type("TITLE")
        self.press("Enter")
        self.type("Статья номер 77")
        self.press("Enter")
        self.wait_for("запись 78 из %d" % RECORDS)
        self.press("Escape")
        self.wait_for("ARTICLES (2 из 2)")
        # Export the catalog from the catalog screen.
        self.press("Up")
        self.wait_for("QUERN.DBF (1 из 2)")
        self.press("F6")
        self.wait_for("Выгрузка в CSV")
        self.press("Enter", "Enter")
        self.wait_for("Выгружено в QUERN.csv")
        self.press("Enter")
        self.wait_for("8Упаковка")
        self.press("F10")
        s = self.wait_for("EXIT=0")
        self.assertNotIn("╘", s)
        with open(os.path.join(self.dir, "QUERN.csv"), newline="", encoding="utf-8") as f:
            self.assertEqual(list(csv.reader(f)), [["FILENAME"], ["ARTICLES"]])


if __name__ == "__main__":
    unittest.main()
