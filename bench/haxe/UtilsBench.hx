// The utility classes' benchmark movie: the host starts n running Timers, which tick at every
// advance (a delay under a millisecond) or wait (a long delay), without listeners.
import flash.utils.Timer;

class UtilsBench {
  static var timers:Array<Timer> = [];

  public static function startTimers(n:Int, delay:Int):Int {
    for (t in timers) t.stop();
    timers = [];
    for (i in 0...n) {
      var t = new Timer(delay);
      t.start();
      timers.push(t);
    }
    return timers.length;
  }

  static function main() {}
}
