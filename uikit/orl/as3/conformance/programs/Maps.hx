// Map with String, Int and object keys. No target promises an iteration order, so every loop over
// a map collects what it sees and sorts it before printing. A missing key is tested against null,
// never printed: the movie's maps hold undefined there, which a string concatenation spells out.
class Key {
  public var name:String;

  public function new(name:String) {
    this.name = name;
  }
}

class Maps {
  static function sortedKeys<T>(m:Map<String, T>):String {
    var keys = [for (k in m.keys()) k];
    keys.sort(Reflect.compare);
    return keys.join(",");
  }

  static function main() {
    var ages = new Map<String, Int>();
    ages.set("ada", 36);
    ages.set("alan", 41);
    ages["grace"] = 85;
    ages.set("ada", 37);
    trace(ages.get("ada") + " " + ages["grace"] + " " + (ages.get("nobody") == null));
    trace(ages.exists("alan") + " " + ages.exists("Alan"));
    trace(sortedKeys(ages));
    var sum = 0;
    for (v in ages) sum += v;
    trace(sum);
    var pairs = [for (k => v in ages) k + "=" + v];
    pairs.sort(Reflect.compare);
    trace(pairs.join(" "));
    trace(ages.remove("alan") + " " + ages.remove("alan") + " " + sortedKeys(ages));

    // Keys that name members of a plain object must still be ordinary keys.
    var odd = new Map<String, String>();
    odd.set("toString", "t");
    odd.set("hasOwnProperty", "h");
    odd.set("", "empty");
    odd.set("constructor", "c");
    trace(odd.get("toString") + odd.get("hasOwnProperty") + odd.get("constructor") + " " + odd.get(""));
    trace(odd.exists("valueOf") + " " + odd.exists("toString") + " " + odd.exists(""));
    trace(sortedKeys(odd));
    trace(odd.remove("toString") + " " + odd.exists("toString") + " " + (odd.get("toString") == null));

    var squares = new Map<Int, Int>();
    for (i in -3...5) squares.set(i * 7, i * i);
    trace(squares.get(21) + " " + squares.get(-21) + " " + squares.get(0) + " " + (squares.get(1) == null));
    var ints = [for (k in squares.keys()) k];
    ints.sort(function(a, b) return a - b);
    trace(Std.string(ints));
    var counted = 0;
    for (k in squares.keys()) if (squares.get(k) > 3) counted++;
    trace(counted);
    squares.remove(0);
    trace(squares.exists(0) + " " + squares.exists(7) + " " + [for (k in squares.keys()) k].length);

    var literal = ["one" => 1, "two" => 2, "three" => 3];
    trace(literal["two"] + literal["three"]);
    var copy = literal.copy();
    copy.set("four", 4);
    trace(sortedKeys(literal) + " / " + sortedKeys(copy));
    copy.clear();
    trace([for (k in copy.keys()) k].length + " " + copy.exists("one") + " " + literal.exists("one"));

    var a = new Key("a");
    var b = new Key("a");
    var byKey = new Map<Key, Int>();
    byKey.set(a, 1);
    byKey.set(b, 2);
    trace(byKey.get(a) + " " + byKey.get(b) + " " + byKey.exists(new Key("a")));

    var nested = new Map<String, Array<Int>>();
    for (w in ["ab", "cd", "ae", "cf", "ag"]) {
      var first = w.charAt(0);
      if (!nested.exists(first)) nested.set(first, []);
      nested.get(first).push(w.charCodeAt(1));
    }
    trace(Std.string(nested.get("a")) + " " + Std.string(nested.get("c")));
    trace("end");
  }
}
