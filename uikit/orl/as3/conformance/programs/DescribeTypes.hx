// DescribeTypes: flash.utils.describeType of an instance, a class, an interface and null, read
// through the XML methods and through haxe's reflection over it (a class's statics are its own
// alone, an interface's methods are its instance fields). haxe's interpreter has no describeType: each expected text follows its trace in a
// "// =" comment, from which DescribeTypes.expected.txt is written.
interface Sized {
  function area(scale:Float):Float;
  function grow():Void;
}

class Square implements Sized {
  public static var made = 0;

  public var side:Int;

  public function new() {
    side = 2;
  }

  public function area(scale:Float):Float {
    return side * side * scale;
  }

  public function grow() {
    side++;
  }
}

class DescribeTypes {
  static function describe(v:Dynamic):Dynamic {
    return untyped __global__["flash.utils.describeType"](v);
  }

  static function member(list:Dynamic, name:String):Dynamic {
    for (i in 0...list.length()) {
      if (list[i].attribute("name").toString() == name) return list[i];
    }
    return null;
  }

  static function main() {
    var x:Dynamic = describe(new Square());
    trace(x.name().toString()); // = type
    trace(x.attribute("name").toString()); // = Square
    trace(x.attribute("base").toString()); // = Object
    trace(x.attribute("isDynamic").toString() + " " + x.attribute("isFinal").toString() + " " + x.attribute("isStatic").toString()); // = false false false
    var side:Dynamic = member(x.child("variable"), "side");
    trace(side.attribute("type").toString()); // = int
    var area:Dynamic = member(x.child("method"), "area");
    trace(area.attribute("returnType").toString() + " " + area.attribute("declaredBy").toString()); // = Number Square
    var p:Dynamic = area.child("parameter");
    trace(p.length() + " " + p.attribute("index").toString() + " " + p.attribute("type").toString() + " " + p.attribute("optional").toString()); // = 1 1 Number false
    var c:Dynamic = describe(Square);
    trace(c.attribute("name").toString() + " " + c.attribute("isStatic").toString()); // = Square true
    trace(c.child("factory").attribute("type").toString()); // = Square
    trace(describe(null).attribute("name").toString()); // = null
    var statics = Type.getClassFields(Square);
    statics.sort(Reflect.compare);
    trace(statics.join(",")); // = made
    var promised = Type.getInstanceFields(Sized);
    promised.sort(Reflect.compare);
    trace(promised.join(",")); // = area,grow
    trace("end");
  }
}
