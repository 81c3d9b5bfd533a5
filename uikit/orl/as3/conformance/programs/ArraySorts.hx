// Sorting and searching larger arrays. Below ten items the sort goes by insertion, from ten up by
// quicksort; these sort 9 to 300 distinct keys (no target promises a stable sort) with comparators
// over numbers, strings and fields, then search, cut and join the results.
class Item {
  public var key:Int;
  public var name:String;

  public function new(key:Int, name:String) {
    this.key = key;
    this.name = name;
  }
}

class ArraySorts {
  // Distinct values in a scrambled order: i * 7919 modulo the prime 1009.
  static function scrambled(n:Int):Array<Int> {
    return [for (i in 0...n) (i * 7919) % 1009];
  }

  static function ascending(a:Array<Int>):Bool {
    for (i in 1...a.length) if (a[i - 1] >= a[i]) return false;
    return true;
  }

  static function main() {
    for (n in [9, 10, 11, 40, 300]) {
      var a = scrambled(n);
      a.sort(function(x, y) return x - y);
      trace(n + " " + ascending(a) + " " + a[0] + " " + a[a.length - 1] + " " + a.length);
    }
    var a = scrambled(300);
    a.sort(function(x, y) return y - x);
    trace(a.slice(0, 6).join(",") + " ... " + a.slice(-3).join(","));
    a.reverse();
    trace(ascending(a) + " " + a.indexOf(a[100]) + " " + a.lastIndexOf(a[7]) + " " + a.indexOf(-1) + " " + a.indexOf(a[250], 251));

    var words = [for (v in scrambled(60)) "w" + StringTools.lpad(Std.string(v), "0", 4)];
    words.sort(Reflect.compare);
    trace(words.slice(0, 4).join(" ") + " " + words[59]);
    var byLength = ["kiwi", "fig", "banana", "apple", "cherry", "date", "elderberry", "grape", "lime", "mango", "nectarine",
      "orange", "papaya"];
    byLength.sort(function(x, y) return x.length != y.length ? x.length - y.length : Reflect.compare(x, y));
    trace(byLength.join(","));

    var items = [for (v in scrambled(50)) new Item(v, "n" + v)];
    items.sort(function(x, y) return x.key - y.key);
    trace(items[0].name + " " + items[1].name + " " + items[49].name);
    items.sort(function(x, y) return Reflect.compare(x.name, y.name));
    trace(items[0].name + " " + items[1].name + " " + items[49].name);

    var pairs = [for (v in scrambled(30)) [v % 7, v]];
    pairs.sort(function(x, y) return x[0] != y[0] ? x[0] - y[0] : x[1] - y[1]);
    trace(pairs[0] + " " + pairs[1] + " " + pairs[29]);

    var floats = [for (v in scrambled(25)) v / 8 - 40];
    floats.sort(function(x, y) return x < y ? -1 : x > y ? 1 : 0);
    trace(floats[0] + " " + floats[1] + " " + floats[24]);

    var b = scrambled(120);
    var cut = b.splice(20, 50);
    trace(cut.length + " " + b.length + " " + cut[0] + " " + b[20]);
    b.sort(function(x, y) return x - y);
    var joined = b.join("");
    trace(joined.length + " " + b.slice(0, 6).join(""));
    var evens = b.filter(function(x) return x % 2 == 0);
    var halves = evens.map(function(x) return x >> 1);
    trace(evens.length + " " + halves[0] + " " + halves[halves.length - 1]);
    var c = b.concat(cut);
    c.sort(function(x, y) return x - y);
    trace(c.length + " " + ascending(c) + " " + c[119]);
    trace("end");
  }
}
