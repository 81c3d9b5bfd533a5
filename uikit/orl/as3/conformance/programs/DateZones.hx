// tz: Europe/Berlin
// Dates in a zone with summer time (the test plays this program with TZ set as its first line
// says, and haxe's interpreter runs it so too): local and UTC parts, the zone offset in winter
// and summer, month and date overflow and two-digit years, Date.fromTime of scattered times, and
// setters that cross a change of the clocks, each against the constructor of the same local time.
// Every time stays hours away from the changeover hours.
class DateZones {
  static function parts(d:Date):String {
    return d.getFullYear() + "-" + d.getMonth() + "-" + d.getDate() + " " + d.getDay() + " " + d.getHours() + ":" + d.getMinutes()
      + ":" + d.getSeconds() + " utc " + d.getUTCFullYear() + "-" + d.getUTCMonth() + "-" + d.getUTCDate() + " " + d.getUTCDay() + " "
      + d.getUTCHours() + ":" + d.getUTCMinutes() + ":" + d.getUTCSeconds() + " off " + d.getTimezoneOffset();
  }

  static function main() {
    trace(parts(new Date(2021, 0, 15, 12, 30, 5)));
    trace(parts(new Date(2021, 6, 15, 12, 30, 5)));
    trace(parts(new Date(1997, 11, 31, 23, 59, 59)));
    trace(parts(new Date(2037, 5, 30, 0, 0, 0)));
    trace(parts(new Date(2000, 12, 1, 10, 0, 0)));
    trace(parts(new Date(2000, -1, 1, 10, 0, 0)));
    trace(parts(new Date(2001, 1, 31, 10, 0, 0)));
    trace(parts(new Date(2004, 1, 0, 10, 0, 0)));
    trace(new Date(2021, 6, 15, 12, 0, 0).getTime() - new Date(2021, 0, 15, 12, 0, 0).getTime());
    var t = 883612800000.0;
    for (i in 0...12) {
      t += 104729.0 * 997 * 1009 + i * 3600000;
      trace(parts(Date.fromTime(t)));
    }
    // Setters across the change of the clocks land where the constructor puts the same local time.
    var d = new Date(2021, 0, 15, 12, 0, 0);
    #if flash
    var moved:Float = (untyped d).setMonth(6);
    #else
    var moved:Float = new Date(2021, 6, 15, 12, 0, 0).getTime();
    #end
    trace(moved / 1000 + " " + (moved == new Date(2021, 6, 15, 12, 0, 0).getTime()));
    var e = new Date(2021, 2, 20, 9, 0, 0);
    #if flash
    var later:Float = (untyped e).setDate(30);
    #else
    var later:Float = new Date(2021, 2, 30, 9, 0, 0).getTime();
    #end
    trace(later / 1000);
    var f = new Date(2021, 9, 20, 9, 0, 0);
    #if flash
    var back:Float = (untyped f).setFullYear(2021, 11, 1);
    #else
    var back:Float = new Date(2021, 11, 1, 9, 0, 0).getTime();
    #end
    trace(back / 1000);
    trace("end");
  }
}
