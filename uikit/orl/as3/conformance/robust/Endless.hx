// Scripts that never return, each behind a handler that must not catch the timeout: an
// enterFrame listener and a timer spin until the host's time limit abandons them, and the movie's
// frames go on. Recursions that pass through native code (a toString converting its own object, a
// getter reading itself by name) end in Error 1023.
import flash.events.Event;

class SelfText {
  public function new() {}

  public function toString():String {
    return "<" + untyped __global__["String"](this) + ">";
  }
}

class SelfGetter {
  public function new() {}

  @:getter(self) function getSelf():Dynamic {
    return untyped this["self"];
  }
}

class Endless {
  static var turns = 0;
  static var frames = 0;

  static function spin(where:String) {
    trace("spinning in " + where);
    try {
      while (true) turns++;
    } catch (e:Dynamic) {
      trace("caught " + e);
    }
    trace("left " + where);
  }

  static function errorId(e:Dynamic):String {
    return Std.isOfType(e, flash.errors.Error) ? "error " + e.errorID : "thrown " + e;
  }

  static function main() {
    try {
      trace("converted " + untyped __global__["String"](new SelfText()));
    } catch (e:Dynamic) {
      trace("toString recursion: " + errorId(e));
    }
    try {
      var getter:Dynamic = new SelfGetter();
      trace("read " + getter.self);
    } catch (e:Dynamic) {
      trace("getter recursion: " + errorId(e));
    }
    flash.Lib.current.addEventListener(Event.ENTER_FRAME, function(_) {
      frames++;
      trace("frame " + frames);
      if (frames == 2) spin("a listener");
    });
    var setTimeout:Dynamic = untyped __global__["flash.utils.setTimeout"];
    setTimeout(function() spin("a timer"), 0);
  }
}
