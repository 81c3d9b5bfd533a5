// Maps keyed by Int and by object: the flash target keeps them in flash.utils.Dictionary. No target
// promises an iteration order, so loops collect and sort what they see.
class Node {
  public var id:Int;

  public function new(id:Int) {
    this.id = id;
  }
}

class IntMaps {
  static function sortedKeys(m:Map<Int, Int>):Array<Int> {
    var keys = [for (k in m.keys()) k];
    keys.sort(function(a, b) return a - b);
    return keys;
  }

  static function main() {
    var m = new Map<Int, Int>();
    for (i in -20...21) m.set(i * 13, i);
    trace(m.get(0) + " " + m.get(-260) + " " + m.get(260) + " " + (m.get(1) == null) + " " + m.exists(13) + " " + m.exists(14));
    var keys = sortedKeys(m);
    trace(keys.length + " " + keys[0] + " " + keys[1] + " " + keys[40]);
    var sum = 0;
    for (v in m) sum += v;
    trace(sum);
    m.set(13, 100);
    trace(m.get(13) + " " + sortedKeys(m).length);
    for (k in sortedKeys(m)) if (k % 2 == 0) m.remove(k);
    keys = sortedKeys(m);
    trace(keys.length + " " + keys.slice(0, 4).join(",") + " " + m.remove(26) + " " + m.remove(13));

    var big = new Map<Int, Int>();
    for (i in 0...2000) big.set(i * i, i);
    var hits = 0;
    for (i in 0...2000) if (big.get(i * i) == i) hits++;
    trace(hits + " " + big.exists(3) + " " + sortedKeys(big)[1999]);
    var copy = big.copy();
    copy.remove(0);
    trace(big.exists(0) + " " + copy.exists(0) + " " + sortedKeys(copy).length);
    big.clear();
    trace(sortedKeys(big).length + " " + big.exists(1));

    var nodes = [for (i in 0...30) new Node(i)];
    var byNode = new Map<Node, String>();
    for (n in nodes) byNode.set(n, "v" + n.id);
    byNode.set(nodes[3], "three");
    trace(byNode.get(nodes[3]) + " " + byNode.get(nodes[29]) + " " + byNode.exists(new Node(3)));
    var ids = [for (n in byNode.keys()) n.id];
    ids.sort(function(a, b) return a - b);
    trace(ids.length + " " + ids[0] + " " + ids[29]);
    var texts = [for (v in byNode) v];
    texts.sort(Reflect.compare);
    trace(texts.slice(0, 3).join(","));
    for (i in 0...10) byNode.remove(nodes[i * 3]);
    trace([for (n in byNode.keys()) n].length + " " + byNode.exists(nodes[3]) + " " + byNode.exists(nodes[4]));
    trace("end");
  }
}
