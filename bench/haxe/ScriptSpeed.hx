// The script-speed workloads, one source for three runners: the kit's player (the benchmark calls
// the statics of this class in the movie), haxe's interpreter and node (main times each workload
// itself in CPU seconds, so compiling and loading are left out, and prints "name result seconds").
class ScriptSpeed {
  @:keep static function fib(n:Int):Int {
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
  }

  // A sieve of Eratosthenes over a dense Array<Bool>; the number of primes below n.
  @:keep static function sieve(n:Int):Int {
    var composite = new Array<Bool>();
    for (i in 0...n) composite.push(false);
    var count = 0;
    for (i in 2...n) {
      if (composite[i]) continue;
      ++count;
      var j = i * 2;
      while (j < n) {
        composite[j] = true;
        j += i;
      }
    }
    return count;
  }

  // n appends of short pieces to a StringBuf, then every character of the result read by index;
  // a checksum of the characters and the length.
  @:keep static function build(n:Int):Int {
    var b = new StringBuf();
    for (i in 0...n) {
      b.add("item");
      b.add(i % 10);
      b.addChar(59);
    }
    var s = b.toString();
    var sum = 0;
    for (i in 0...s.length) sum = (sum * 31 + s.charCodeAt(i)) & 0xFFFFFF;
    return (sum + s.length) & 0xFFFFFF;
  }

  // n anonymous objects of two fields, both read in `rounds` passes over all of them.
  @:keep static function fields(n:Int, rounds:Int):Int {
    var points:Array<{x:Int, y:Int}> = [];
    for (i in 0...n) points.push({x: i, y: i * 3});
    var sum = 0;
    for (r in 0...rounds) {
      for (p in points) sum = (sum + p.x + p.y) & 0xFFFFFF;
    }
    return sum;
  }

  // The same sizes the benchmark program uses.
  static function main() {
    #if !flash
    time("fib27", function() return fib(27));
    time("sieve2000000", function() return sieve(2000000));
    time("build20000", function() return build(20000));
    time("build80000", function() return build(80000));
    time("fields200000x10", function() return fields(200000, 10));
    #end
  }

  #if !flash
  // CPU seconds of the process (the machine may be shared): Sys.cpuTime under haxe's interpreter,
  // process.cpuUsage under node.
  static function cpuSeconds():Float {
    #if js
    var usage:Dynamic = js.Syntax.code("process.cpuUsage()");
    return (usage.user + usage.system) / 1e6;
    #else
    return Sys.cpuTime();
    #end
  }

  static function time(name:String, work:Void->Int) {
    var start = cpuSeconds();
    var result = work();
    var seconds = cpuSeconds() - start;
    var line = name + " " + result + " " + Math.round(seconds * 1e6) / 1e6;
    #if js
    js.Syntax.code("console.log({0})", line);
    #else
    Sys.println(line);
    #end
  }
  #end
}
