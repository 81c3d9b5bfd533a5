// Timers: a delayed call runs after the program's start, repeating timers run until stopped, and
// the order of their calls follows their delays (each a few frames apart).
class Timers {
  static function main() {
    trace("start");
    var ticks = 0;
    var repeating = new haxe.Timer(100);
    repeating.run = function() {
      ticks++;
      trace("tick " + ticks);
      if (ticks == 3) {
        repeating.stop();
        haxe.Timer.delay(function() trace("end"), 150);
      }
    };
    haxe.Timer.delay(function() trace("once, after 10 ms"), 10);
    trace("started");
  }
}
