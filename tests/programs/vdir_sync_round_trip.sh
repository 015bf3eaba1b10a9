#!/usr/bin/env bash
# doket-export --format=vdir carried to a real CalDAV server by vdirsyncer,
# and read directly by khal:
#
#   tests/vdir_sync_round_trip.sh BUILD_DIR
#
# Starts Radicale on a free loopback port with a storage folder of its own
# (no authentication; it listens on 127.0.0.1 only) and stops it however the
# script ends. Exports the sample file as a vdir, syncs it, and asks the
# server (a CalDAV calendar-query with a time range) for today's and
# tomorrow's events, which must be doket-export's agenda of those days; then
# edits one entry (a UID is made from what its item is, so the edited entry
# is a new event that replaces the old: one item uploaded, one deleted) and
# empties another (one item deleted), checking that nothing else moves.
# Everything lives in a temporary folder, the configurations too.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
export_binary=$build/doket-export
for tool in radicale vdirsyncer khal python3 curl; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
radicale_pid=
cleanup() {
  if [[ -n $radicale_pid ]]; then
    kill "$radicale_pid" 2>/dev/null || true
    wait "$radicale_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$0: $*" >&2; exit 1; }
step() { printf '\n--- %s\n' "$*"; }

# A port nothing listens on now.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
cat >"$work/radicale.conf" <<CONF
[server]
hosts = 127.0.0.1:$port
[auth]
type = none
[rights]
type = owner_only
[storage]
filesystem_folder = $work/radicale-storage
[logging]
level = warning
CONF
radicale --config "$work/radicale.conf" >"$work/radicale.log" 2>&1 &
radicale_pid=$!
server=http://127.0.0.1:$port
for _ in $(seq 100); do
  curl -s -o /dev/null "$server/" && break
  kill -0 "$radicale_pid" 2>/dev/null || { cat "$work/radicale.log" >&2; fail "radicale did not start"; }
  sleep 0.1
done
calendar_url=$server/doket/calendar/
curl -sf -u doket:doket -X MKCALENDAR "$calendar_url" >/dev/null || fail "cannot make the calendar"

# The configurations that doc/sync.md gives (vdirsyncer's first, then
# khal's), for this server and folder.
dir=$work/calendar
guide_block() {
  python3 - "$(dirname "$0")/../../doc/sync.md" "$1" <<'PY'
import sys
text = open(sys.argv[1], encoding="utf-8").read()
blocks = text.split("```ini\n")[1:]
print(blocks[int(sys.argv[2])].split("```")[0], end="")
PY
}
# Replaces each line that begins with a key by one line; each key must be
# there once.
set_keys() {
  python3 -c '
import sys
lines = sys.stdin.read().splitlines()
for pair in sys.argv[1:]:
    key, line = pair.split("\t")
    hits = [i for i, l in enumerate(lines) if l.split(" = ")[0] == key]
    if len(hits) != 1:
        sys.exit(f"{key} is not in the configuration once")
    lines[hits[0]] = line
print("\n".join(lines))
' "$@"
}
mkdir -p "$work/vdirsyncer"
guide_block 0 | set_keys \
  "status_path"$'\t'"status_path = \"$work/vdirsyncer/status/\"" \
  "path"$'\t'"path = \"$dir\"" \
  "url"$'\t'"url = \"$calendar_url\"" \
  "username"$'\t'"username = \"doket\"" \
  "password.fetch"$'\t'"password = \"doket\"" >"$work/vdirsyncer/config"
export VDIRSYNCER_CONFIG=$work/vdirsyncer/config

app=$work/personal.app
"$build/make_sample_file" "$app"
# The whole file, as the guide's command exports it.
export_vdir() { "$export_binary" --format=vdir --output="$dir" --verbose "$app"; }
sync() {
  vdirsyncer sync 2>&1 | tee "$work/sync.log"
}
# How many items the last sync moved this way: uploaded, updated, deleted,
# or any of them.
moved() {
  local pattern
  case $1 in
    uploaded) pattern='^Copying (uploading) item ' ;;
    updated) pattern='^Copying (updating) item ' ;;
    deleted) pattern='^Deleting item ' ;;
    any) pattern='^Copying (\(uploading\|updating\)) item \|^Deleting item ' ;;
  esac
  grep -c "$pattern" "$work/sync.log" || true
}

step "export, discover, sync"
export_vdir
vdirsyncer discover doket >/dev/null 2>&1 </dev/null || fail "vdirsyncer discover failed"
sync
files=$(find "$dir" -name '*.ics' | wc -l)
[[ $(moved uploaded) == "$files" && $(moved any) == "$files" ]] ||
  fail "the first sync uploaded $(moved uploaded) of $files items"

# The server's events on a day, each as doket's agenda prints it: a day
# note as its text, an entry as its time in doket's 12-hour form and its
# text, sorted.
server_day() {
  python3 - "$calendar_url" "$1" <<'PY'
import base64, datetime, sys, urllib.request, xml.etree.ElementTree as ET
url, day = sys.argv[1], datetime.date.fromisoformat(sys.argv[2])
start = day.strftime("%Y%m%dT000000Z")
end = (day + datetime.timedelta(days=1)).strftime("%Y%m%dT000000Z")
query = f"""<?xml version="1.0" encoding="utf-8"?>
<C:calendar-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">
  <D:prop><C:calendar-data/></D:prop>
  <C:filter><C:comp-filter name="VCALENDAR"><C:comp-filter name="VEVENT">
    <C:time-range start="{start}" end="{end}"/>
  </C:comp-filter></C:comp-filter></C:filter>
</C:calendar-query>"""
request = urllib.request.Request(url, data=query.encode(), method="REPORT", headers={
    "Depth": "1", "Content-Type": "application/xml; charset=utf-8",
    "Authorization": "Basic " + base64.b64encode(b"doket:doket").decode()})
body = urllib.request.urlopen(request).read()
lines = []
for data in ET.fromstring(body).iter("{urn:ietf:params:xml:ns:caldav}calendar-data"):
    unfolded = data.text.replace("\r\n ", "").replace("\n ", "")
    props = {}
    for line in unfolded.splitlines():
        name, _, value = line.partition(":")
        props.setdefault(name.split(";")[0], (name, value))
    summary = props["SUMMARY"][1].replace("\\,", ",").replace("\\;", ";").replace("\\n", "\n").replace("\\\\", "\\")
    name, start_value = props["DTSTART"]
    if "VALUE=DATE" in name:
        lines.append(summary)
    else:
        hour, minute = int(start_value[9:11]), int(start_value[11:13])
        suffix = "p" if hour > 12 else ""
        lines.append(f"{hour - 12 if hour > 12 else hour:02d}:{minute:02d}{suffix}\t{summary}")
for line in sorted(lines):
    print(line)
PY
}
# doket-export's agenda of a day, its date line left out, sorted.
agenda_day() { "$export_binary" --format=text --from="$1" --to="$1" "$app" | tail -n +2 | sort; }

check_days() {
  local day
  for day in "$(date +%F)" "$(date -d tomorrow +%F)"; do
    diff <(agenda_day "$day") <(server_day "$day") >"$work/diff" ||
      { cat "$work/diff" >&2; fail "the server's events of $day are not the agenda's"; }
    echo "$day: $(agenda_day "$day" | wc -l) events, as the agenda lists them"
  done
}
check_days
[[ $(agenda_day "$(date +%F)" | wc -l) -gt 0 ]] || fail "today has no events to compare"

step "the file touched, not edited: a second export writes nothing, the sync moves nothing"
sleep 1
touch "$app" "$work/marker"
export_vdir
[[ -z $(find "$dir" -newer "$work/marker") ]] || fail "files were written: $(find "$dir" -newer "$work/marker")"
sync
[[ $(moved any) == 0 ]] || fail "an unchanged folder moved $(moved any) items"

step "edit one entry: its old event deleted, the new one uploaded, nothing else moved"
python3 - "$app" <<'PY'
import sys
path = sys.argv[1]
data = open(path, "rb").read()
assert data.count(b"Team meeting") == 1, "the sample has no one 'Team meeting'"
open(path, "wb").write(data.replace(b"Team meeting", b"Board review"))
PY
export_vdir
sync
[[ $(moved uploaded) == 1 && $(moved deleted) == 1 && $(moved any) == 2 ]] ||
  fail "the edit moved $(moved any) items"
check_days

step "empty one entry: one item deleted"
python3 - "$app" <<'PY'
import sys
path = sys.argv[1]
data = open(path, "rb").read()
assert data.count(b"Call the printer") == 1, "the sample has no one 'Call the printer'"
open(path, "wb").write(data.replace(b"Call the printer", b"\0" * len(b"Call the printer")))
PY
export_vdir
sync
[[ $(moved deleted) == 1 && $(moved any) == 1 ]] || fail "the removal moved $(moved any) items"
check_days

step "khal reads the folder"
{
  guide_block 1 | set_keys "path"$'\t'"path = $dir"
  # A database of its own, and ISO dates for the days asked for.
  printf '[sqlite]\npath = %s\n' "$work/khal.db"
  printf '[locale]\ndateformat = %%Y-%%m-%%d\nlongdateformat = %%Y-%%m-%%d\n'
  printf 'timeformat = %%H:%%M\ndatetimeformat = %%Y-%%m-%%d %%H:%%M\nlongdatetimeformat = %%Y-%%m-%%d %%H:%%M\n'
} >"$work/khal.conf"
for day in "$(date +%F)" "$(date -d tomorrow +%F)"; do
  diff <(agenda_day "$day" | sed 's/^[0-9:]*p\?\t//' | sort) \
       <(khal -c "$work/khal.conf" list --day-format "" --format "{title}" "$day" 1d | sort) \
       >"$work/diff" || { cat "$work/diff" >&2; fail "khal's $day is not the agenda's"; }
  echo "$day: khal lists the agenda's texts"
done
echo "vdir round trip: ok"
