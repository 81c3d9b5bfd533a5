// Date: the local getters of dates built from local fields, the text of toString, Date.fromString,
// DateTools.format, and differences between times of one day (no time zone enters: the dates
// are built and read in local time, and no difference spans a night in which clocks may change).
// The movie's text of a date comes from the toString that haxe's boot puts on Date's prototype,
// so Std.string and concatenation must find that one, not the player's own.
class Dates {
  static function fields(d:Date):String {
    return d.getFullYear() + "/" + d.getMonth() + "/" + d.getDate() + " day " + d.getDay() + " " + d.getHours() + ":"
      + d.getMinutes() + ":" + d.getSeconds();
  }

  static function main() {
    var d = new Date(2024, 1, 29, 13, 45, 30);
    trace(d.getFullYear());
    trace(d.getMonth());
    trace(d.getDate());
    trace(d.getDay());
    trace(d.getHours() + " " + d.getMinutes() + " " + d.getSeconds());
    trace(d.toString());
    trace(Std.string(d));
    trace("at " + d);
    trace(fields(new Date(1999, 11, 31, 23, 59, 59)));
    trace(fields(new Date(2000, 0, 1, 0, 0, 0)));
    trace(fields(new Date(2023, 1, 29, 12, 0, 0)));
    trace(fields(new Date(2024, 0, 32, 12, 0, 0)));
    trace(fields(new Date(2024, 12, 1, 12, 0, 0)));

    var morning = new Date(2024, 1, 29, 10, 0, 0);
    var diff = d.getTime() - morning.getTime();
    trace(diff);
    trace(diff / 1000 / 60);
    trace(d.getTime() > morning.getTime());
    var same = Date.fromTime(d.getTime());
    trace(same.toString() == d.toString());

    var parsed = Date.fromString("2024-02-29 13:45:30");
    trace(parsed.getTime() == d.getTime());
    var dayOnly = Date.fromString("2021-07-04");
    trace(fields(dayOnly));

    trace(DateTools.format(d, "%Y-%m-%d %H:%M:%S"));
    trace(DateTools.format(d, "%d/%m/%y"));
    trace(DateTools.format(new Date(2024, 6, 4, 9, 5, 7), "%T %a %B %e %r"));
    trace(DateTools.getMonthDays(d) + " " + DateTools.getMonthDays(new Date(2023, 1, 1, 12, 0, 0)));
    trace(DateTools.getMonthDays(new Date(2024, 3, 1, 12, 0, 0)) + " " + DateTools.getMonthDays(new Date(2024, 11, 1, 12, 0, 0)));
    trace(DateTools.minutes(90) + " " + DateTools.hours(2) + " " + DateTools.days(1));
    var later = DateTools.delta(d, DateTools.minutes(20));
    trace(later.toString());
    trace("end");
  }
}
