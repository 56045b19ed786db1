#!/usr/bin/env bash
# missing_rowmsg in a real terminal, as a person meets it: the alert box names
# the missing ROWMSG; "Завершить" (or Ctrl-C) ends the program, and the
# terminal is as before: its main screen back, icanon and echo on, the cursor shown.
#   missing_rowmsg_tmux.sh PROGRAM      (exit 77: tmux is not installed)
set -u
program=$1
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }
dir=$(mktemp -d)
# Each run has a server of its own: a server killed and another started at once
# on the same socket can meet the old one still exiting.
runs=0
socket=quern-examples-$$-0
cleanup() {
  for i in $(seq 0 "$runs"); do tmux -L "quern-examples-$$-$i" kill-server 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT
echo "set -g status off" >"$dir/tmux.conf"
t() { tmux -u -f "$dir/tmux.conf" -L "$socket" "$@"; }
fail() { echo "FAIL: $1"; t capture-pane -p -t t 2>&1; exit 1; }
waitfor() {
  for _ in $(seq 400); do  # up to 20 s on a loaded machine
    t capture-pane -p -t t 2>/dev/null | grep -qE -- "$1" && return 0
    sleep 0.05
  done
  fail "the screen never showed $1"
}

# One run: KEYS... are typed once the alert box shows; then the exit code and
# the terminal's state are checked.
run() {
  local code=$1
  shift
  cat >"$dir/run.sh" <<EOS
export TERM=tmux-256color LANG=C.UTF-8
trap true INT
"$program"
echo EXIT=\$?
echo MODE=\$(stty -a | tr ' ;' '\n\n' | grep -x -E -e '-?icanon' -e '-?echo' | tr '\n' ' ')
sleep 60
EOS
  t kill-server 2>/dev/null
  runs=$((runs + 1))
  socket=quern-examples-$$-$runs
  t new-session -d -s t -x 80 -y 25 "sh $dir/run.sh"
  waitfor "Сейчас будет сообщение"
  t send-keys -t t Enter
  waitfor "Ошибка BASE/1003  Переменная не существует: ROWMSG"
  waitfor "Завершить"
  [ "$(t display -p -t t '#{alternate_on}')" = 1 ] || fail "the program does not draw on the alternate screen"
  t send-keys -t t "$@"
  # MODE= comes after EXIT=, so both are on the screen once it shows.
  waitfor "MODE="
  t capture-pane -p -t t | grep -q "EXIT=$code" || fail "exit code other than $code"
  t capture-pane -p -t t | grep -q "MODE=icanon echo" || fail "the terminal modes are not given back"
  [ "$(t display -p -t t '#{alternate_on}')" = 0 ] || fail "the main screen is not back"
  [ "$(t display -p -t t '#{cursor_flag}')" = 1 ] || fail "the cursor is not shown"
  echo "ok   $* in the alert: exit code $code, terminal given back"
}

run 1 Enter   # "Завершить"
# The message on the error output, and after it the call chain: the routine that met it.
t capture-pane -p -t t | grep -A1 "Переменная не существует: ROWMSG" | grep -q "^Вызов из MSGLINE(" ||
  fail "the message and its call chain are not on the error output"
run 130 C-c
