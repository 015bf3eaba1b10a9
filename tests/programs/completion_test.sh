#!/usr/bin/env bash
# The bash completion of doket-export, driven as bash drives it: COMP_LINE,
# COMP_POINT, COMP_WORDS and COMP_CWORD set for a line typed so far, then the
# function that `complete -p doket-export` names.
#   completion_test.sh COMPLETION_FILE DOKET_EXPORT
set -euo pipefail
completion=$1
program_dir=$(cd "$(dirname "$2")" && pwd)
export PATH="$program_dir:$PATH"
files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
touch "$files/plan.app" "$files/plan.ics" "$files/other.app" "$files/with space.app"
# A zone folder of its own, with the tables and copies a real one holds.
mkdir -p "$files/zones/Europe" "$files/zones/posix/Europe"
touch "$files/zones/Europe/Berlin" "$files/zones/Europe/Busingen" "$files/zones/UTC" \
  "$files/zones/zone.tab" "$files/zones/posix/Europe/Berlin"
export TZDIR=$files/zones

# shellcheck source=/dev/null
source "$completion"
registration=$(complete -p doket-export)
[[ $registration == "complete -F "*" doket-export" ]] ||
  { echo "complete -p doket-export: $registration"; exit 1; }
function=$(awk '{ print $3 }' <<<"$registration")

failures=0
# candidates LINE: what completing at the end of LINE offers, one a line, sorted.
candidates() {
  COMP_LINE=$1
  COMP_POINT=${#1}
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function" doket-export "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort
}
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Lines whose candidates are exactly these (| between candidates). With "="
# in COMP_WORDBREAKS, as bash has it, bash replaces the text after the "=".
while IFS='	' read -r line expected; do
  got=$(candidates "$line" | paste -sd '|')
  [[ $got == "$expected" ]] || fail "'$line': expected '$expected', got '$got'"
done <<EXACT
doket-export --format=t	text
doket-export --format t	text
doket-export --format=v	vdir
doket-export --format=j	json
doket-export --al	--all-days
doket-export --format=h	html
doket-export --wee	--week-start=
doket-export --week-start=	monday|sunday
doket-export --week-start s	sunday
doket-export --fo	--format=
doket-export --ou	--output=
doket-export --vers	--version
doket-export --ve	--verbose|--version
doket-export --verbose $files/pl	$files/plan.app|$files/plan.ics
doket-export --from=to	today
doket-export --to 	today
doket-export --from -	
doket-export --output=$files/pl	$files/plan.app|$files/plan.ics
doket-export --output $files/o	$files/other.app
doket-export $files/pl	$files/plan.app|$files/plan.ics
doket-export --help $files/pl	$files/plan.app|$files/plan.ics
doket-export --format=ics $files/w	$files/with space.app
doket-export --time-zone=Europe/B	Europe/Berlin|Europe/Busingen
doket-export --time-zone fl	floating
doket-export --time-zone=U	UTC
doket-export --time-zone=	Europe/Berlin|Europe/Busingen|UTC|floating|local
EXACT

# Lines whose candidates include these, and each of them is accepted by
# doket-export: an option it lists, a --format value it takes.
while IFS='	' read -r line expected; do
  got=$(candidates "$line")
  for want in $expected; do
    grep -qxF -- "$want" <<<"$got" || fail "'$line': no '$want' among: $got"
  done
done <<'INCLUDES'
doket-export --format=	ics text vdir html
doket-export --format 	ics text vdir html
doket-export --	--format= --from= --to= --output= --week-start= --time-zone= --help --version
doket-export -	-h --help --format=
INCLUDES
# Where "=" does not break words, the whole word is replaced.
got=$(COMP_WORDBREAKS=$' \t\n' candidates "doket-export --format=t")
[[ $got == --format=text ]] || fail "'--format=t' without '=' in COMP_WORDBREAKS: got '$got'"

for format in $(candidates "doket-export --format="); do
  status=0
  doket-export --format="$format" --output="$files/out" "$files/missing.app" >/dev/null 2>&1 ||
    status=$?
  # 255: the file could not be opened, so the format itself was taken.
  ((status == 255)) || fail "--format=$format is offered, but doket-export ends with $status"
done
for option in $(candidates "doket-export --"); do
  # "--format=" stands for "--format=FORMAT" in the help, "--help" for itself.
  after='([ ,]|$)'
  [[ $option == *= ]] && after='[A-Z]'
  doket-export --help | grep -qE -- "(^|[ ,])$option$after" ||
    fail "$option is offered but not in doket-export --help"
done

((failures == 0)) || exit 1
echo "doket-export completes its options, formats, dates and files"
