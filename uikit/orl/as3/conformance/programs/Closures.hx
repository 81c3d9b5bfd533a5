// Closures and bound methods: captured locals shared between closures, a fresh capture per loop
// turn, methods taken off an instance that keep it, static methods as values, bind and recursion
// through a local function.
class Accumulator {
  var sum:Int;
  var name:String;

  public function new(name:String, start:Int) {
    this.name = name;
    this.sum = start;
  }

  public function add(n:Int):Int {
    sum += n;
    return sum;
  }

  public function label(prefix:String, suffix:String):String {
    return prefix + name + suffix + sum;
  }
}

class Closures {
  static var calls = 0;

  static function twice(f:Int->Int, x:Int):Int {
    return f(f(x));
  }

  static function square(x:Int):Int {
    calls++;
    return x * x;
  }

  static function compose<A, B, C>(f:B->C, g:A->B):A->C {
    return function(x:A) return f(g(x));
  }

  static function makeCounter():{inc:Void->Int, get:Void->Int} {
    var n = 0;
    return {inc: function() return ++n, get: function() return n};
  }

  static function main() {
    var base = 10;
    var addBase = function(x:Int) return x + base;
    trace(addBase(5));
    base = 100;
    trace(addBase(5));

    var c1 = makeCounter();
    var c2 = makeCounter();
    c1.inc();
    c1.inc();
    c2.inc();
    trace(c1.get() + " " + c2.get() + " " + c1.inc());

    var fns:Array<Void->Int> = [];
    for (i in 0...4) fns.push(function() return i * i);
    trace([for (f in fns) f()].join(","));
    var j = 0;
    var shared:Array<Void->Int> = [];
    while (j < 3) {
      shared.push(function() return j);
      j++;
    }
    trace([for (f in shared) f()].join(","));

    var acc = new Accumulator("acc", 1);
    var add = acc.add;
    add(4);
    add(5);
    trace(acc.add(0));
    var label = acc.label;
    trace(label("<", ">"));
    var withPrefix = acc.label.bind("#", _);
    trace(withPrefix("!"));
    var fixed = acc.label.bind("(", ")");
    acc.add(90);
    trace(fixed());

    trace(twice(square, 3) + " " + calls);
    var sq:Int->Int = square;
    trace(twice(sq, 2) + " " + calls);
    trace(twice(function(x) return x * 3 + 1, 1));
    var plus = function(a:Int, b:Int) return a + b;
    var inc = plus.bind(1);
    trace(twice(inc, 40));
    var toStr = compose(function(i:Int) return "<" + i + ">", square);
    trace(toStr(7));

    function fact(n:Int):Int return n <= 1 ? 1 : n * fact(n - 1);
    trace(fact(10));

    var log = [];
    var logger = function(tag:String) return function(msg:String) log.push(tag + ":" + msg);
    var warn = logger("W");
    var info = logger("I");
    warn("disk");
    info("ok");
    warn("heat");
    trace(log.join(" "));

    var f:Dynamic = acc.add;
    trace(f(1000));
    var methods:Array<Int->Int> = [acc.add, square, inc];
    trace([for (m in methods) m(2)].join(","));
    var nothing:Null<Int->Int> = null;
    trace(nothing == null);
    trace(Reflect.isFunction(add) + " " + Reflect.compareMethods(add, add) + " " + Reflect.compareMethods(add, label));
    trace("end");
  }
}
