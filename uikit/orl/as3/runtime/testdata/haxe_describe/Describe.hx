// The classes whose descriptions the describeType tests check: a variable, a constant, typed and
// optional parameters, real getters and setters, an override, an interface that both a parent and
// its child implement, and metadata with and without keys.

interface IShape {
  function area():Float;
}

@:meta(Table(name = "shapes", "cached"))
class Shape implements IShape {
  public var label:String;
  public static final SIDES:Int = 4;

  public function new(label:String, ?scale:Float) {
    this.label = label;
  }

  public function area():Float {
    return 0;
  }

  public function scaled(factor:Float, times:Int = 2):Float {
    return area() * factor * times;
  }

  @:flash.property public var sides(get, set):Int;

  @:noCompletion function get_sides():Int {
    return 0;
  }

  @:noCompletion function set_sides(v:Int):Int {
    return v;
  }
}

class Square extends Shape implements IShape {
  @:meta(Inspectable(defaultValue = "3")) public var size:Int;

  public function new(size:Int) {
    super("square");
    this.size = size;
  }

  override public function area():Float {
    return size * size;
  }

  @:flash.property public var diagonal(get, never):Float;

  @:noCompletion function get_diagonal():Float {
    return size * 1.5;
  }
}

class Describe {
  static function main() {
    var s = new Square(3);
    trace(s.area() + s.diagonal + Shape.SIDES);
  }
}
