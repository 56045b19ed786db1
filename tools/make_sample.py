#!/usr/bin/env python3
"""Makes a small sample database folder: ATRIUM.INI, and in BASE/ a catalog and
three tables with Russian text, memos, deleted records and index files.

    make_sample.py FOLDER
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dbfgen import Field, write_table  # noqa: E402

TITLES = ["Новости недели", "Обзор рынка", "Интервью с автором", "Письма читателей", "Итоги года"]


def make(folder):
    base = os.path.join(folder, "BASE")
    os.makedirs(base, exist_ok=True)
    with open(os.path.join(folder, "ATRIUM.INI"), "wb") as ini:
        ini.write("// Настройки упаковки\r\nBASEDIR = BASE   && папка базы данных\r\n".encode("cp866"))

    catalog = [Field("FILENAME", "C", 12), Field("COMMENT", "C", 30)]
    write_table(os.path.join(base, "QUERN.DBF"), catalog, [
        (False, ["ARTICLES", "Статьи"]),
        (False, ["  authors  ", "Авторы"]),
        (True, ["OLDSTUFF", "Удалённая запись каталога"]),
        (False, ["NOTES", "Заметки без мемо"]),
        (False, ["MISSING", "Таблицы нет на диске"]),
    ], version=0x03)

    articles = [Field("ID", "N", 6), Field("TITLE", "C", 40), Field("BODY", "M", 10),
                Field("ISSUED", "D", 8), Field("ACTIVE", "L", 1)]
    rows = []
    for i in range(1, 301):
        body = ("Статья %d. " % i) + "Текст статьи о базе данных. " * (1 + i % 40)
        rows.append((i % 3 == 0, [i, "%s №%d" % (TITLES[i % 5], i), body, "2026%02d%02d" % (1 + i % 12, 1 + i % 28), i % 2 == 0]))
    write_table(os.path.join(base, "ARTICLES.DBF"), articles, rows, version=0xF5,
                memo_path=os.path.join(base, "ARTICLES.FPT"), block_size=64, unreferenced_every=7)

    authors = [Field("NAME", "C", 30), Field("BIO", "M", 4), Field("PHOTO", "G", 4)]
    people = ["Иванов И.И.", "Петрова А.С.", "Сидоров П.П.", "Кузнецова Е.В."]
    rows = [(i == 2, [p, "Биография: " + p + ". " * (50 * (i + 1)), bytes(range(256)) * (i + 1)])
            for i, p in enumerate(people)]
    write_table(os.path.join(base, "authors.dbf"), authors, rows, version=0x30,
                memo_path=os.path.join(base, "authors.FPT"), block_size=512, unreferenced_every=2)

    notes = [Field("NOTE", "C", 60)]
    write_table(os.path.join(base, "NOTES.DBF"), notes,
                [(i % 4 == 1, ["Заметка %d" % i]) for i in range(40)], version=0x03)

    for name, size in (("ARTICLES.CDX", 8192), ("authors.cdx", 2048), ("QUERN.CDX", 1024)):
        with open(os.path.join(base, name), "wb") as f:
            f.write(b"\0" * size)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_sample.py FOLDER")
    make(sys.argv[1])
