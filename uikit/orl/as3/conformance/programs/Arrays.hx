// Arrays: growth and shrinking at both ends, splice and slice (negative counts and starts), concat, sorting with comparators
// (over distinct keys: no target promises a stable sort), searching, and the iterators.
class Arrays {
  static function main() {
    var a = [5, 3, 8];
    trace(a.push(1) + " " + a);
    trace(a.pop() + " " + a);
    a.unshift(9);
    trace(a.shift() + " " + a.length);
    a.insert(1, 4);
    trace(Std.string(a));
    trace(a.remove(8) + " " + a.remove(42) + " " + a);
    var b = [0, 1, 2, 3, 4, 5, 6, 7];
    var removed = b.splice(2, 3);
    trace(removed + " " + b);
    trace(b.splice(-2, 1) + " " + b);
    var c = [10, 20, 30, 40, 50];
    trace(c.slice(1, 3) + " " + c.slice(3) + " " + c.slice(-2));
    trace(c.slice(2, 1).length);
    var d = c.concat([60, 70]);
    trace(d.length + " " + c.length + " " + d[6]);
    trace(c.indexOf(30) + " " + c.indexOf(31) + " " + [1, 2, 1].lastIndexOf(1));
    trace(c.contains(40) + " " + c.contains(41));
    // A negative count removes nothing; a start before the first element searches from it.
    var kept = [1, 2, 3, 4];
    trace(kept.splice(1, -1).length + " " + kept + " " + kept.splice(1, 9) + " " + kept);
    trace([1, 10, 10, 1].indexOf(10, -2) + " " + [1, 10, 10, 1].indexOf(10, -5) + " " + [1, 10, 10, 1].indexOf(10, -9));
    var r = c.copy();
    r.reverse();
    trace(r.join("-") + " " + c.join("-"));

    var nums = [42, -7, 19, 0, 3, 100, -50];
    nums.sort(function(x, y) return x - y);
    trace(Std.string(nums));
    nums.sort(function(x, y) return y - x);
    trace(Std.string(nums));
    var words = ["pear", "Fig", "apple", "kiwi", "banana"];
    words.sort(Reflect.compare);
    trace(words.join(" "));
    words.sort(function(x, y) return x.length != y.length ? x.length - y.length : Reflect.compare(x, y));
    trace(words.join(" "));

    var total = 0;
    for (n in nums) total += n;
    trace(total);
    var pairs = [];
    for (i => w in words) if (i % 2 == 0) pairs.push(i + "=" + w);
    trace(pairs.join(","));
    var it = [7, 8, 9].iterator();
    var seen = "";
    while (it.hasNext()) seen += it.next();
    trace(seen);
    trace(Std.string([for (x in 0...6) if (x % 2 == 1) x * 10]));
    trace(Std.string(nums.filter(function(x) return x > 0).map(function(x) return x * 2)));
    var grid = [for (y in 0...3) [for (x in 0...3) x + y * 3]];
    trace(grid[2][1] + " " + grid.length + " " + grid[1]);
    var sparse = [1];
    sparse[3] = 4;
    trace(sparse.length + " " + sparse[3]);
    var e:Array<String> = [];
    trace(e.length + " " + (e.pop() == null) + " [" + e.join(",") + "]");
    trace("end");
  }
}
