// flash.utils.Dictionary's keys as the movies' component framework uses them: numbers and
// their texts as one key, NaN never found again, objects by identity, deletes, and a weak key
// that goes once its last other reference went and the collector ran.
import flash.utils.Dictionary;

class Main {
  static var weak:Dictionary;
  static var frames = 0;

  static function count(d:Dictionary):Int {
    var n = 0;
    var keys:Array<Dynamic> = untyped __keys__(d);
    for (k in keys) n++;
    return n;
  }

  static function main() {
    var d = new Dictionary();
    untyped d[5] = "five";
    var u:UInt = 5;
    trace(untyped d[5.0], untyped d[u], untyped d["5"], untyped d["05"], untyped d["5.00"], count(d));
    trace(untyped d["5.5"], untyped d["+5"], untyped d[" 5"], untyped d["5e0"]);
    untyped d["5.5"] = "a";
    untyped d["+5"] = "b";
    untyped d[" 5"] = "c";
    trace(count(d));
    untyped d[Math.NaN] = "nan";
    trace(untyped d[Math.NaN], count(d));
    var a = {x: 1};
    var b = {x: 1};
    untyped d[a] = "A";
    untyped d[b] = "B";
    trace(untyped d[a], untyped d[b], count(d));
    trace(untyped __delete__(d, a), untyped __delete__(d, a), untyped d[a], count(d));

    weak = new Dictionary(true);
    var key = {name: "k"};
    untyped weak[key] = "held";
    untyped weak["strong"] = "text";
    trace("weak", count(weak), untyped weak[key]);
    key = null;
    flash.system.System.gc();
    flash.Lib.current.addEventListener(flash.events.Event.ENTER_FRAME, check);
  }

  static function check(_) {
    if (++frames < 3) return;
    flash.Lib.current.removeEventListener(flash.events.Event.ENTER_FRAME, check);
    var keys:Array<Dynamic> = untyped __keys__(weak);
    trace("weak", keys.length, keys[0]);
  }
}
