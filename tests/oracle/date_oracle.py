#!/usr/bin/python3
"""Dates formatted and parsed by ICU itself (python3-icu, over the same ICU).

Reads one request a line on standard input, answers one line each:

  format LOCALE ZONE DATESTYLE TIMESTYLE MS
      formats the instant MS (milliseconds since 1970 UTC) with the locale's
      date-time instance of the two styles (-1 none) in ZONE ("-" for the
      default zone), then parses that text back with the same formatter,
      made lenient, over a lenient calendar of the locale and zone; answers
      "<text hex> <parsed ms>" or "<text hex> -" when ICU cannot parse it.
  zone ID   answers the id of ICU's zone for ID
"""
import sys

import icu


def zone_for(name):
    return icu.TimeZone.createDefault() if name == "-" else icu.TimeZone.createTimeZone(name)


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "format":
        loc = icu.Locale(words[1])
        zone = zone_for(words[2])
        fmt = icu.DateFormat.createDateTimeInstance(int(words[3]), int(words[4]), loc)
        cal = icu.Calendar.createInstance(zone, loc)
        cal.setLenient(True)
        fmt.setCalendar(cal)
        fmt.setLenient(True)
        text = fmt.format(float(words[5]) / 1000.0)  # PyICU dates are in seconds
        try:
            parsed = "%d" % round(fmt.parse(text) * 1000.0)
        except icu.ICUError:
            parsed = "-"
        print(text.encode("utf-8").hex(), parsed)
    elif words[0] == "zone":
        print(icu.TimeZone.createTimeZone(words[1]).getID())
    sys.stdout.flush()
