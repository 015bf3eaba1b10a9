#!/usr/bin/python3
"""Exports appointments in a table of zones and holds what three engines
make of each exported event to Python's zoneinfo, an independent reading of
the same zone files.

    zone_agreement.py BUILD

BUILD holds doket-export and make_appointments. For each zone the
appointments are on the days its clocks change (in the years the table
samples) and on days of 1970, 2000, 2038 and 2100, at every quarter to and
quarter past the hour that exists once; each event's DTSTART is read by
libical, ical.js and python3-icalendar in the zone of the calendar's own
VTIMEZONE, and each UTC instant must be zoneinfo's. Prints the table; exits
1 on any disagreement, 77 (skipped) when ical.js is not installed
(`npm ci --prefix tests/clients`).

python3-icalendar turns a VTIMEZONE into a pytz zone whose yearly rules it
expands to the end of 2038 only (pytz's own limit): its readings of later
times are left out, and counted in its column.
"""

import datetime
import os
import subprocess
import sys
import tempfile
from pathlib import Path
from zoneinfo import ZoneInfo

import gi

gi.require_version("ICalGLib", "3.0")
from gi.repository import ICalGLib  # noqa: E402
import icalendar  # noqa: E402

HERE = Path(__file__).resolve().parent
UTC = datetime.timezone.utc

# Each zone and the years whose changes of the clock it is tested on.
ZONES = {
    "Europe/Berlin": [1970, 1980, 1996, 2000, 2026, 2038, 2100],
    "America/New_York": [1970, 1974, 2000, 2006, 2007, 2026, 2038, 2100],
    "America/Sao_Paulo": [1970, 2000, 2018, 2019],
    "Australia/Lord_Howe": [1981, 1985, 2000, 2026, 2038, 2100],
    "Asia/Kathmandu": [1970, 1986, 2000],
    "Pacific/Apia": [2010, 2011, 2012, 2021],
    "Africa/Casablanca": [2000, 2008, 2018, 2019, 2026, 2038, 2087],
    "UTC": [1970],
}
SAMPLE_YEARS = [1970, 2000, 2038, 2100]
# The last time python3-icalendar's zones know the rules' changes at.
ICALENDAR_RULES_END = datetime.datetime(2038, 12, 31)


def changes(zone, year):
    """The instants (UTC) at which the zone's offset changes in `year`."""
    found = []
    step = datetime.timedelta(hours=6)
    at = datetime.datetime(year, 1, 1, tzinfo=UTC) - datetime.timedelta(days=1)
    end = datetime.datetime(year + 1, 1, 1, tzinfo=UTC) + datetime.timedelta(days=1)
    while at < end:
        after = at + step
        if at.astimezone(zone).utcoffset() != after.astimezone(zone).utcoffset():
            low, high = at, after
            while high - low > datetime.timedelta(seconds=1):
                middle = low + (high - low) / 2
                if low.astimezone(zone).utcoffset() == middle.astimezone(zone).utcoffset():
                    low = middle
                else:
                    high = middle
            found.append(high)
        at = after
    return found


def exists_once(wall, zone):
    """Whether a wall-clock time is neither skipped nor repeated."""
    first = wall.replace(tzinfo=zone, fold=0)
    second = wall.replace(tzinfo=zone, fold=1)
    if first.utcoffset() != second.utcoffset():
        return False
    # zoneinfo reads a skipped time by either offset: it must come back.
    return first.astimezone(UTC).astimezone(zone).replace(tzinfo=None) == wall


def appointments(zone_name):
    """The wall-clock times to export, ascending."""
    zone = ZoneInfo(zone_name)
    days = set()
    for year in ZONES[zone_name]:
        for instant in changes(zone, year):
            before = (instant - datetime.timedelta(seconds=1)).astimezone(zone)
            after = instant.astimezone(zone)
            days.update({before.date(), after.date()})
    for year in SAMPLE_YEARS:
        days.update({datetime.date(year, 1, 15), datetime.date(year, 7, 15)})
    walls = []
    for day in sorted(days):
        for hour in range(24):
            for minute in (15, 45):
                wall = datetime.datetime(day.year, day.month, day.day, hour, minute)
                if exists_once(wall, zone):
                    walls.append(wall)
    return walls


def by_libical(text):
    calendar = ICalGLib.Component.new_from_string(text)
    vtimezone = calendar.get_first_component(ICalGLib.ComponentKind.VTIMEZONE_COMPONENT)
    zone = ICalGLib.Timezone.new()
    zone.set_component(vtimezone.clone())
    instants = {}
    event = calendar.get_first_component(ICalGLib.ComponentKind.VEVENT_COMPONENT)
    while event is not None:
        instants[event.get_summary()] = event.get_dtstart().as_timet_with_zone(zone)
        event = calendar.get_next_component(ICalGLib.ComponentKind.VEVENT_COMPONENT)
    return instants


def by_icaljs(path):
    out = subprocess.run(["node", str(HERE / "icaljs_instants.js"), path], check=True,
                         capture_output=True, text=True).stdout
    return {summary: int(seconds)
            for summary, seconds in (line.split("\t") for line in out.splitlines())}


def by_icalendar(text):
    calendar = icalendar.Calendar.from_ical(text)
    (vtimezone,) = calendar.walk("VTIMEZONE")
    zone = vtimezone.to_tz()
    instants = {}
    for event in calendar.walk("VEVENT"):
        wall = event["DTSTART"].dt.replace(tzinfo=None)
        instants[str(event["SUMMARY"])] = int(zone.localize(wall).timestamp())
    return instants


def main():
    build = Path(sys.argv[1])
    if not (HERE.parent / "clients" / "node_modules" / "ical.js").is_dir():
        print("ical.js is not installed (npm ci --prefix tests/clients): skipped")
        return 77
    failures = 0
    print(f"{'zone':22} {'events':>6}  libical  ical.js  icalendar")
    with tempfile.TemporaryDirectory() as folder:
        for zone_name in ZONES:
            zone = ZoneInfo(zone_name)
            walls = appointments(zone_name)
            lines = "".join(f"{wall:%Y-%m-%d %H:%M} {wall:%Y-%m-%d %H:%M}\n" for wall in walls)
            appointment_file = os.path.join(folder, "zone.app")
            export = os.path.join(folder, "zone.ics")
            subprocess.run([str(build / "make_appointments"), appointment_file], input=lines,
                           text=True, check=True)
            subprocess.run([str(build / "doket-export"), f"--time-zone={zone_name}",
                            f"--output={export}", appointment_file], check=True)
            text = Path(export).read_text(encoding="utf-8")
            expected = {f"{wall:%Y-%m-%d %H:%M}": int(wall.replace(tzinfo=zone).timestamp())
                        for wall in walls}
            row = []
            for engine, instants in (("libical", by_libical(text)), ("ical.js", by_icaljs(export)),
                                     ("icalendar", by_icalendar(text))):
                held = {summary: seconds for summary, seconds in expected.items()
                        if engine != "icalendar" or
                        datetime.datetime.fromisoformat(summary) <= ICALENDAR_RULES_END}
                wrong = [summary for summary, seconds in held.items()
                         if instants.get(summary) != seconds]
                unheld = len(expected) - len(held)
                row.append(("ok" if not wrong else f"{len(wrong)} wrong") +
                           (f" ({unheld} after 2038 not held)" if unheld else ""))
                for summary in wrong[:5]:
                    got = instants.get(summary)
                    shown = "none" if got is None else datetime.datetime.fromtimestamp(got, UTC)
                    print(f"  {engine} {zone_name} {summary}: {shown}, zoneinfo "
                          f"{datetime.datetime.fromtimestamp(expected[summary], UTC)}")
                failures += len(wrong)
            print(f"{zone_name:22} {len(walls):>6}  {row[0]:7}  {row[1]:7}  {row[2]}")
    if failures:
        print(f"{failures} instants differ from zoneinfo's")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
