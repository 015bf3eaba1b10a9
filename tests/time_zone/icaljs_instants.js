#!/usr/bin/env node
// icaljs_instants ICS: for each VEVENT, "SUMMARY<TAB>SECONDS", SECONDS the
// UTC instant since the epoch that ical.js gives its DTSTART, read in the
// zone of the calendar's own VTIMEZONE (registered before the events are
// read, so that no zone ical.js may know of its own stands in).
'use strict';

const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');

async function main() {
  const engine = path.join(__dirname, '..', 'clients', 'node_modules', 'ical.js', 'dist', 'ical.js');
  const ICAL = (await import(pathToFileURL(engine).href)).default;
  const calendar = new ICAL.Component(ICAL.parse(fs.readFileSync(process.argv[2], 'utf8')));
  const zones = calendar.getAllSubcomponents('vtimezone');
  if (zones.length !== 1) throw new Error(`${zones.length} VTIMEZONEs, not one`);
  const zone = new ICAL.Timezone(zones[0]);
  ICAL.TimezoneService.reset();
  ICAL.TimezoneService.register(zone);
  const lines = [];
  for (const vevent of calendar.getAllSubcomponents('vevent')) {
    const start = vevent.getFirstProperty('dtstart');
    if (start.getParameter('tzid') !== zone.tzid) throw new Error('an event in another zone');
    const value = start.getFirstValue();
    const inZone = ICAL.Time.fromData({
      year: value.year, month: value.month, day: value.day,
      hour: value.hour, minute: value.minute, second: value.second,
    }, zone);
    lines.push(`${vevent.getFirstPropertyValue('summary')}\t${inZone.toUnixTime()}`);
  }
  process.stdout.write(lines.join('\n') + '\n');
}

main().catch((error) => {
  process.stderr.write(`icaljs_instants: ${error.message}\n`);
  process.exit(1);
});
