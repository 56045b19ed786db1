#!/usr/bin/env bash
# Remakes the pictures of the library's screens, doc/pictures/*.svg,
# with quern-demo --svg, and the text capture of the gallery's main screen in
# doc/library.md. Run it whenever a screen changes.
#
#   bash scripts/pictures.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
quern_need_packages g++ cmake make python3 libncurses-dev
build=${1:-build-pictures}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The build's own words only when it fails.
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUERN_TESTS=OFF &&
       cmake --build "$build" -j"${QUERN_JOBS:-$(nproc)}" --target quern-demo quern-browse; } >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  exit 1
fi
demo=$build/demo/quern-demo
browse=$(realpath "$build/browse/quern-browse")
out=doc/pictures
mkdir -p "$out"

# picture NAME KEYS EXPR [OPTION]: the screen that EXPR (or the option) and the
# keys lead to, as the program waits for one more key (or as it ends). A
# run that fails or meets an error box is no picture: it is left out, and said.
picture() {
  local name=$1 keys=$2 code=0
  made=no
  local what=("$3")
  [[ -n ${4:-} ]] && what=("$4")
  "$demo" --headless --keys "$keys" --svg "$work/$name.svg" "${what[@]}" >/dev/null 2>"$work/$name.err" || code=$?
  # 0: the run ended; 3: it kept waiting after the picture was taken.
  if [[ $code -ne 0 && $code -ne 3 ]]; then
    echo "left out $name: $(head -n 1 "$work/$name.err")" >&2
    return 0
  fi
  # The default error handling's alert box offers "Завершить": an error, not the screen.
  if grep -q 'Завершить' "$work/$name.svg"; then
    echo "left out $name: the run met an error: $(grep -o 'Ошибка[^<]*' "$work/$name.svg" | head -n 1)" >&2
    return 0
  fi
  mv "$work/$name.svg" "$out/$name.svg"
  made=yes
  echo "made $out/$name.svg"
}

# browse_picture NAME KEYS [FOLDER]: quern-browse over the real tables of the
# tests (or, with FOLDER, the database of the ATRIUM.INI there), the screen the
# keys lead to.
browse_picture() {
  local name=$1 keys=$2 at=$work where=(tables)
  [[ -n ${3:-} ]] && at=$3 where=()
  # From beside the folder, so the message line names it as "tables/".
  if (cd "$at" && "$browse" --headless --keys "$keys" --svg "$work/$name.svg" "${where[@]}") >/dev/null 2>"$work/$name.err"; then
    mv "$work/$name.svg" "$out/$name.svg"
    echo "made $out/$name.svg"
  else
    echo "left out $name: $(head -n 1 "$work/$name.err")" >&2
  fi
}
mkdir -p "$work/tables"
cp tests/data/real/*.dbf tests/data/real/*.DBF tests/data/real/*.fpt tests/data/real/*.FPT "$work/tables/"
browse_picture browse-title ""
browse_picture browse-catalog "Enter,Down,Down,Down"
browse_picture browse-table "Enter,Down,Down,Down,Enter,Down,Down,Down,Down"
browse_picture browse-record "Enter,Down,Down,Down,Down,Enter,Enter"
browse_picture browse-memo "Enter,Down,Down,Down,Enter,F3,\"767\",Enter,F9"
browse_picture browse-find "Enter,Down,Down,Down,Enter,F4,\"NOM\",Enter,\"josepa\""
browse_picture browse-bytes "Enter,Down,Down,Down,Down,Enter,Down,Down,F2"
browse_picture browse-help "Enter,Down,Down,Down,Enter,F1"
browse_picture browse-export "Enter,Down,Down,Down,Enter,F6"
# A small database of ATRIUM.INI to pack: the warning, then the report.
python3 bench/make_large_db.py "$work/atrium" 30 >/dev/null
browse_picture browse-pack "Enter,F8" "$work/atrium"
browse_picture browse-report "Enter,F8,Enter" "$work/atrium"

# A CP866 text for the viewer.
python3 - "$work/ARTICLES.TXT" <<'EOF'
import sys
lines = ["Перечень статей склада", "", "Код\tНаименование\t\tЦена"]
goods = ["Болт М8", "Гайка М8", "Шайба 8", "Винт М6", "Шуруп 4x40", "Дюбель 6", "Анкер М10", "Заклёпка 4"]
for i in range(1, 41):
    lines.append("%04d\t%-12s\t\t%8.2f" % (i, goods[i % len(goods)], 1.5 + i * 0.75))
with open(sys.argv[1], "w", encoding="cp866", newline="\r\n") as f:
    f.write("\n".join(lines) + "\n")
EOF

BACK='SUBTITLE("Галерея библиотеки Quern", "quern-demo --svg"); '
# The title screen with the gallery's own texts.
version=$("$demo" --version | cut -d' ' -f2)
TITLE_ARGS='{"       Q  U  E  R  N", "Библиотека текстового экрана", " окна, меню, просмотр,", "   формы ввода, шкалы", "", "  Нажмите любую клавишу"}, "Quern", "Версия '$version'", "декабрь 2026", "Команда Quern", "Москва", "Поставщик:", "Quern, свободная программа на C++20"'

picture title "" "TITUL($TITLE_ARGS); INKEY(0)"
picture window "" "${BACK}SETCOLOR(\"W+/B,GR+/B\"); WINDOW(6, 8, 14, 42, \"Обычное окно\"); SAYAT(8, 10, \"Рамка, заголовок и тень\"); SAYAT(10, 10, \"WINDOW(6, 8, 14, 42, title)\"); SETCOLOR(\"N/W,W+/R\"); WINDOW(10, 38, 17, 70, \"Другой стиль\", \"AL\"); SAYAT(12, 40, \"Окно второго вида\"); INKEY(0)"
picture warning "" "${BACK}WARNING(\"Удалить таблицу ARTICLES.DBF?;;Отменить это будет нельзя.\", {\"Да\", \"Нет\", \"Подумать\"}, \"W+/R,N/W\")"
picture browse "Down,Down" "${BACK}M := {\"\\1 квартал\", \" Январь\", \" Февраль\", \" Март\", \"\\-\", \"\\2 квартал\", \" Апрель\", \" Май\", \" Июнь\", \"\\-\", \"\\3 квартал\", \" Июль\", \" Август\", \" Сентябрь\"}; READMENU(6, 30, 15, 49, M, 2, \"Месяц\", , \"W+/BG,W+/B,,,N/BG\", \"GR+/BG\")"
picture multi "Space,Down,Down,Space,Down,Space" "${BACK}MULTIMENU(7, 30, 14, 49, {\"  Алматы\", \"  Астана\", \"  Москва\", \"  Новосибирск\", \"  Омск\", \"  Самара\", \"  Томск\", \"  Уфа\"}, 1, \"Города\", , , , \"W+/BG,W+/B,,,N/BG\", \"GR+/BG\")"
picture scale "" "${BACK}DRAWSCALE(10, 16, \"Упаковка базы\", \"W+/B,GR+/B\"); SCALE(3, 2); INKEY(0)"
picture viewer "PgDn" "${BACK}TEXTVIEW(\"$work/ARTICLES.TXT\", , 3, 4, 20, 75, \"ARTICLES.TXT\")"
picture entry "" "${BACK}FIO := \"Иванов Иван\"; SALARY := 45000; STAFF := .T.; SETCOLOR(\"W+/B,N/BG\"); WINDOW(6, 12, 13, 66, \"Карточка сотрудника\"); SAYAT(8, 14, \"Фамилия, имя:\"); SAYAT(9, 14, \"Оклад:\"); SAYAT(10, 14, \"В штате:\"); F := {{\"FIO\", \"C\", NIL, NIL, 8, 30, NIL, \"@S25\", NIL}, {\"SALARY\", \"N\", NIL, NIL, 9, 30, NIL, \"9999999.99\", NIL}, {\"STAFF\", \"L\", NIL, NIL, 10, 30, NIL, \"Y\", NIL}}; SAYARRAY(F, \"W+/B,N/BG\"); GETARRAY(F, \"W+/B,N/BG\")"

# The gallery's main screen, and its text for doc/library.md.
picture gallery "Enter" "" --gallery
if [[ $made == yes ]]; then
  python3 - "$out/gallery.svg" doc/library.md <<'EOF'
import html, re, sys
rows = [[" "] * 80 for _ in range(25)]
for line in open(sys.argv[1], encoding="utf-8"):
    m = re.match(r'<text x="([^"]*)" y="(\d+)"[^>]*>(.*)</text>', line)
    if m:
        for x, ch in zip(m[1].split(), html.unescape(m[3])):
            rows[(int(m[2]) - 15) // 20][int(x) // 10] = ch
    m = re.match(r'<use xlink:href="#u([0-9A-F]+)" x="(\d+)" y="(\d+)"', line)
    if m:
        rows[int(m[3]) // 20][int(m[2]) // 10] = chr(int(m[1], 16))
capture = "\n".join("".join(r).rstrip() for r in rows).rstrip("\n")
page = open(sys.argv[2], encoding="utf-8").read()
block = re.compile(r"(<!-- gallery screen: made by scripts/pictures.sh -->\n```\n).*?(```\n<!-- end of gallery screen -->)", re.S)
if block.search(page):
    page = block.sub(lambda m: m[1] + capture + "\n" + m[2], page, count=1)
    open(sys.argv[2], "w", encoding="utf-8").write(page)
    print("updated the gallery's screen in doc/library.md")
EOF
fi
