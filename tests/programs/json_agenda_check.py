#!/usr/bin/python3
"""doket-export --format=json against the text agenda and the JSON Schema.

  json_agenda_check.py --export=PROGRAM --make-bench-files=PROGRAM
      --make-random-files=PROGRAM --make-text-bytes-file=PROGRAM
      --schema=FILE [--emulator=COMMAND] --work=DIR

Each PROGRAM runs through COMMAND (a ;-separated list, as CMake gives its
cross-compiling emulator) when one is given. Over the benchmark's files and
random files, for five ranges, the JSON document holds exactly the days,
notes, times and texts of the text agenda of the same range: the agenda
written from the document is byte for byte the agenda doket-export writes.
Every document is valid under the schema. A text of every byte comes back
through json.loads as its code page 437 character, and one-day and empty
ranges give what they should.
"""

import argparse
import datetime
import json
import os
import subprocess
import sys
import unittest

import jsonschema

ARGS = None

# The PC's glyphs for the control bytes, as code points (the screen showed
# them; byte 09h, tab, passes as it is).
CONTROL_GLYPHS = [
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x0009, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]
DELETE_GLYPH = 0x2302


def code_page_437(byte):
    """The character byte (01h to FFh) shows as: Python's cp437 codec for
    what is not a control byte, the PC's glyph for what is."""
    if byte < 0x20:
        return chr(CONTROL_GLYPHS[byte])
    if byte == 0x7F:
        return chr(DELETE_GLYPH)
    return bytes([byte]).decode("cp437")


def command(program, *arguments):
    emulator = [part for part in (ARGS.emulator or "").split(";") if part]
    return emulator + [program] + list(arguments)


def run(program, *arguments, check=True):
    result = subprocess.run(command(program, *arguments), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    if check and result.returncode not in (0, 2):
        raise AssertionError(f"{program} {' '.join(arguments)}: status {result.returncode}: "
                             f"{result.stderr.decode(errors='replace')}")
    return result


def json_agenda(path, *options):
    result = run(ARGS.export, "--format=json", *options, path)
    return json.loads(result.stdout.decode("utf-8")), result


def text_agenda(path, *options):
    # Through --output: UTF-8 on every system (CR LF on Windows).
    output = os.path.join(ARGS.work, "agenda.txt")
    result = run(ARGS.export, "--format=text", "--output=" + output, *options, path)
    with open(output, "rb") as agenda:
        return agenda.read().decode("utf-8").replace("\r\n", "\n"), result


def twelve_hour(time):
    """A JSON time as the text agenda writes it: 12-hour, "p" after noon."""
    hour, minute = (int(part) for part in time.split(":"))
    if hour > 12:
        return f"{hour - 12:02d}:{minute:02d}p"
    return f"{hour:02d}:{minute:02d}"


def agenda_of(document):
    """The text agenda that holds what the document holds."""
    blocks = []
    for day in document["days"]:
        lines = [f"{day['weekday']} {day['date']}"] + day["notes"]
        lines += [twelve_hour(a["time"]) + "\t" + a["text"] for a in day["appointments"]]
        blocks.append("\n".join(lines) + "\n")
    return "\n".join(blocks)


def iso(day):
    return day.isoformat()


VALIDATOR = None


def validator():
    global VALIDATOR
    if VALIDATOR is None:
        with open(ARGS.schema, encoding="utf-8") as schema:
            loaded = json.load(schema)
        jsonschema.Draft202012Validator.check_schema(loaded)
        VALIDATOR = jsonschema.Draft202012Validator(loaded)
    return VALIDATOR


class JsonAgendaTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.today = datetime.date.today()
        bench = os.path.join(ARGS.work, "bench")
        random_files = os.path.join(ARGS.work, "random")
        os.makedirs(bench, exist_ok=True)
        os.makedirs(random_files, exist_ok=True)
        run(ARGS.make_bench_files, bench)
        run(ARGS.make_random_files, random_files, "8", "20261225")
        cls.files = [os.path.join(bench, name + ".app")
                     for name in ("typical", "long", "all-days", "rules", "skip-heavy")]
        cls.files += sorted(os.path.join(random_files, name)
                            for name in os.listdir(random_files))
        cls.bytes_day = datetime.date(2031, 2, 28)
        cls.bytes_file = os.path.join(ARGS.work, "bytes.app")
        run(ARGS.make_text_bytes_file, cls.bytes_file, iso(cls.bytes_day))

    def ranges(self):
        """Five ranges: (options, first day, last day)."""
        t = self.today
        d = datetime.timedelta
        return [
            (["--from=today", "--to=today"], t, t),
            ([], t, t + d(days=6)),
            (["--from=-40", "--to=+40"], t - d(days=40), t + d(days=40)),
            (["--from=-200", "--to=+165"], t - d(days=200), t + d(days=165)),
            (["--from=2099-12-01", "--to=2100-03-31"],
             datetime.date(2099, 12, 1), datetime.date(2100, 3, 31)),
        ]

    def check_days(self, document, first, last):
        self.assertEqual((document["from"], document["to"]), (iso(first), iso(last)))
        dates = [datetime.date.fromisoformat(day["date"]) for day in document["days"]]
        self.assertEqual(dates, sorted(set(dates)), "days in date order, each once")
        for date, day in zip(dates, document["days"]):
            self.assertTrue(first <= date <= last, day["date"])
            self.assertEqual(day["weekday"], date.strftime("%A"))
            self.assertTrue(day["notes"] or day["appointments"], "a day with nothing")

    def test_holds_the_text_agenda_over_bench_and_random_files(self):
        for path in self.files:
            for options, first, last in self.ranges():
                with self.subTest(file=os.path.basename(path), range=options):
                    document, json_run = json_agenda(path, *options)
                    text, text_run = text_agenda(path, *options)
                    self.assertEqual(json_run.returncode, text_run.returncode)
                    self.assertEqual(json_run.stderr, text_run.stderr)
                    self.assertEqual(agenda_of(document), text)
                    self.check_days(document, first, last)
                    validator().validate(document)

    def test_every_byte_of_a_text_comes_back_as_its_character(self):
        day = iso(self.bytes_day)
        document, _ = json_agenda(self.bytes_file, "--from=" + day, "--to=" + day)
        validator().validate(document)
        self.assertEqual(len(document["days"]), 1)
        [only] = document["days"]
        expected = "".join(code_page_437(byte) for byte in range(1, 0x100))
        self.assertEqual(only["notes"], [expected])
        self.assertEqual([a["text"] for a in only["appointments"]], list(expected))
        self.assertEqual(only["appointments"][0]["time"], "00:00")
        self.assertEqual(only["appointments"][-1]["time"], "04:14")

    def test_raw_output_escapes_every_control_character(self):
        day = iso(self.bytes_day)
        raw = run(ARGS.export, "--format=json", "--from=" + day, "--to=" + day,
                  self.bytes_file).stdout
        self.assertEqual([b for b in raw if b < 0x20 and b != 0x0A or b == 0x7F], [])
        self.assertIn(b'"\\t"', raw)

    def test_one_day_and_empty_ranges(self):
        day = self.bytes_day
        week_after = (day + datetime.timedelta(days=1), day + datetime.timedelta(days=7))
        cases = [
            # options, days expected
            ([f"--from={iso(day)}", f"--to={iso(day)}"], [iso(day)]),
            ([f"--from={iso(week_after[0])}", f"--to={iso(week_after[1])}"], []),
            ([f"--from={iso(day)}", f"--to={iso(day)}", "--all-days"], [iso(day)]),
            ([f"--from={iso(week_after[0])}", f"--to={iso(week_after[1])}", "--all-days"],
             [iso(week_after[0] + datetime.timedelta(days=k)) for k in range(7)]),
        ]
        for options, dates in cases:
            with self.subTest(options=options):
                document, result = json_agenda(self.bytes_file, *options)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, b"")
                validator().validate(document)
                self.assertEqual([d["date"] for d in document["days"]], dates)
                for d in document["days"]:
                    self.assertEqual(d["weekday"],
                                     datetime.date.fromisoformat(d["date"]).strftime("%A"))
                    if d["date"] != iso(day):
                        self.assertEqual((d["notes"], d["appointments"]), ([], []))

    def test_a_file_that_is_no_appointment_file_gives_no_document(self):
        path = os.path.join(ARGS.work, "not-an-appointment-file.app")
        with open(path, "wb") as file:
            file.write(b"BEGIN:VCALENDAR\r\n")
        result = run(ARGS.export, "--format=json", path, check=False)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, b"")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("export", "make-bench-files", "make-random-files", "make-text-bytes-file",
                 "schema", "work"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--emulator", default="")
    ARGS, rest = parser.parse_known_args()
    os.makedirs(ARGS.work, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
