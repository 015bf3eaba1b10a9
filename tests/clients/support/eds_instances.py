"""The evolution-data-server side of engines/eds, run inside the private
D-Bus session that dbus-run-session gives it:

    /usr/bin/python3 eds_instances.py ICS DAYS PIDS

Makes a local calendar in the registry (under the private HOME), adds the
export's time zones and events to it, and asks the calendar factory for the
instances of the asked days. Prints one line per instance and day it covers:
the day, "HH:MM" (its start in the local zone, 00:00 for a day it goes on
into) or "note", and its summary as a JSON string; writes the bus's
services' process ids to PIDS. Exits 1 with a message when the engine
fails.
"""

import datetime
import json
import os
import sys

import gi

gi.require_version("ECal", "2.0")
gi.require_version("EDataServer", "1.2")
gi.require_version("ICalGLib", "3.0")
from gi.repository import ECal, EDataServer, Gio, GLib, ICalGLib  # noqa: E402

from engine_adapter import day_runs  # noqa: E402

BATCH = 2000  # events per create_objects call: one D-Bus message each


def fail(reason):
    print(reason, file=sys.stderr)
    sys.exit(1)


def local_zone_name():
    """The zone TZ names, or the system's, as an Olson name."""
    zone = os.environ.get("TZ", "").removeprefix(":")
    if not zone and os.path.islink("/etc/localtime"):
        zone = os.readlink("/etc/localtime").split("zoneinfo/")[-1]
    return zone or "UTC"


def open_calendar():
    registry = EDataServer.SourceRegistry.new_sync(None)
    source = EDataServer.Source.new(None, None)
    source.set_display_name("doket export")
    source.set_parent("local-stub")
    source.get_extension(EDataServer.SOURCE_EXTENSION_CALENDAR).set_backend_name("local")
    registry.commit_source_sync(source, None)
    # The local backend never reports itself connected, and with 0 (no
    # waiting) the call does not return at all: wait one second.
    return ECal.Client.connect_sync(source, ECal.ClientSourceType.EVENTS, 1, None)


def add_events(client, text):
    calendar = ICalGLib.Component.new_from_string(text)
    if calendar is None:
        fail("libical cannot parse the file")
    zone = calendar.get_first_component(ICalGLib.ComponentKind.VTIMEZONE_COMPONENT)
    while zone is not None:
        timezone = ICalGLib.Timezone.new()
        timezone.set_component(zone.clone())
        client.add_timezone_sync(timezone, None)
        zone = calendar.get_next_component(ICalGLib.ComponentKind.VTIMEZONE_COMPONENT)
    events = []
    event = calendar.get_first_component(ICalGLib.ComponentKind.VEVENT_COMPONENT)
    while event is not None:
        events.append(event.clone())
        event = calendar.get_next_component(ICalGLib.ComponentKind.VEVENT_COMPONENT)
    for first in range(0, len(events), BATCH):
        batch = events[first:first + BATCH]
        try:
            client.create_objects_sync(batch, ECal.OperationFlags.NONE, None)
        except GLib.Error:
            # One bad event fails its batch: add them one by one to name it
            # (an event the batch added before it is named too, as existing).
            for each in batch:
                try:
                    client.create_objects_sync([each], ECal.OperationFlags.NONE, None)
                except GLib.Error as error:
                    print(f"refused UID {each.get_uid()!r}: {error.message}", file=sys.stderr)


def date_of(time):
    return datetime.date(time.get_year(), time.get_month(), time.get_day())


def day_lines(summary, start, end, asked, zone):
    """(day, start, summary) for each asked day (a set) that an instance
    covers: start "HH:MM" on its first day, 00:00 on a day it goes on
    into, None for an all-day instance."""
    if start.is_date():
        first, last = date_of(start), date_of(end) - datetime.timedelta(days=1)
        shown = None
    else:
        if start.get_timezone() is not None:
            start.convert_to_zone_inplace(zone)
            end.convert_to_zone_inplace(zone)
        first, last = date_of(start), date_of(end)
        if (end.get_hour(), end.get_minute(), end.get_second()) == (0, 0, 0) and last > first:
            last -= datetime.timedelta(days=1)  # an end at midnight ends the day before
        shown = f"{start.get_hour():02d}:{start.get_minute():02d}"
    day = first
    while day <= last:
        if day in asked:
            yield day, shown if day == first or shown is None else "00:00", summary
        day += datetime.timedelta(days=1)


def write_service_pids(path):
    """Writes the process ids of the bus's other clients (the registry, the
    factory and its backend, dconf): they leave when the bus closes, and
    engines/eds waits for that before it removes their folders."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(method, arguments, reply):
        return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", method, arguments,
                             GLib.VariantType(reply), Gio.DBusCallFlags.NONE, -1,
                             None).unpack()[0]

    pids = {call("GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), "(u)")
            for name in call("ListNames", None, "(as)") if name.startswith(":")}
    with open(path, "w", encoding="ascii") as pid_file:
        pid_file.writelines(f"{pid}\n" for pid in pids - {os.getpid()})


def main():
    ics, days_path, pids_path = sys.argv[1:]
    with open(days_path, encoding="ascii") as days_file:
        days = sorted(datetime.date.fromisoformat(line.strip()) for line in days_file
                      if line.strip())
    with open(ics, encoding="utf-8") as ics_file:
        text = ics_file.read()
    zone = ICalGLib.Timezone.get_builtin_timezone(local_zone_name())
    if zone is None:
        print(f"{local_zone_name()}: not a zone libical knows: UTC instead", file=sys.stderr)
        zone = ICalGLib.Timezone.get_utc_timezone()
    try:
        client = open_calendar()
        write_service_pids(pids_path)
        client.set_default_timezone(zone)  # the zone floating times are read in
        add_events(client, text)
    except GLib.Error as error:
        fail(f"evolution-data-server: {error.message}")

    # generate_instances takes a time_t range and refuses one that starts
    # before 1970. Each call expands every rule from its first day, and
    # reports every instance of its range: asked days less than a year apart
    # share a call (on a 30-year export, a third of the time of a call per
    # day, or of one call for all).
    def midnight(day):
        return int(datetime.datetime.combine(day, datetime.time()).astimezone().timestamp())

    asked = [day for day in days if midnight(day) >= 0]
    if len(asked) < len(days):
        print(f"evolution-data-server takes no range before 1970: "
              f"{len(days) - len(asked)} days asked for nothing", file=sys.stderr)
    asked_days = set(asked)

    def print_instance(component, instance_start, instance_end, *_data):
        for day, shown, summary in day_lines(component.get_summary() or "", instance_start,
                                             instance_end, asked_days, zone):
            print(f"{day.isoformat()}\t{shown or 'note'}\t{json.dumps(summary)}")
        return True

    # The range reaches a day past each end: evolution-data-server places a
    # floating time by its default zone, not the local one, and an instance
    # late on the last day (or early on the first) would fall outside a
    # range of local midnights. Only asked days are printed.
    for first, last in day_runs(asked, gap=366):
        before = first - datetime.timedelta(days=1)
        if midnight(before) < 0:
            before = first
        client.generate_instances_sync(midnight(before),
                                       midnight(last + datetime.timedelta(days=2)),
                                       None, print_instance)


main()
