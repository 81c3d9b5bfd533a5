// Objects a host works on through the movie's object interface: a chain of three rotated and
// scaled sprites, an array, a plain object, a class with a method, and a counter that the host's
// calls move. The host reads what the movie traces after its calls.
import flash.display.Sprite;

class Counter extends Sprite {
  public var count:Int = 0;

  public function new() {
    super();
  }

  public function bump(by:Int):Int {
    count += by;
    trace("bump " + by + " -> " + count);
    return count;
  }

  public function fail():Void {
    throw "refused";
  }
}

class HostObjects {
  static function main() {
    var root = flash.Lib.current;
    var a = new Sprite();
    a.name = "a";
    a.x = 5;
    a.y = 7;
    a.rotation = 30;
    a.scaleX = 2;
    var b = new Sprite();
    b.name = "b";
    b.x = 3.5;
    b.y = -4;
    b.rotation = -45;
    b.scaleX = 0.5;
    b.scaleY = 1.5;
    var c = new Counter();
    c.name = "c";
    c.x = 1;
    c.y = 2;
    c.rotation = 10;
    c.scaleY = 3;
    root.addChild(a);
    a.addChild(b);
    b.addChild(c);
    var plain = new Sprite();
    plain.name = "plain";
    root.addChild(plain);
    // The document class is sealed: the values hang on a movie clip, which is dynamic.
    var held = new flash.display.MovieClip();
    held.name = "held";
    root.addChild(held);
    Reflect.setField(held, "list", [1, "two", 3.5]);
    Reflect.setField(held, "data", {count: 1, label: "x"});
    Reflect.setField(held, "counter", c);
    Reflect.setField(held, "bytes", new flash.utils.ByteArray());
    Reflect.setField(held, "add", function(x:Int, y:Int) return x + y);
    trace("ready");
  }
}
