// The script side of the interpreter benchmark: a recursive fib and a sort of an int array with a
// comparator, which the benchmark calls as static methods of this class.
// A sealed class whose methods the benchmark's loop calls on a receiver of known type.
class Pt {
  var x:Int;

  public function new(x:Int) {
    this.x = x;
  }

  public function getX():Int {
    return x;
  }

  public function add(d:Int):Int {
    return x + d;
  }
}

class InterpBench {
  @:keep static function fib(n:Int):Int {
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
  }

  // Sorts n pseudo-random ints (a congruential sequence from the seed) and returns the first.
  @:keep static function sort(n:Int, seed:Int):Int {
    var values = new Array<Int>();
    var x = seed;
    for (i in 0...n) {
      x = (x * 1103515245 + 12345) & 0x7FFFFFFF;
      values.push(x % 100000);
    }
    values.sort(function(a, b) return a - b);
    return values[0];
  }

  // n turns of two calls on a Pt: a reader and a method with an argument.
  @:keep static function sealedCalls(n:Int):Int {
    var p = new Pt(3);
    var s = 0;
    for (i in 0...n) s = (s + p.getX() + p.add(i)) & 0xFFFFFF;
    return s;
  }

  static function main() {}
}
