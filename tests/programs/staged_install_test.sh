#!/usr/bin/env bash
# Installs the build into a staging directory (DESTDIR) and runs the
# installed doket on a sample file written for today; checks that the man
# pages, the licence, the README and its guides, and doket-export's bash
# completion are installed.
#   staged_install_test.sh BUILD_DIR MAKE_SAMPLE_FILE SOURCE_DIR
set -euo pipefail
build=$1
make_sample=$2
source_dir=$3
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
test -x "$stage/usr/bin/doket" || { echo "no usr/bin/doket"; exit 1; }
for man in doket doket-export; do
  test -s "$stage/usr/share/man/man1/$man.1" || { echo "no usr/share/man/man1/$man.1"; exit 1; }
done
test -x "$stage/usr/bin/doket-export" || { echo "no usr/bin/doket-export"; exit 1; }
cmp "$source_dir/LICENSE" "$stage/usr/share/doc/doket/LICENSE" ||
  { echo "usr/share/doc/doket/LICENSE is not the licence"; exit 1; }
# The README and every guide it links to (and the JSON schema that one
# names), where its links lead.
for doc in README.md "$source_dir"/doc/*.md "$source_dir"/doc/*.json; do
  doc=${doc#"$source_dir/"}
  cmp "$source_dir/$doc" "$stage/usr/share/doc/doket/$doc" ||
    { echo "usr/share/doc/doket/$doc is not $doc"; exit 1; }
done
completion=$stage/usr/share/bash-completion/completions/doket-export
test -s "$completion" || { echo "no usr/share/bash-completion/completions/doket-export"; exit 1; }
registered=$(bash -c 'source "$1" && complete -p doket-export' _ "$completion") ||
  { echo "sourcing the installed completion registers nothing for doket-export"; exit 1; }
echo "installed completion: $registered"
for unit in doket-calendar.service doket-calendar.timer doket-calendar.path; do
  test -s "$stage/usr/share/doc/doket/examples/systemd/$unit" ||
    { echo "no usr/share/doc/doket/examples/systemd/$unit"; exit 1; }
done
# The service runs the doket-export this install put in place, and asks for
# no system target a user's manager cannot reach.
service=$stage/usr/share/doc/doket/examples/systemd/doket-calendar.service
grep -qx 'ExecStart=/usr/bin/doket-export .*' "$service" ||
  { echo "the service does not run /usr/bin/doket-export:"; grep ExecStart "$service"; exit 1; }
! grep -q 'network-online' "$service" || { echo "the user service wants network-online"; exit 1; }

"$make_sample" "$stage/sample.app"
status=0
out=$("$stage/usr/bin/doket" "$stage/sample.app" </dev/null) || status=$?
[ "$status" -eq 0 ] || { echo "installed doket ended with status $status"; exit 1; }
grep -q "^Today is " <<<"$out" || { echo "no Today is line in: $out"; exit 1; }
grep -q "Team meeting" <<<"$out" || { echo "no listing in: $out"; exit 1; }
echo "installed doket lists today's appointments"

status=0
ics=$("$stage/usr/bin/doket-export" "$stage/sample.app") || status=$?
[ "$status" -eq 0 ] || { echo "installed doket-export ended with status $status"; exit 1; }
grep -q "^BEGIN:VCALENDAR" <<<"$ics" || { echo "no calendar in: $ics"; exit 1; }
echo "installed doket-export exports the sample"
