#!/usr/bin/env python3
"""Expected calendars of Date, from Python's own calendar and the C library's local time.

  date_model.py utc SEED COUNT
      Random integral times in +-8.64e15 ms (with -1, 0, +-8.64e15) as
      "t year month date weekday hours minutes seconds ms utctext", month from 0, weekday from
      Sunday = 0, utctext the UTC text form with '_' for blanks. Years 1..9999 come from
      datetime's proleptic Gregorian calendar; times beyond are shifted by whole 400-year cycles
      (146097 days), which the Gregorian calendar repeats exactly.
  date_model.py local SEED COUNT
      Random whole-second times of 1970..2037 in the zone of TZ, at least three hours from any
      change of the clocks, as "t year month date weekday hours minutes seconds offset newmonth
      settime": offset in minutes west as getTimezoneOffset gives it; settime the time value of
      the same local date and time in month newmonth (date kept at most 28), from mktime.
"""
import datetime
import random
import sys
import time

DAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
CYCLE_DAYS = 146097
EPOCH = datetime.datetime(1970, 1, 1)


def utc_parts(t):
    days, ms = divmod(t, 86400000)
    # Shift into datetime's years by whole cycles; the weekday follows the unshifted day number.
    shift = 0
    while days < -719162 + CYCLE_DAYS:  # before 0401-01-01
        days += CYCLE_DAYS
        shift -= 400
    while days > 2932896 - CYCLE_DAYS:  # after 9599-12-31
        days -= CYCLE_DAYS
        shift += 400
    d = EPOCH + datetime.timedelta(days=days)
    weekday = (d.isoweekday()) % 7
    return d.year + shift, d.month - 1, d.day, weekday, ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000


def utc_main(rng, count):
    times = [-1, 0, 1, -8640000000000000, 8640000000000000, 951782400000, -62135596800000]
    times += [rng.randrange(-8640000000000000, 8640000000000001) for _ in range(count)]
    for t in times:
        y, mo, d, wd, h, mi, s, ms = utc_parts(t)
        text = "%s_%s_%d_%02d:%02d:%02d_%d_UTC" % (DAYS[wd], MONTHS[mo], d, h, mi, s, y)
        print(t, y, mo, d, wd, h, mi, s, ms, text)


def local_main(rng, count):
    done = 0
    while done < count:
        t = rng.randrange(0, 2145916800)  # 1970 .. 2037
        near = [time.localtime(t + k * 3600).tm_isdst for k in (-3, 0, 3)]
        if len(set(near)) != 1:
            continue
        lt = time.localtime(t)
        newmonth = rng.randrange(0, 12)
        date = min(lt.tm_mday, 28)
        moved = time.mktime((lt.tm_year, newmonth + 1, date, lt.tm_hour, lt.tm_min, lt.tm_sec, 0, 0, -1))
        # The moved time must sit away from a change of the clocks too.
        around = [time.localtime(moved + k * 3600).tm_isdst for k in (-3, 0, 3)]
        if len(set(around)) != 1:
            continue
        print(t * 1000, lt.tm_year, lt.tm_mon - 1, lt.tm_mday, (lt.tm_wday + 1) % 7, lt.tm_hour, lt.tm_min,
              lt.tm_sec, -lt.tm_gmtoff // 60, newmonth, int(moved) * 1000)
        done += 1


def main():
    mode, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed)
    (utc_main if mode == "utc" else local_main)(rng, count)


if __name__ == "__main__":
    main()
