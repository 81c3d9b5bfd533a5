// Classes: constructors that chain, overrides that call super, interfaces (one extending another),
// static initialisation in declaration order and across classes, and properties with accessors.
interface Named {
  function name():String;
}

interface Measured extends Named {
  function area():Float;
}

interface Tagged {
  var tag(get, never):String;
}

class Shape implements Measured {
  public static var created = 0;
  var label:String;

  public function new(label:String) {
    this.label = label;
    created++;
  }

  public function name():String {
    return label;
  }

  public function area():Float {
    return 0;
  }

  public function describe():String {
    return name() + " of area " + area();
  }

  public function toString():String {
    return "Shape(" + label + ")";
  }
}

class Rect extends Shape {
  var w:Float;
  var h:Float;

  public function new(w:Float, h:Float, ?label:String) {
    super(label == null ? "rect" : label);
    this.w = w;
    this.h = h;
  }

  override public function area():Float {
    return w * h;
  }
}

class Square extends Rect implements Tagged {
  public var tag(get, never):String;

  public function new(side:Float) {
    super(side, side, "square");
  }

  function get_tag():String {
    return "sq" + w;
  }

  override public function describe():String {
    return "[" + super.describe() + "]";
  }

  override public function toString():String {
    return "Square(" + w + ")";
  }
}

class Order {
  public static var log:Array<String> = [];
  public static var first:Int = note("first", 1);
  public static var second:Int = note("second", first + 1);
  public static var third:Int = note("third", second * 10);

  static function note(what:String, value:Int):Int {
    log.push(what + "=" + value);
    return value;
  }
}

class Late {
  public static var base:Int = 21;
}

class UsesLate {
  public static var doubled:Int = Late.base * 2;
  public static var words:Array<String> = ["x", "y"].concat(["z"]);
}

class Temperature {
  public var celsius(default, set):Float = 0;
  public var fahrenheit(get, set):Float;
  public var readonly(default, null):Int = 7;
  @:isVar public var clamped(get, set):Int = 0;
  public var sets = 0;

  public function new() {}

  function set_celsius(v:Float):Float {
    sets++;
    return celsius = v;
  }

  function get_fahrenheit():Float {
    return celsius * 9 / 5 + 32;
  }

  function set_fahrenheit(v:Float):Float {
    celsius = (v - 32) * 5 / 9;
    return v;
  }

  function get_clamped():Int {
    return clamped;
  }

  function set_clamped(v:Int):Int {
    return clamped = v < 0 ? 0 : (v > 100 ? 100 : v);
  }

  public function bump() {
    readonly++;
  }
}

class Counter {
  public static var total(get, null):Int;
  static var count = 0;

  static function get_total():Int {
    return count * 100;
  }

  public static function hit():Int {
    return ++count;
  }
}

// A third level whose override calls super: Square's describe, reached from here, must call
// Shape's, not its own again.
class Badge extends Square {
  override public function describe():String {
    return "badge" + super.describe();
  }
}

// Statics named like the members every class object has: the class's own come first.
class ClassLike {
  public static function length():Int {
    return 3;
  }

  public static function prototype():String {
    return "own";
  }

  public static var toString = "field";
}

class Classes {
  static function main() {
    var r = new Rect(2, 3);
    var s = new Square(4);
    var plain = new Shape("dot");
    trace(r.describe());
    trace(s.describe());
    trace(plain.describe());
    trace(Shape.created);
    trace(Std.string(r) + " " + s + " " + plain.toString());
    var all:Array<Measured> = [r, s, plain];
    var total = 0.0;
    for (m in all) total += m.area();
    trace(total);
    var names:Array<Named> = [s, r];
    trace([for (n in names) n.name()].join(","));
    var t:Tagged = s;
    trace(t.tag + " " + s.tag);
    var asRect:Rect = s;
    trace(asRect.area() + " " + asRect.name());

    trace(Order.log.join(" "));
    trace(Order.first + Order.second + Order.third);
    trace(UsesLate.doubled + " " + UsesLate.words.join(""));

    var temp = new Temperature();
    temp.celsius = 100;
    trace(temp.fahrenheit + " " + temp.sets);
    temp.fahrenheit = 212;
    trace(temp.celsius + " " + temp.sets);
    temp.fahrenheit = -40;
    trace(temp.celsius + " " + temp.fahrenheit);
    temp.clamped = 150;
    trace(temp.clamped);
    temp.clamped = -5;
    trace(temp.clamped);
    temp.clamped += 42;
    trace(temp.clamped);
    temp.bump();
    trace(temp.readonly);
    trace(Counter.total);
    Counter.hit();
    trace(Counter.hit() + " " + Counter.total);
    trace(new Badge(5).describe());
    trace(ClassLike.length() + " " + ClassLike.prototype() + " " + ClassLike.toString);
    trace("end");
  }
}
