"""What every engine adapter in engines/ shares: its command line, the lines
it prints, its private folder and how it fails.

    engines/NAME ICS DAYS     the events the engine shows on each day of DAYS
    engines/NAME --version    one line, "<engine> <version>"

DAYS is a file of YYYY-MM-DD lines. An adapter hands run() its
engine's version and a function that asks the engine for those days and
yields (day, start, summary): day a datetime.date, start "HH:MM" as the
engine shows it in the local zone or None for an all-day event, summary the
engine's text. run() prints each as

    YYYY-MM-DD<TAB>HH:MM<TAB>SUMMARY   or   YYYY-MM-DD<TAB>note<TAB>SUMMARY

and nothing else on standard output. An engine that fails raises
EngineError, which becomes "NAME: PATH: reason" on standard error and exit
status 1; the engine's own warnings go to standard error as they come.
"""

import datetime
import os
import re
import signal
import subprocess
import sys
import tempfile

PROGRAM = os.path.basename(sys.argv[0])


class EngineError(Exception):
    """The engine failed or refused the file: what and where."""

    def __init__(self, path, reason):
        super().__init__(f"{path}: {reason}")


def warn(path, reason):
    print(printable(f"{PROGRAM}: {path}: {reason}"), file=sys.stderr)


# A newline becomes the two characters \n (the contract); any other control
# character (tab aside, as in doket's own text) becomes \xNN, so that no
# text of the file reaches a terminal as one.
_CONTROL = re.compile("[\x00-\x08\x0a-\x1f\x7f-\x9f]")


def printable(text):
    text = text.replace("\r\n", "\n").replace("\n", "\\n")
    return _CONTROL.sub(lambda m: f"\\x{ord(m.group()):02x}", text)


def read_days(path):
    """The days of the file, ascending, each once."""
    try:
        with open(path, encoding="ascii") as days_file:
            lines = [line.strip() for line in days_file if line.strip()]
        return sorted({datetime.date.fromisoformat(line) for line in lines})
    except (OSError, UnicodeDecodeError, ValueError) as error:
        raise EngineError(path, f"not a list of days: {error}") from None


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


def run(version, show_days):
    """The adapter's main: version() gives the --version line, and
    show_days(ics, days, folder, env) yields (day, start, summary)."""
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, _stop_on_signal)
    arguments = sys.argv[1:]
    try:
        if arguments == ["--version"]:
            print(version())
            return 0
        if len(arguments) != 2:
            print(f"usage: {PROGRAM} ICS DAYS | --version", file=sys.stderr)
            return 2
        ics, days_path = arguments
        days = read_days(days_path)
        if not os.path.isfile(ics):
            raise EngineError(ics, "no such file")
        asked = set(days)
        with tempfile.TemporaryDirectory(prefix=f"{PROGRAM}.") as folder:
            env = private_environment(folder)
            for day, start, summary in show_days(os.path.abspath(ics), days, folder, env):
                if day in asked:
                    print(f"{day.isoformat()}\t{start or 'note'}\t{printable(summary)}")
        return 0
    except EngineError as error:
        sys.stdout.flush()
        print(printable(f"{PROGRAM}: {error}"), file=sys.stderr)
        return 1
    except OSError as error:  # an engine that is not installed, among others
        sys.stdout.flush()
        print(printable(f"{PROGRAM}: {error.filename}: {error.strerror}"), file=sys.stderr)
        return 1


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
