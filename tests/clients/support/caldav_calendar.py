"""A CalDAV server run on a loopback port for one adapter, and the
calendar-query REPORT (RFC 4791 7.8) a client sends it for a day, whose
calendar-data asks the server to expand recurring events into the day's
instances.

The day is asked for from 00:00 to 24:00 UTC: a server compares floating
times as if they were UTC (RFC 4791 9.9 lets it use a zone of the
calendar's, which none of these has), so that range holds exactly the
events written on that day.

The answers are read with vobject, Radicale's own parser: icalendar 4.0
reads an escaped backslash before an N as a line break, and would pass its
own fault for the server's.
"""

import base64
import datetime
import http.client
import socket
import subprocess
import time
import xml.etree.ElementTree as ElementTree

import vobject

from engine_adapter import EngineError, pass_on

CALDAV = "{urn:ietf:params:xml:ns:caldav}"
USER = "doket"  # any name: the servers run without authentication

QUERY = """<?xml version="1.0" encoding="utf-8"?>
<C:calendar-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">
  <D:prop><C:calendar-data><C:expand start="{start}" end="{end}"/></C:calendar-data></D:prop>
  <C:filter><C:comp-filter name="VCALENDAR"><C:comp-filter name="VEVENT">
    <C:time-range start="{start}" end="{end}"/>
  </C:comp-filter></C:comp-filter></C:filter>
</C:calendar-query>"""


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Server:
    """A server process on 127.0.0.1:port, its output in log; stopped
    (terminated, killed if it lingers) when the with block ends, and what
    it logged passed on to standard error, as about what (the ICS)."""

    def __init__(self, command, port, log, env, what):
        self.command, self.port, self.log, self.env, self.what = command, port, log, env, what
        self.process = None

    def __enter__(self):
        with open(self.log, "wb") as log_file:
            self.process = subprocess.Popen(self.command, env=self.env, stdin=subprocess.DEVNULL,
                                            stdout=log_file, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise EngineError(self.what, f"{self.command[0]} exited with status "
                                             f"{self.process.returncode}: {self.log_tail()}")
            try:
                self.request("OPTIONS", "/")
                return self
            except OSError:
                time.sleep(0.1)
        self.__exit__()
        raise EngineError(self.what, f"{self.command[0]} did not answer in 30 s")

    def __exit__(self, *_exception):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        with open(self.log, encoding="utf-8", errors="replace") as log_file:
            pass_on(self.what, log_file.read())

    def log_tail(self):
        with open(self.log, encoding="utf-8", errors="replace") as log_file:
            return " / ".join(log_file.read().splitlines()[-5:])

    def request(self, method, path, body=None, headers=()):
        """(status, body) of one request on a connection of its own."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=600)
        try:
            credentials = base64.b64encode(f"{USER}:{USER}".encode()).decode()
            connection.request(method, path, body=body,
                               headers={"Authorization": "Basic " + credentials, **dict(headers)})
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()


def instances(event, day):
    """(start, summary) of one VEVENT the server gave for the day: start
    "HH:MM" in the local zone, or None for an all-day event. An instance
    that began on an earlier day shows from midnight. A server that does
    not expand gives the recurring event itself, shown at DTSTART's time
    of day: the time of every instance of a rule, though not of an RDATE
    written at another time."""
    summary = event.summary.value if "summary" in event.contents else ""
    start = event.dtstart.value
    if not isinstance(start, datetime.datetime):
        return None, summary
    if start.tzinfo is not None:
        start = start.astimezone()  # the zone TZ names
    recurring = "rrule" in event.contents or "rdate" in event.contents
    if start.date() < day and not recurring:
        return "00:00", summary
    return start.strftime("%H:%M"), summary


def day_bounds(day, zoned):
    """The time range of a CalDAV query for the day, in UTC: from the local
    zone's midnight to the next, as a client in that zone asks, for a
    calendar in a zone; from midnight UTC to the next for floating times,
    which the server compares as UTC (a calendar collection has no zone of
    its own unless a client sets one)."""
    midnights = [datetime.datetime.combine(d, datetime.time())
                 for d in (day, day + datetime.timedelta(days=1))]
    if zoned:
        midnights = [m.astimezone(datetime.timezone.utc) for m in midnights]
    return [m.strftime("%Y%m%dT%H%M%SZ") for m in midnights]


def date_event_on(event, day):
    """Whether an event of dates (a day note) is on the day, as a client
    that asked for its local day's range sees it: the server matches a date
    as a UTC day, which that range overlaps on the day before or after as
    well. Events of times pass."""
    start = event.dtstart.value
    if isinstance(start, datetime.datetime):
        return True
    if "rrule" in event.contents or "rdate" in event.contents:
        midnight = datetime.datetime.combine(day, datetime.time())
        return midnight in event.getrruleset(addRDate=True)
    end = event.dtend.value if "dtend" in event.contents else start + datetime.timedelta(days=1)
    return start <= day < end


def query_days(server, collection, days, ics, zoned):
    """Yields (day, start, summary) for each event the server reports on
    each of the days."""
    for day in days:
        start, end = day_bounds(day, zoned)
        body = QUERY.format(start=start, end=end)
        status, answer = server.request("REPORT", collection, body.encode("utf-8"),
                                        {"Depth": "1",
                                         "Content-Type": "application/xml; charset=utf-8"})
        if status != 207:
            raise EngineError(ics, f"REPORT for {day} answered {status}: "
                                   f"{answer.decode('utf-8', 'replace')[:300]!r}")
        for data in ElementTree.fromstring(answer).iter(CALDAV + "calendar-data"):
            try:
                calendars = list(vobject.readComponents(data.text))
            except vobject.base.ParseError as error:
                raise EngineError(ics, f"REPORT for {day} gave an unreadable calendar: "
                                       f"{error}") from None
            for calendar in calendars:
                for event in calendar.contents.get("vevent", []):
                    if zoned and not date_event_on(event, day):
                        continue
                    yield (day, *instances(event, day))

