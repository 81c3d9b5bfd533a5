// Typed fields: a field declared Int, UInt, Float, Bool or String starts at its type's default and
// holds what a store converts to that type, as ActionScript's typed slots do; an untyped field
// starts undefined (which haxe prints as null). A field declared with a class (or an interface)
// holds null or an instance of it, and a store of anything else is refused with TypeError 1034,
// the class declared before or after the field. The interpreter has no typed slots, hence the swf
// lines.
@:structInit
class Point {
  @:optional public var x:Int;
  @:optional public var y:Int;

  public function describe():String {
    return x + " " + y;
  }
}

interface Named {}

class Fields {
  public var when:Date;
  public var next:Later;
  public var named:Named;
  public static var latest:Date;
  public var count:Int;
  public var big:UInt;
  public var ratio:Float;
  public var on:Bool;
  public var label:String;
  public var any:Dynamic;
  public static var total:Int;

  public function new() {
    count = 55;
  }
}

class Later extends Fields implements Named {}

class TypedFields {
  // Stores without haxe's own conversion; what the store said.
  static function store(target:Dynamic, field:String, value:Dynamic):String {
    try {
      Reflect.setField(target, field, value);
      return "stored";
    } catch (e:Dynamic) {
      return Std.string(e);
    }
  }

  static function main() {
    var p:Point = {y: 13};
    trace(p.describe()); // swf: 0 13
    var none:Point = {};
    trace(none.describe()); // swf: 0 0
    var empty = Type.createEmptyInstance(Fields);
    trace(empty.count + " " + empty.big + " " + empty.ratio); // swf: 0 0 NaN
    trace(empty.on + " " + empty.label + " " + empty.any); // swf: false null null
    trace(Fields.total); // swf: 0
    var made = new Fields();
    var loose:Dynamic = made;
    loose.count = "12";
    loose.ratio = "2.5";
    loose.label = 7;
    loose.on = 1;
    trace(made.count + 1); // swf: 13
    trace(made.ratio); // swf: 2.5
    trace(made.label + "!"); // swf: 7!
    trace(made.on); // swf: true
    loose.count = null;
    loose.label = null;
    trace(made.count + " " + made.label); // swf: 0 null
    trace(store(made, "when", Date.fromTime(0)) + " " + (made.when.getTime() == 0));
    trace(store(made, "when", [1])); // swf: TypeError: Error #1034
    trace(store(made, "when", "1970")); // swf: TypeError: Error #1034
    trace(store(made, "when", null) + " " + made.when);
    trace(store(made, "next", new Later()) + " " + Std.isOfType(made.next, Later));
    trace(store(made, "next", made)); // swf: TypeError: Error #1034
    trace(store(made, "named", new Later()));
    trace(store(made, "named", new Fields())); // swf: TypeError: Error #1034
    trace(store(Fields, "latest", 5)); // swf: TypeError: Error #1034
    trace(store(Fields, "latest", Date.fromTime(0)) + " " + (Fields.latest != null));
    trace("end");
  }
}
