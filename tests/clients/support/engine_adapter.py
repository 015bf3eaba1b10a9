"""What the Python engine adapters of the client matrix share.

An adapter runs as  ADAPTER ICS DAYS  (DAYS: a file of YYYY-MM-DD lines) or
ADAPTER --version.  For every day of DAYS it prints one line per event the
engine shows on that day, and nothing else:

    YYYY-MM-DD<TAB>HH:MM<TAB>SUMMARY   an event with a start time
    YYYY-MM-DD<TAB>note<TAB>SUMMARY    an all-day event covering the day

The adapter's part is the engine: it opens the file with it and has it
expand the recurrences.  What is left to this module is the same for every
engine: the command line, the days file, laying an occurrence onto the days
it covers, the printed lines, and failures reported on standard error.
"""

import bisect
import datetime
import logging
import os
import re
import sys
import unicodedata

ONE_DAY = datetime.timedelta(days=1)
_DAY_LINE = re.compile(r"\d{4}-\d{2}-\d{2}")
# How much of an engine's complaint is told.
REASON_LENGTH = 300


class UsageError(Exception):
    """The adapter was called wrongly; nothing was asked of the engine."""


def visible(text):
    """TEXT as it may reach a terminal: a newline as the two characters \\n,
    any other control character (a tab too, which would split the line's
    fields) as ?."""
    text = text.replace("\r\n", "\n").replace("\n", "\\n")
    return "".join("?" if unicodedata.category(c) == "Cc" else c for c in text)


def read_days(path):
    """The days of the days file, ascending, each once (the file should
    list them so; the lookups depend on it)."""
    with open(path, encoding="utf-8") as lines:
        days = []
        for number, line in enumerate(lines, 1):
            line = line.strip()
            if not line:
                continue
            if not _DAY_LINE.fullmatch(line):
                raise UsageError(f"line {number}: not a YYYY-MM-DD day")
            try:
                days.append(datetime.date.fromisoformat(line))
            except ValueError as error:
                raise UsageError(f"line {number}: {error}") from None
    return sorted(set(days))


def days_covered(start, end, days):
    """The days of DAYS (ascending dates) that an occurrence covers, each
    with the time it shows there.

    START and END are what the engine gives for one occurrence: dates for an
    all-day event (END exclusive, at least the day after START), or naive
    datetimes on the local wall clock for a timed one.  A timed occurrence
    shows its start time on its first day; when it runs past midnight it
    also covers the later days its end reaches into (END exclusive), there
    from 00:00.  A zero-length one covers its start's day.
    """
    if not isinstance(start, datetime.datetime):
        last = max(_as_date(end), start + ONE_DAY) - ONE_DAY
        first_index = bisect.bisect_left(days, start)
        for day in days[first_index:bisect.bisect_right(days, last)]:
            yield day, "note"
        return
    if not isinstance(end, datetime.datetime):
        end = datetime.datetime.combine(end, datetime.time())
    first = start.date()
    last = max((end - datetime.timedelta(microseconds=1)).date(), first)
    for day in days[bisect.bisect_left(days, first):bisect.bisect_right(days, last)]:
        yield day, start.strftime("%H:%M") if day == first else "00:00"


def _as_date(value):
    return value.date() if isinstance(value, datetime.datetime) else value


def runs_of_days(days):
    """DAYS (ascending, each once) cut into runs of consecutive days: an
    engine asked for a span answers for all of a run's days at once."""
    runs = []
    for day in days:
        if runs and runs[-1][-1] + ONE_DAY == day:
            runs[-1].append(day)
        else:
            runs.append([day])
    return runs


class _VisibleFormatter(logging.Formatter):
    """An engine's log line on standard error, no control character in it."""

    def format(self, record):
        return visible(super().format(record))


def _complaint(program, path, error):
    """The standard error line for ERROR met on PATH: a file that could not
    be read says why, an engine's failure names what it raised."""
    if isinstance(error, OSError):
        path, reason = error.filename or path, error.strerror or str(error)
    elif isinstance(error, UsageError):
        reason = str(error)
    else:
        reason = f"{type(error).__name__}: {error}"
    if len(reason) > REASON_LENGTH:  # some quote the whole file
        reason = reason[:REASON_LENGTH] + "..."
    where = f"{visible(str(path))}: " if path else ""
    return f"{program}: {where}{visible(reason)}"


def run(version, agenda):
    """The adapter's main: VERSION() gives the --version line; AGENDA(ics,
    days) yields (day, "HH:MM" or "note", summary) for the days asked."""
    program = os.path.basename(sys.argv[0])
    arguments = sys.argv[1:]
    if arguments == ["--version"]:
        print(visible(version()))
        return 0
    if len(arguments) != 2:
        print(f"usage: {program} ICS DAYS | {program} --version", file=sys.stderr)
        return 2
    ics, days_file = arguments
    try:
        days = read_days(days_file)
    except (UsageError, OSError) as error:
        print(_complaint(program, days_file, error), file=sys.stderr)
        return 2
    # The engines' own warnings go to standard error, naming the file.
    handler = logging.StreamHandler(sys.stderr)
    handler.setFormatter(_VisibleFormatter(f"{program}: {ics}: %(message)s"))
    logging.basicConfig(level=logging.WARNING, handlers=[handler])
    try:
        # A list, not a set: an event the engine shows twice is printed twice.
        lines = sorted((day.isoformat(), label, visible(summary))
                       for day, label, summary in agenda(ics, days))
    except Exception as error:  # the file unreadable, or the engine failed
        print(_complaint(program, ics, error), file=sys.stderr)
        return 1
    out = sys.stdout.buffer
    for line in lines:
        out.write(("\t".join(line) + "\n").encode("utf-8", "replace"))
    out.flush()
    return 0
