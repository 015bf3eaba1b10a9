"""An iCalendar file cut into calendar objects, one per UID, as a CalDAV
server or a vdir holds them (RFC 4791 4.1: all components of one UID in one
object, with the time zones they use).

The cut works on content lines, so each event's lines reach the engine byte
for byte as the file has them: re-serialising through a parser would let the
parser's quirks pass for the engine's.
"""

import re

_UID = re.compile(r"UID(;[^:]*)?:(.*)", re.IGNORECASE)


def _unfolded(lines):
    """The component's content lines with RFC 5545 folding undone."""
    logical = []
    for line in lines:
        if line[:1] in (" ", "\t") and logical:
            logical[-1] += line[1:]
        else:
            logical.append(line)
    return logical


def calendar_objects(text):
    """Yields (uid, text) for each UID in the iCalendar text: a VCALENDAR
    with the file's calendar properties, every VTIMEZONE, and the UID's
    components in file order. Lines end in CRLF."""
    header, timezones, by_uid = [], [], {}
    component, depth = [], 0
    for line in text.splitlines():
        upper = line.upper()
        if depth == 0 and upper in ("BEGIN:VCALENDAR", "END:VCALENDAR"):
            continue
        if upper.startswith("BEGIN:"):
            depth += 1
        if depth == 0:
            header.append(line)
        else:
            component.append(line)
        if upper.startswith("END:"):
            depth -= 1
            if depth == 0:
                if component[0].upper() == "BEGIN:VTIMEZONE":
                    timezones.append(component)
                else:
                    uid = next((m.group(2) for m in map(_UID.fullmatch, _unfolded(component))
                                if m), "")
                    by_uid.setdefault(uid, []).append(component)
                component = []
    for uid, components in by_uid.items():
        lines = ["BEGIN:VCALENDAR", *header]
        for each in timezones + components:
            lines += each
        lines.append("END:VCALENDAR")
        yield uid, "\r\n".join(lines) + "\r\n"
