// Array methods as scripts meet them: both ends, splice with negative and far starts and
// insertion, slice with negative bounds, concat, searches with starts (-100 too), join with nulls,
// reverse, map, filter, and sorts by compare functions of a total order (JavaScript sorts
// stably, the player's quicksort does not: no keys tie here). indexOf from a start that stays
// negative after the length is added, where JavaScript starts from 0, is one of the rows.
class Main {
  static function main() {
    var a = [1, 2, 3];
    trace(a.push(4) + " " + a.pop() + " " + a.pop() + " " + a);
    a.unshift(0);
    trace(a.shift() + " " + a.shift() + " " + a + " " + a.length);
    var b = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9];
    trace(b.splice(-3, 2) + " " + b);
    trace(b.splice(20, 2) + " " + b);
    trace(b.splice(2, 0) + " " + b);
    b.insert(2, 42);
    b.insert(100, 43);
    b.insert(-1, 44);
    trace(Std.string(b));
    var c = [10, 20, 30, 40, 50];
    trace(c.slice(-2) + " " + c.slice(-4, -1) + " " + c.slice(1, -10) + " " + c.slice(-100) + " " + c.slice(3, 2));
    trace(c.concat([]) + " " + c.concat([60]).length + " " + [].concat(c).join("|"));
    var d = [5, 1, 5, 2, 5];
    trace(d.indexOf(5) + " " + d.indexOf(5, 1) + " " + d.indexOf(5, -2) + " " + d.indexOf(7));
    trace(d.lastIndexOf(5) + " " + d.lastIndexOf(5, 3) + " " + d.lastIndexOf(5, -2) + " " + d.lastIndexOf(5, -100));
    var n:Array<Null<Int>> = [1, null, 3];
    trace(n.join("-"));
    var r = ["x", "y", "z"];
    r.reverse();
    trace(r.join(""));
    trace([1, 2, 3, 4].map(function(x) return x * x) + " " + [1, 2, 3, 4, 5, 6].filter(function(x) return x % 3 == 0));
    var words = ["delta", "alpha", "echo", "charlie", "bravo", "golf", "foxtrot", "hotel", "india", "kilo", "juliet"];
    words.sort(function(x, y) return x < y ? -1 : x > y ? 1 : 0);
    trace(words.join(","));
    words.sort(function(x, y) return x.length != y.length ? y.length - x.length : (x < y ? -1 : 1));
    trace(words.join(","));
    var nums = [for (i in 0...40) (i * 37) % 41 - 20];
    nums.sort(function(x, y) return y - x);
    trace(nums.slice(0, 5) + " " + nums.slice(-5));
    var floats = [3.5, -1.25, 1e10, -0.5, 0.5, 2.0, -7.0, 100.0, 0.1, 9.75, -3.0];
    floats.sort(function(x, y) return x < y ? -1 : (x > y ? 1 : 0));
    trace(floats.join(" "));
    trace("end");
  }
}
