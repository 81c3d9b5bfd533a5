// Dynamic access and Reflect: fields of anonymous objects read, written, listed (sorted: no
// target promises an order) and deleted; methods called by value; properties through accessors.
class Gauge {
  public var level:Int = 3;
  public var scaled(get, set):Int;

  public function new() {}

  function get_scaled():Int {
    return level * 10;
  }

  function set_scaled(v:Int):Int {
    level = Std.int(v / 10);
    return v;
  }

  public function raise(by:Int, times:Int):Int {
    level += by * times;
    return level;
  }
}

class Reflection {
  static function sortedFields(o:Dynamic):String {
    var f = Reflect.fields(o);
    f.sort(Reflect.compare);
    return f.join(",");
  }

  static function main() {
    var o:Dynamic = {name: "probe", depth: 4, tags: ["a", "b"]};
    trace(o.name + " " + o.depth + " " + o.tags[1]);
    o.depth += 10;
    o.extra = true;
    trace(o.depth + " " + o.extra);
    trace(o.missing == null);
    trace(sortedFields(o));
    trace(Reflect.field(o, "name") + " " + (Reflect.field(o, "nothing") == null));
    Reflect.setField(o, "name", "renamed");
    Reflect.setField(o, "added", 99);
    trace(o.name + " " + o.added);
    trace(Reflect.hasField(o, "added") + " " + Reflect.hasField(o, "absent"));
    trace(Reflect.deleteField(o, "extra") + " " + Reflect.deleteField(o, "extra") + " " + sortedFields(o));

    var copy = Reflect.copy(o);
    copy.depth = 0;
    trace(o.depth + " " + copy.depth + " " + sortedFields(copy));

    var math:Dynamic = {
      factor: 3,
      times: function(x:Int) return x * 2
    };
    trace(math.times(21));
    var fn = Reflect.field(math, "times");
    trace(Reflect.isFunction(fn) + " " + Reflect.isFunction(math.factor) + " " + Reflect.isFunction(null));
    trace(Reflect.callMethod(math, fn, [8]));
    var join = function(a:String, b:String, c:String) return a + b + c;
    trace(Reflect.callMethod(null, join, ["x", "y", "z"]));
    trace(Reflect.isObject(o) + " " + Reflect.isObject(5) + " " + Reflect.isObject(null));

    var g = new Gauge();
    trace(Reflect.field(g, "level") + " " + Reflect.hasField(g, "level"));
    Reflect.setField(g, "level", 5);
    trace(g.level);
    trace(Reflect.getProperty(g, "scaled"));
    Reflect.setProperty(g, "scaled", 70);
    trace(g.level + " " + g.scaled);
    var raise = Reflect.field(g, "raise");
    trace(Reflect.callMethod(g, raise, [2, 3]));
    var dg:Dynamic = g;
    trace(dg.raise(1, 1) + " " + dg.level);

    trace(Reflect.compare(1, 2) + " " + Reflect.compare(2, 2) + " " + Reflect.compare("b", "a"));
    var sum = Reflect.makeVarArgs(function(args:Array<Dynamic>) {
      var t = 0;
      for (a in args) t += a;
      return t;
    });
    trace(sum(1, 2, 3, 4));

    var list:Dynamic = [10, 20, 30];
    trace(list.length + " " + list[2]);
    list.push(40);
    trace(list[3]);
    var s:Dynamic = "dynamic";
    trace(s.length + " " + s.toUpperCase());
    var n:Dynamic = 7;
    trace(n * 6 + " " + (n + 1));
    trace("end");
  }
}
