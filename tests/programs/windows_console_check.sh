#!/usr/bin/env bash
# windows_console_check.sh WINE_RUN PREFIX DOKET_EXE DOKET_EXPORT_EXE MAKE_SAMPLE_EXE
#
# doket.exe on a console, as a user sees it: wine gives a program started in
# a terminal a console of its own, and script(1) supplies the terminal. On a
# file that is not there, the echo and the diagnostic both reach the console
# as the characters typed (the diagnostic through the console API, not as
# bytes), the diagnostic starts on a line of its own after the unfinished
# " file not opened", and doket, alone on its console as when Explorer starts
# it, asks for Return before it ends; started from cmd, it does not.
# doket-export alone on its console, as when a file is dropped on it, writes
# the calendar beside the file, never over another, says where, and asks for
# Return; started with nothing, as by a double-click, it shows its help.
set -euo pipefail
wine_run=$1 prefix=$2 doket=$3 doket_export=$4 make_sample=$5

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
name="$dir/nosuch日程é.app"

# The screen's text after running COMMAND in a terminal: escape sequences and
# carriage returns dropped.
screen_of() {
  # Return is typed once a second until the command has ended: what is typed
  # before wine's console is up does not reach it.
  { for _ in $(seq 100); do sleep 1; printf '\r'; done; } 2>/dev/null |
    timeout 120 script -qefc "$1; echo \"status=\$?\"" "$dir/screen" >/dev/null ||
    true  # the typing ends on a closed pipe; the screen tells the rest
  sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$dir/screen" | tr -d '\r'
}

fail() {
  echo "windows_console_check: $1; the screen showed:" >&2
  printf '%s\n' "$screen" >&2
  exit 1
}

screen=$(screen_of "$wine_run $prefix $doket '$name'")
grep -qxF "$name" <<<"$screen" || fail "the path is not echoed as typed"
grep -A1 -xF " file not opened" <<<"$screen" | grep -q "^doket: $name: " ||
  fail "the diagnostic does not start a line of its own with the path as typed"
grep -qxF "Press Return to close this window." <<<"$screen" ||
  fail "doket, alone on its console, does not ask for Return"
grep -qxF "status=255" <<<"$screen" || fail "the status is not 255"

# cmd takes quotes of its own kind: the paths hold no spaces.
screen=$(screen_of "$wine_run $prefix cmd /c $doket $name")
grep -q "^doket: $name: " <<<"$screen" || fail "doket did not run from cmd"
if grep -qF "Press Return" <<<"$screen"; then fail "doket, started from cmd, asks for Return"; fi

"$wine_run" "$prefix" "$make_sample" "$dir/life.app"
screen=$(screen_of "$wine_run $prefix $doket_export $dir/life.app")
grep -qxF "doket-export: $dir/life.ics: the calendar is written here" <<<"$screen" ||
  fail "doket-export does not say where the calendar of a dropped file is"
grep -qxF "Press Return to close this window." <<<"$screen" ||
  fail "doket-export, alone on its console, does not ask for Return"
grep -q "^BEGIN:VCALENDAR" "$dir/life.ics" || fail "no calendar beside the dropped file"
cp "$dir/life.ics" "$dir/first.ics"
screen=$(screen_of "$wine_run $prefix $doket_export $dir/life.app")
grep -qxF "doket-export: $dir/life (2).ics: the calendar is written here" <<<"$screen" ||
  fail "a second drop does not take the next free name"
cmp -s "$dir/life.ics" "$dir/first.ics" || fail "a second drop wrote over the first calendar"
grep -q "^BEGIN:VCALENDAR" "$dir/life (2).ics" || fail "no second calendar"

screen=$(screen_of "$wine_run $prefix $doket_export")
grep -q "^Usage: doket-export" <<<"$screen" || fail "doket-export started alone shows no help"
grep -qxF "Press Return to close this window." <<<"$screen" ||
  fail "doket-export's help, alone on its console, does not ask for Return"
