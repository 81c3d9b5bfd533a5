// Recursion: naive and memoised Fibonacci, a small Ackermann, mutual recursion, deep but bounded
// call chains, and a recursive merge sort over numbers from a fixed linear congruential sequence.
class Recursion {
  static var memo = new Map<Int, Float>();
  static var calls = 0;

  static function fib(n:Int):Int {
    calls++;
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
  }

  static function fibMemo(n:Int):Float {
    // 1.0 * n: haxe's interpreter keeps an Int returned as a Float an Int, and wraps the sums.
    if (n < 2) return 1.0 * n;
    if (memo.exists(n)) return memo.get(n);
    var v = fibMemo(n - 1) + fibMemo(n - 2);
    memo.set(n, v);
    return v;
  }

  static function ack(m:Int, n:Int):Int {
    if (m == 0) return n + 1;
    if (n == 0) return ack(m - 1, 1);
    return ack(m - 1, ack(m, n - 1));
  }

  static function isEven(n:Int):Bool {
    return n == 0 ? true : isOdd(n - 1);
  }

  static function isOdd(n:Int):Bool {
    return n == 0 ? false : isEven(n - 1);
  }

  static function gcd(a:Int, b:Int):Int {
    return b == 0 ? a : gcd(b, a % b);
  }

  static function hanoi(n:Int, from:String, to:String, via:String, moves:Array<String>):Int {
    if (n == 0) return 0;
    var count = hanoi(n - 1, from, via, to, moves);
    moves.push(from + to);
    return count + 1 + hanoi(n - 1, via, to, from, moves);
  }

  static function depth(n:Int):Int {
    return n == 0 ? 0 : 1 + depth(n - 1);
  }

  static function permutations(items:Array<String>):Array<String> {
    if (items.length <= 1) return [items.join("")];
    var out = [];
    for (i in 0...items.length) {
      var rest = items.copy();
      var head = rest.splice(i, 1)[0];
      for (p in permutations(rest)) out.push(head + p);
    }
    return out;
  }

  static function flatten(v:Dynamic, out:Array<Int>):Array<Int> {
    if (Std.isOfType(v, Array)) {
      var a:Array<Dynamic> = v;
      for (x in a) flatten(x, out);
    } else {
      out.push(v);
    }
    return out;
  }

  static function mergeSort(a:Array<Int>):Array<Int> {
    if (a.length < 2) return a;
    var mid = a.length >> 1;
    var left = mergeSort(a.slice(0, mid));
    var right = mergeSort(a.slice(mid));
    var out = [];
    var i = 0;
    var j = 0;
    while (i < left.length && j < right.length) out.push(left[i] <= right[j] ? left[i++] : right[j++]);
    while (i < left.length) out.push(left[i++]);
    while (j < right.length) out.push(right[j++]);
    return out;
  }

  static function main() {
    trace([for (i in 0...12) fib(i)].join(","));
    calls = 0;
    trace(fib(20) + " in " + calls + " calls");
    trace(fibMemo(50));
    trace(fibMemo(70));
    trace(ack(0, 0) + " " + ack(1, 2) + " " + ack(2, 3) + " " + ack(3, 3));
    trace(ack(3, 4));
    trace(isEven(10) + " " + isOdd(7) + " " + isEven(301));
    trace(gcd(1071, 462) + " " + gcd(17, 5) + " " + gcd(0, 9));
    var moves = [];
    trace(hanoi(4, "A", "C", "B", moves) + " " + moves.slice(0, 5).join(" "));
    trace(depth(500));
    var perms = permutations(["a", "b", "c", "d"]);
    trace(perms.length + " " + perms.slice(0, 6).join(",") + " " + perms[perms.length - 1]);
    trace(flatten([1, [2, [3, [4, [5]]]], [[6], 7]], []).join(""));

    var seed = 12345;
    var values = [];
    for (i in 0...200) {
      seed = (seed * 1103 + 12345) % 65536;
      values.push(seed % 1000);
    }
    var sorted = mergeSort(values);
    var ordered = true;
    for (i in 1...sorted.length) if (sorted[i - 1] > sorted[i]) ordered = false;
    var check = 0;
    for (i in 0...sorted.length) check = (check * 31 + sorted[i]) % 1000003;
    trace(sorted.length + " " + ordered + " " + sorted[0] + " " + sorted[199] + " " + check);
    trace(sorted.slice(0, 8).join(","));
    var byBuiltIn = values.copy();
    byBuiltIn.sort(function(a, b) return a - b);
    trace(byBuiltIn.join(",") == sorted.join(","));
    trace("end");
  }
}
