// Names a method finds through its own object: fields and methods of this, inherited ones, an
// override reached from the parent's code, a field of a subclass named like a static of its parent,
// a member named like a module-level function, statics read from static and instance code (where
// this is the class), and this kept in closures, after a catch, in a method called through another
// object and in a method closure handed to Reflect.
function helper(n:Int):String {
  return "module helper " + n;
}

class Shape {
  public static var count:Int = 0;
  public static var tag:String = "shape static";

  public var name:String;
  public var size:Int;

  public function new(name:String, size:Int) {
    this.name = name;
    this.size = size;
    count++;
  }

  public function kind():String {
    return "shape";
  }

  public function describe():String {
    // kind() is overridden below: the subclass's answers for a subclass object.
    return kind() + " " + name + " " + size;
  }

  public function grow(by:Int):Int {
    size += by;
    return size;
  }

  public function staticTag():String {
    // A static read from instance code: the subclass's field of the same name is no answer.
    return tag + " " + count;
  }

  public function helper(n:Int):String {
    return "member helper " + n + " of " + name;
  }

  public function callsHelper():String {
    return helper(size);
  }

  public static function total(extra:Int):Int {
    // this is the class: its statics are found on it.
    return count + extra;
  }

  public static function makeAndDescribe(name:String):String {
    return new Shape(name, total(1)).describe();
  }
}

class Square extends Shape {
  public var tag:String = "square field";

  public function new(name:String, size:Int) {
    super(name, size);
  }

  override public function kind():String {
    return "square";
  }

  public function area():Int {
    return size * size;
  }

  public function work():String {
    grow(1);
    var add = function(k:Int) return size + k;
    var out = describe() + " closure " + add(10);
    try {
      throw "stop";
    } catch (e:String) {
      grow(2);
      out += " after " + e + " " + size + " " + area();
    }
    return out + " " + tag + " / " + staticTag();
  }
}

class Other {
  public var size:Int = 99;

  public function new() {}
}

class ScopeLookups {
  static function main() {
    var s = new Shape("plain", 2);
    trace(s.describe());
    trace(s.grow(3) + " " + s.size);
    var q = new Square("sq", 3);
    trace(q.work());
    trace(q.tag + " | " + Shape.tag);
    trace(s.callsHelper() + " | " + helper(5));
    trace(Shape.total(10));
    trace(Shape.makeAndDescribe("made"));
    // A method closure keeps its object whatever object the call names.
    var grow = q.grow;
    trace(Reflect.callMethod(new Other(), grow, [4]) + " " + q.size);
    var describe:Dynamic = Reflect.field(q, "describe");
    trace(Reflect.callMethod(s, describe, []));
    var loose:Dynamic = new Square("loose", 1);
    trace(loose.work());
    trace(Shape.count);
    trace("end");
  }
}
