// The ABC reader's fixture: haxe compiles it to a movie whose DoABC payload has interfaces,
// private, protected and static members, default values, a rest parameter, try/catch, closures
// and a Vector type application.
interface Shape {
  function area():Float;
}

class Square implements Shape {
  public static var count:Int = 0;
  static inline var SIDES:Int = 4;
  var side:Float;
  private var label:String = "square";

  public function new(side:Float = 1.5) {
    this.side = side;
    count++;
  }

  public function area():Float {
    return side * side;
  }

  function describe(prefix:String = "a", scale:Int = 2):String {
    return prefix + label + scale;
  }
}

class Main {
  static function sum(first:Int, rest:haxe.extern.Rest<Int>):Int {
    var total = first;
    for (r in rest) total += r;
    return total;
  }

  static function main() {
    var v = new flash.Vector<Int>();
    v.push(3);
    var shape:Shape = new Square(2.0);
    var scale = 0.5;
    var scaled = function(x:Float) return x * scale;
    try {
      if (shape.area() > 1e300) throw "too large";
    } catch (e:String) {
      trace(e);
    }
    trace(scaled(shape.area()) + v[0] + Square.count);
  }
}
