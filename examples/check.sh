#!/usr/bin/env bash
# Runs each example headless with scripted keys and checks what it shows and
# returns:  bash examples/check.sh DIR   (DIR holds the built examples)
set -uo pipefail
dir=$1
failed=0

# expect NAME KEYS CODE TEXT...: the program's exit code, and each TEXT found on
# its screen (the one the keys led to) or its standard or error output.
expect() {
  local name=$1 keys=$2 code=$3
  shift 3
  local out rc
  out=$("$dir/$name" --headless --keys "$keys" --screen 2>&1)
  rc=$?
  if [ "$rc" != "$code" ]; then
    echo "FAIL $name --keys $keys: exit code $rc, expected $code"; echo "$out"; failed=1; return
  fi
  for text in "$@"; do
    if ! grep -qF -- "$text" <<<"$out"; then
      echo "FAIL $name --keys $keys: no \"$text\" in"; echo "$out"; failed=1; return
    fi
  done
  echo "ok   $name --keys $keys"
}

expect window_warning Enter 0 "┌───────────────────────Склад───────────────────────╖" "│  Месяц закрыт. ║"
expect window_warning Right,Enter 1 "│  Месяц остался открытым. ║"
expect browse_viewer Down,Enter 0 "│  Расход             ║" "───rashod.txt───" "│File rashod.txt"
expect browse_viewer Esc 0
expect entry_form '"сахар",Enter,"-3",Enter' 0 "Количество          -3" "САХАР        1"
expect entry_form '"сахар",Enter,"-3",Enter,Home,"7",Enter' 0 "САХАР        73"
expect progress_scale Enter 0 "Поиск простых чисел" "Простых чисел до двух миллионов: 148933" "100.0%"
expect missing_rowmsg Enter 3 "Ошибка BASE/1003  Переменная не существует: ROWMSG" "Завершить"
# "Завершить" writes the message, then the routine that met it as the call chain.
expect missing_rowmsg Enter,Enter 1 "Ошибка BASE/1003  Переменная не существует: ROWMSG" "Вызов из MSGLINE("
exit $failed
