"""What every engine adapter in engines/ shares: its command line, the lines
it prints, its private folder, laying an occurrence onto the days it covers,
and how it fails.

    engines/NAME ICS DAYS     the events the engine shows on each day of DAYS
    engines/NAME --version    one line, "<engine> <version>"

DAYS is a file of YYYY-MM-DD lines. An adapter hands run() its engine's
version and a function show_days(ics, days, folder, env) that asks the
engine for those days and yields (day, start, summary): day a datetime.date,
start "HH:MM" as the engine shows it in the local zone, or "note" (or None)
for an all-day event, summary the engine's text. folder is a private
temporary folder and env an environment whose HOME and XDG folders are in
it, for an engine run as a program; an engine run in this process may
ignore both. run() prints, sorted, each line

    YYYY-MM-DD<TAB>HH:MM<TAB>SUMMARY   or   YYYY-MM-DD<TAB>note<TAB>SUMMARY

(an event shown twice, twice) and nothing else on standard output. An
engine that fails raises EngineError, or any exception, which becomes
"NAME: PATH: reason" on standard error and exit status 1; the engine's own
warnings (printed, or logged through Python's logging) go to standard error
as they come, as "NAME: PATH: message".
"""

import bisect
import datetime
import logging
import os
import signal
import subprocess
import sys
import tempfile
import unicodedata

PROGRAM = os.path.basename(sys.argv[0])
ONE_DAY = datetime.timedelta(days=1)
# How much of an engine's complaint is told: some quote the whole file.
REASON_LENGTH = 300


class EngineError(Exception):
    """The engine failed or refused the file: what and where."""

    def __init__(self, path, reason):
        super().__init__(f"{path}: {reason}")


def visible(text):
    """TEXT as it may reach a terminal and a line of the contract: a newline
    as the two characters \\n, any other control character (a tab too, which
    would split the line's fields) as ?."""
    text = text.replace("\r\n", "\n").replace("\n", "\\n")
    return "".join("?" if unicodedata.category(c) == "Cc" else c for c in text)


def warn(path, reason):
    print(visible(f"{PROGRAM}: {path}: {reason}"), file=sys.stderr)


def read_days(path):
    """The days of the days file, ascending, each once (the lookups below
    depend on it)."""
    try:
        with open(path, encoding="ascii") as days_file:
            lines = [line.strip() for line in days_file if line.strip()]
        return sorted({datetime.date.fromisoformat(line) for line in lines})
    except (OSError, UnicodeDecodeError, ValueError) as error:
        raise EngineError(path, f"not a list of days: {error}") from None


def days_covered(start, end, days):
    """The days of DAYS (ascending dates) that an occurrence covers, each
    with the time it shows there.

    START and END are what the engine gives for one occurrence: dates for an
    all-day event (END exclusive, at least the day after START), or naive
    datetimes on the local wall clock for a timed one. A timed occurrence
    shows its start time on its first day; when it runs past midnight it
    also covers the later days its end reaches into (END exclusive), there
    from 00:00. A zero-length one covers its start's day.
    """
    if not isinstance(start, datetime.datetime):
        end_day = end.date() if isinstance(end, datetime.datetime) else end
        last = max(end_day, start + ONE_DAY) - ONE_DAY
        for day in days[bisect.bisect_left(days, start):bisect.bisect_right(days, last)]:
            yield day, "note"
        return
    if not isinstance(end, datetime.datetime):
        end = datetime.datetime.combine(end, datetime.time())
    first = start.date()
    last = max((end - datetime.timedelta(microseconds=1)).date(), first)
    for day in days[bisect.bisect_left(days, first):bisect.bisect_right(days, last)]:
        yield day, start.strftime("%H:%M") if day == first else "00:00"


def day_runs(days, gap=1):
    """The days as ranges, (first, last) each, that hold every day and no
    two days more than gap days apart without one between them: an engine
    asked for a range shows its days in one call. With gap 1, the runs of
    consecutive days."""
    runs = []
    for day in days:
        if runs and (day - runs[-1][1]).days <= gap:
            runs[-1] = (runs[-1][0], day)
        else:
            runs.append((day, day))
    return runs


def private_environment(folder):
    """The environment with HOME and the XDG folders inside folder, so that
    no engine reads or writes the user's own configuration or data."""
    env = dict(os.environ)
    for name, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                      ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                      ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "runtime")):
        env[name] = os.path.join(folder, sub)
        os.makedirs(env[name], mode=0o700, exist_ok=True)
    return env


def pass_on(path, engine_stderr):
    """An engine's messages, each line as "PROGRAM: PATH: line" on standard
    error."""
    for line in engine_stderr.splitlines():
        if line.strip():
            warn(path, line)


def run_engine(command, env, what=None):
    """Runs one engine command with no standard input, its standard error
    passed on; returns its standard output as text, or raises EngineError
    naming what (the command by default) when it exits non-zero."""
    done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, errors="replace")
    pass_on(what or command[0], done.stderr)
    if done.returncode != 0:
        raise EngineError(what or command[0],
                          f"{os.path.basename(command[0])} exited with status {done.returncode}")
    return done.stdout


def _stop_on_signal(number, _frame):
    # Leaving through SystemExit runs the finally blocks: temporary folders
    # are removed and servers stopped also when the driver gives up on us.
    raise SystemExit(128 + number)


class _VisibleFormatter(logging.Formatter):
    """An engine's log line on standard error, no control character in it."""

    def format(self, record):
        return visible(super().format(record))


def _complaint(path, error):
    """The standard error line for ERROR met on PATH: an engine's own
    failure, a file that could not be read and why, or what an engine run in
    this process raised."""
    if isinstance(error, EngineError):
        return visible(f"{PROGRAM}: {error}")
    if isinstance(error, OSError):  # an engine that is not installed, among others
        path, reason = error.filename or path, error.strerror or str(error)
    else:
        reason = f"{type(error).__name__}: {error}"
    if len(reason) > REASON_LENGTH:
        reason = reason[:REASON_LENGTH] + "..."
    return visible(f"{PROGRAM}: {path}: {reason}")


def run(version, show_days):
    """The adapter's main: version() gives the --version line, and
    show_days(ics, days, folder, env) yields (day, start, summary)."""
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, _stop_on_signal)
    arguments = sys.argv[1:]
    if arguments == ["--version"]:
        print(visible(version()))
        return 0
    if len(arguments) != 2:
        print(f"usage: {PROGRAM} ICS DAYS | {PROGRAM} --version", file=sys.stderr)
        return 2
    ics, days_path = arguments
    handler = logging.StreamHandler(sys.stderr)
    handler.setFormatter(_VisibleFormatter(f"{PROGRAM}: {ics}: %(message)s"))
    logging.basicConfig(level=logging.WARNING, handlers=[handler])
    try:
        days = read_days(days_path)
        if not os.path.isfile(ics):
            raise EngineError(ics, "no such file")
        asked = set(days)
        with tempfile.TemporaryDirectory(prefix=f"{PROGRAM}.") as folder:
            env = private_environment(folder)
            lines = sorted((day.isoformat(), start or "note", visible(summary))
                           for day, start, summary in
                           show_days(os.path.abspath(ics), days, folder, env)
                           if day in asked)
    except Exception as error:  # pylint: disable=broad-except
        print(_complaint(ics, error), file=sys.stderr)
        return 1
    out = sys.stdout.buffer
    for line in lines:
        out.write(("\t".join(line) + "\n").encode("utf-8", "replace"))
    out.flush()
    return 0
