// Typed vectors through compiled code: growth at both ends, copies, searches, text, the sort
// of each element kind and the type test against Vector itself (the interpreter has no
// flash.Vector: the expected lines are written).
import flash.Vector;

class VectorMethods {
  static function main() {
    var v = new Vector<Int>();
    v.push(10);
    v.push(9);
    v.push(1);
    trace(v.join(",") + " " + v.length);
    v.sort(function(a, b) return a - b);
    trace(v.join(","));
    var w = v.concat(new Vector<Int>());
    w.reverse();
    trace(w.join("-") + " " + v.indexOf(9) + " " + v.lastIndexOf(7));
    trace(v.pop() + " " + v.shift() + " " + v.length);
    v.unshift(4);
    trace(v.join(","));
    var s = new Vector<String>();
    s.push("b");
    s.push("A");
    s.push("a");
    trace(s.slice(1).join("|") + " " + s.indexOf("a"));
    var n = new Vector<Float>();
    n.push(2.5);
    n.push(-1);
    n.push(0.5);
    n.sort(function(a, b) return a < b ? -1 : (a > b ? 1 : 0));
    trace(n.join(" "));
    var f:Vector<Int> = untyped v.filter(function(x, i, all) return x > 5);
    var m:Vector<Int> = untyped v.map(function(x, i, all) return x * 2);
    trace(f.length + " " + m.join(","));
    var spliced:Dynamic = v;
    spliced.splice(0, 1, 7, 8);
    trace(v.join(","));
    // Every vector is a Vector, whatever its element type; other values are not.
    var any:Class<Vector<flash.AnyType>> = Vector.typeReference();
    trace(Std.isOfType(s, any) + " " + Std.isOfType(n, any) + " " + Std.isOfType(new Vector<Vector<Int>>(), any) + " "
      + Std.isOfType([1], any) + " " + Std.isOfType(null, any));
    trace("end");
  }
}
