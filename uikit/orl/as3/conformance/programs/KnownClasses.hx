// Known classes: objects made by new of the method's own class and of other classes, static
// calls and static variables changed between reads, class constants, classes passed as values,
// and the same names seen from closures, from a class that is not final and through a local that
// takes a class's name.
final class Vec {
  public static var made:Int = 0;
  public static inline var LIMIT:Int = 3;

  public var x:Int;
  public var y:Int;

  public function new(x:Int, y:Int) {
    this.x = x;
    this.y = y;
    made++;
  }

  public function plus(o:Vec):Vec {
    return new Vec(x + o.x, y + o.y);
  }

  public function scaled(k:Int):Vec {
    var r = new Vec(0, 0);
    for (i in 0...k) r = r.plus(this);
    return r;
  }

  public function label():String {
    return Vec.describe(this) + " of " + made;
  }

  public function counter():Void->Int {
    var n = 0;
    return function() {
      n += new Vec(n, n).x + 1;
      return n;
    };
  }

  public static function describe(v:Vec):String {
    return "(" + v.x + "," + v.y + ")";
  }

  public static function origin():Vec {
    return new Vec(0, 0);
  }
}

final class Registry {
  public static var names:Array<String> = [];
  public static var kind:Class<Dynamic> = Vec;

  public function new() {}

  public function add(n:String):Int {
    names.push(n);
    return names.length;
  }

  public function build():Dynamic {
    return Type.createInstance(kind, [4, 5]);
  }

  public function swap():Void {
    kind = Pair;
  }
}

class Pair {
  public var a:Int;
  public var b:Int;

  public function new(a:Int, b:Int) {
    this.a = a;
    this.b = b;
  }

  public function flip():Pair {
    return new Pair(b, a);
  }

  public function toString():String {
    return "Pair(" + a + "," + b + ")";
  }
}

class LoudPair extends Pair {
  override public function flip():Pair {
    return new LoudPair(b * 10, a * 10);
  }
}

class KnownClasses {
  static function main() {
    var v = new Vec(1, 2);
    trace(Vec.describe(v.plus(new Vec(3, 4))));
    trace(Vec.describe(v.scaled(Vec.LIMIT)));
    trace(v.label());
    var c = v.counter();
    trace(c());
    trace(c());
    trace(Vec.describe(Vec.origin()) + " " + Vec.made);
    Vec.made = 100;
    trace(v.label());
    trace(Vec.describe(v.plus(v)) + " " + Vec.made);

    var r = new Registry();
    trace(r.add("a") + " " + r.add("b") + " " + Registry.names.join("+"));
    var built:Dynamic = r.build();
    trace(Std.isOfType(built, Vec) + " " + built.x);
    r.swap();
    built = r.build();
    trace(Std.isOfType(built, Pair) + " " + built);
    Registry.names = ["z"];
    trace(r.add("y") + " " + Registry.names.join("+"));

    var p = new Pair(1, 2);
    trace(p.flip());
    var q:Pair = new LoudPair(1, 2);
    trace(q.flip() + " " + Std.isOfType(q.flip(), LoudPair));

    var makers:Array<Void->Dynamic> = [() -> new Pair(5, 6), () -> Vec.describe(KnownClasses.makeVec())];
    for (m in makers) trace(m());
    var Vec = 7;
    trace(Vec + 1);
    trace(Type.getClassName(Type.getClass(makeVec())));
    trace("end");
  }

  static function makeVec():Vec {
    return new Vec(Std.int(9.7), Math.floor(-0.5));
  }
}
