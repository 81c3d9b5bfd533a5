// Super calls: overrides that reach their parent's method through a chain of three classes, a
// super call whose result is dropped, objects of known classes made by new, and native methods
// called with fewer arguments than they take.
class Base {
  public var stored:Int;

  public function new(s:Int) {
    stored = s;
  }

  public function greet(n:Int):String {
    return "base " + n;
  }

  public function twice(x:Float):Float {
    return x * 2;
  }

  public function bump(v:Int):Void {
    stored += v;
  }
}

class Middle extends Base {
  public function new(s:Int) {
    super(s * 10);
  }

  override public function greet(n:Int):String {
    return "middle(" + super.greet(n + 1) + ")";
  }

  override public function twice(x:Float):Float {
    return super.twice(x) + 1;
  }

  override public function bump(v:Int):Void {
    super.bump(v * 2);
  }

  public function quiet(n:Int):Int {
    super.greet(n);
    return n;
  }
}

class Top extends Middle {
  override public function greet(n:Int):String {
    return "top[" + super.greet(n) + "]";
  }
}

// Array as seen by a caller that names fewer arguments than its methods take.
@:native("Array") extern class LooseArray {
  function indexOf():Int;
  function lastIndexOf(x:Int):Int;
}

class SuperCalls {
  static function main() {
    var b = new Base(1);
    var m = new Middle(2);
    var t = new Top(3);
    trace(b.greet(1));
    trace(m.greet(1));
    trace(t.greet(1));
    trace(m.twice(2.5));
    trace(t.twice(4));
    trace(m.quiet(7));
    m.bump(4);
    trace(m.stored);
    t.bump(1);
    trace(t.stored);
    var a = [5, 6, 7];
    trace(a.indexOf(6));
    trace(a.slice(1).length);
    var loose:LooseArray = cast a;
    trace(try Std.string(loose.indexOf()) catch (e:Dynamic) Std.string(e)); // swf: ArgumentError: Error #1063
    trace(try Std.string(loose.lastIndexOf(7)) catch (e:Dynamic) Std.string(e));
    trace("end");
  }
}
