// Int and object maps, which the SWF target keeps in flash.utils.Dictionary: negative and large
// keys, a table that grows past 10^4 entries and loses half of them, exists and remove, and
// object keys by identity. Keys are sorted before printing, since the two targets enumerate
// their tables in different orders.
class Main {
  static function sortedKeys(m:Map<Int, String>):Array<Int> {
    var keys = [for (k in m.keys()) k];
    keys.sort(function(a, b) return a < b ? -1 : a > b ? 1 : 0);
    return keys;
  }

  static function main() {
    var m = new Map<Int, String>();
    var edges = [0, -1, 1, -2147483648, 2147483647, 65536, -65536, 1000000007];
    for (k in edges) m.set(k, "v" + k);
    trace(sortedKeys(m).join(","));
    for (k in edges) trace(k, m.get(k), m.exists(k));
    trace(m.exists(2), m.get(2));
    m.set(-1, "again");
    trace(m.get(-1), sortedKeys(m).length);
    trace(m.remove(65536), m.remove(65536), m.exists(65536));

    var big = new Map<Int, String>();
    for (i in 0...10000) big.set(i * 7 - 35000, "n" + i);
    var removed = 0;
    for (i in 0...10000) if (i % 2 == 0 && big.remove(i * 7 - 35000)) removed++;
    var keys = sortedKeys(big);
    var sum = 0;
    for (k in keys) sum += k;
    trace(removed, keys.length, keys[0], keys[keys.length - 1], sum);
    trace(big.get(-34993), big.get(-35000), big.exists(34993), big.exists(34986));

    var a = {name: "a"};
    var b = {name: "a"};
    var o = new Map<{}, String>();
    o.set(a, "first");
    o.set(b, "second");
    o.set(a, "third");
    var count = 0;
    for (k in o.keys()) count++;
    trace(count, o.get(a), o.get(b), o.exists({}));
    trace(o.remove(a), o.exists(a), o.get(b));
    var values = [for (v in o) v];
    trace(values.join(","));
  }
}
