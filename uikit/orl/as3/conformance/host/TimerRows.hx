// Timers as a host's frames check them: ids in the order of the calls, a 0 ms interval that fires
// once per check however long the frame, and a timeout too long for 32 bits of microseconds.
class TimerRows {
  static function main() {
    var setTimeout:Dynamic = untyped __global__["flash.utils.setTimeout"];
    var setInterval:Dynamic = untyped __global__["flash.utils.setInterval"];
    var clearInterval:Dynamic = untyped __global__["flash.utils.clearInterval"];
    var first = setTimeout(function() trace("timeout"), 0);
    // 4,294,968 ms is 4,294,968,000 us: 704 us once wrapped to 32 bits.
    var far = setTimeout(function() trace("far timeout"), 4294968);
    var calls = 0;
    var interval:Dynamic = null;
    interval = setInterval(function(word:String) {
      calls++;
      trace(word + " " + calls);
      if (calls == 4) {
        clearInterval(interval);
        trace("end");
      }
    }, 0, "interval");
    trace("ids " + first + " " + far + " " + interval);
  }
}
