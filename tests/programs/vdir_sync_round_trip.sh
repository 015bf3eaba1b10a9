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
# The guide's request that makes the calendar, for this server and user.
read -ra make_calendar < <(grep -m1 '^curl .* MKCALENDAR ' "$(dirname "$0")/../../doc/sync.md") || true
((${#make_calendar[@]})) || fail "doc/sync.md has no MKCALENDAR request"
for i in "${!make_calendar[@]}"; do
  case ${make_calendar[i]} in
    me) make_calendar[i]=doket:doket ;;
    https://*) make_calendar[i]=$calendar_url ;;
  esac
done
"${make_calendar[@]}" --silent >/dev/null || fail "the guide's MKCALENDAR failed: ${make_calendar[*]}"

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
# One sync: what vdirsyncer prints (all of it on standard error) is shown
# and kept in sync.log.
sync() {
  vdirsyncer sync 2>"$work/sync.log" >&2 || { cat "$work/sync.log" >&2; fail "vdirsyncer sync failed"; }
  cat "$work/sync.log"
  check_warnings
}
# The guide says that a sync prints no warning but one line for each item
# it deletes from the server (vdirsyncer 0.19 prints it for every delete
# from a CalDAV server): the line it quotes, once a delete, and nothing else.
delete_warning=$(grep -o '`warning: [^`]*`' "$(dirname "$0")/../../doc/sync.md" | tr -d '`')
[[ $(wc -l <<<"$delete_warning") == 1 && -n $delete_warning ]] ||
  fail "doc/sync.md does not quote one vdirsyncer warning"
check_warnings() {
  local others deletes
  others=$(grep -i 'warning' "$work/sync.log" | grep -vxF "$delete_warning" || true)
  [[ -z $others ]] || fail "the sync warned: $others"
  deletes=$(grep -cxF "$delete_warning" "$work/sync.log" || true)
  [[ $deletes == "$(moved deleted)" ]] ||
    fail "the sync printed $deletes delete warnings for $(moved deleted) deletes"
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
    # The event's own properties: a VTIMEZONE before it has a DTSTART too.
    event = unfolded.split("BEGIN:VEVENT", 1)[1].split("END:VEVENT", 1)[0]
    props = {}
    for line in event.splitlines():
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

# How many syncs the guide says a change on the server takes to be undone:
# the ordinal word of "PHRASE <ordinal> sync" in doc/sync.md.
guide_syncs() {
  python3 - "$(dirname "$0")/../../doc/sync.md" "$1" <<'PY'
import re, sys
text = " ".join(open(sys.argv[1], encoding="utf-8").read().split())
found = re.findall(re.escape(sys.argv[2]) + r" (\w+) sync", text)
ordinals = ["first", "second", "third", "fourth", "fifth"]
if len(found) != 1 or found[0] not in ordinals:
    sys.exit(f"doc/sync.md does not say once '{sys.argv[2]} <first, second...> sync': {found}")
print(ordinals.index(found[0]) + 1)
PY
}
# The server's items: one line each, "HREF<tab>UID<tab>SUMMARY<tab>ETAG".
server_items() {
  python3 - "$calendar_url" <<'PY'
import base64, sys, urllib.request, xml.etree.ElementTree as ET
query = b"""<?xml version="1.0" encoding="utf-8"?>
<C:calendar-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">
  <D:prop><D:getetag/><C:calendar-data/></D:prop>
  <C:filter><C:comp-filter name="VCALENDAR"/></C:filter>
</C:calendar-query>"""
request = urllib.request.Request(sys.argv[1], data=query, method="REPORT", headers={
    "Depth": "1", "Content-Type": "application/xml; charset=utf-8",
    "Authorization": "Basic " + base64.b64encode(b"doket:doket").decode()})
for response in ET.fromstring(urllib.request.urlopen(request).read()).iter("{DAV:}response"):
    data = response.find(".//{urn:ietf:params:xml:ns:caldav}calendar-data")
    if data is None:
        continue
    props = {}
    for line in data.text.replace("\r\n ", "").replace("\n ", "").splitlines():
        name, _, value = line.partition(":")
        props.setdefault(name.split(";")[0], value)
    print("\t".join([response.find("{DAV:}href").text, props["UID"], props["SUMMARY"],
                     response.find(".//{DAV:}getetag").text]))
PY
}
# The server's SUMMARY of the event with UID, or "absent".
server_summary() {
  server_items | awk -F '\t' -v uid="$1" '$2 == uid { print $3; found = 1 } END { if (!found) print "absent" }'
}
# Syncs N times; after each, the server's SUMMARY of UID must be BEFORE
# until the Nth, and AFTER from the Nth.
syncs_until() {  # uid n before after
  local i summary
  for ((i = 1; i <= $2; i++)); do
    sync >/dev/null
    summary=$(server_summary "$1")
    if ((i < $2)); then
      [[ $summary == "$3" ]] ||
        fail "after sync $i the server's $1 is '$summary': doc/sync.md says '$3' until sync $2"
    else
      [[ $summary == "$4" ]] ||
        fail "after sync $i the server's $1 is '$summary': doc/sync.md says '$4' from sync $2"
    fi
    echo "sync $i: $summary"
  done
}
put_item() {  # href file [etag]
  curl -sf -o /dev/null -u doket:doket -X PUT -H 'Content-Type: text/calendar; charset=utf-8' \
    ${3:+-H "If-Match: $3"} --data-binary @"$2" "$server$1" || fail "cannot PUT $1"
}

# One of the folder's events, as the server holds it.
uid=$(grep -m1 -h '^UID:' "$(find "$dir" -name '*.ics' | sort | head -1)" | tr -d '\r' | cut -d: -f2-)
summary=$(server_summary "$uid")
[[ $summary != absent ]] || fail "the server has no $uid"
revert_syncs=$(guide_syncs "is put back at the") || fail "$revert_syncs"
phone_syncs=$(guide_syncs "is deleted from the server at the") || fail "$phone_syncs"

step "an event changed on the server is put back at sync $revert_syncs, nothing else moves"
IFS=$'\t' read -r href _ _ etag < <(server_items | awk -F '\t' -v uid="$uid" '$2 == uid')
curl -sf -u doket:doket "$server$href" | sed 's/^SUMMARY:.*/SUMMARY:Changed on the phone\r/' >"$work/changed.ics"
put_item "$href" "$work/changed.ics" "$etag"
syncs_until "$uid" "$revert_syncs" "Changed on the phone" "$summary"
[[ $(moved updated) == 1 && $(moved any) == 1 ]] || fail "putting it back moved $(moved any) items"
check_days

step "the same change made again on the server stays, until the pair's status is removed"
IFS=$'\t' read -r href _ _ etag < <(server_items | awk -F '\t' -v uid="$uid" '$2 == uid')
curl -sf -u doket:doket "$server$href" | sed 's/^SUMMARY:.*/SUMMARY:Changed on the phone\r/' >"$work/changed.ics"
put_item "$href" "$work/changed.ics" "$etag"
syncs_until "$uid" "$((revert_syncs + 2))" "Changed on the phone" "Changed on the phone"
# The guide's command that removes the status, for this status folder.
status_file=$(awk '/^ *rm .*vdirsyncer\/status\// { sub(/.*\//, ""); print }' "$(dirname "$0")/../../doc/sync.md")
[[ -n $status_file && -f $work/vdirsyncer/status/$status_file ]] ||
  fail "doc/sync.md's status file '$status_file' is not vdirsyncer's"
rm "$work/vdirsyncer/status/$status_file"
syncs_until "$uid" 1 "" "$summary"
check_days

step "an event deleted on the server is put back at sync $revert_syncs"
IFS=$'\t' read -r href _ _ etag < <(server_items | awk -F '\t' -v uid="$uid" '$2 == uid')
curl -sf -o /dev/null -u doket:doket -X DELETE -H "If-Match: $etag" "$server$href" || fail "cannot delete $href"
syncs_until "$uid" "$revert_syncs" absent "$summary"
[[ $(moved uploaded) == 1 && $(moved any) == 1 ]] || fail "putting it back moved $(moved any) items"
check_days

step "an event added on a phone is deleted from the server at sync $phone_syncs, and not copied to the folder"
cat >"$work/phone.ics" <<'ICS'
BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//A phone//EN
BEGIN:VEVENT
UID:added-on-a-phone
DTSTAMP:20260101T000000Z
DTSTART:20260102T100000Z
DTEND:20260102T110000Z
SUMMARY:Added on a phone
END:VEVENT
END:VCALENDAR
ICS
put_item /doket/calendar/added-on-a-phone.ics "$work/phone.ics"
syncs_until added-on-a-phone "$phone_syncs" "Added on a phone" absent
[[ $(moved deleted) == 1 && $(moved any) == 1 ]] || fail "deleting it moved $(moved any) items"
! grep -rlq 'added-on-a-phone' "$dir" || fail "the phone's event reached the folder"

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
