// GeometryEdges: the language's own quirks of flash.geom, rows written from the ActionScript 3
// reference (haxe's interpreter has no flash.geom): each trace's expected text follows it in a
// "// =" comment, from which GeometryEdges.expected.txt is written (an edit that moves lines
// must write it again).
import flash.geom.Matrix;
import flash.geom.Point;
import flash.geom.Rectangle;
import flash.geom.Vector3D;

class GeometryEdges {
  static function nullError(f:Void->Void):String {
    try {
      f();
    } catch (e:flash.errors.TypeError) {
      return "TypeError " + e.errorID;
    }
    return "no error";
  }

  static function main() {
    trace(new Point()); // = (x=0, y=0)
    trace(new Point(1, 2.5)); // = (x=1, y=2.5)
    var p = new Point(3, 4);
    p.normalize(10);
    trace(p); // = (x=6, y=8)
    p = new Point(3, 4);
    p.normalize(-5);
    trace(p); // = (x=-3, y=-4)
    p = new Point(-0.0, 0);
    p.normalize(10);
    trace(1 / p.x); // = Infinity
    trace(new Point(Math.NaN, 0).equals(new Point(Math.NaN, 0))); // = false
    trace(new Point(0, 0).equals(new Point(-0.0, 0))); // = true
    trace(Point.interpolate(new Point(0, 0), new Point(10, 20), 0.5)); // = (x=5, y=10)
    trace(Point.interpolate(new Point(0, 0), new Point(10, 20), 2)); // = (x=-10, y=-20)
    trace(Point.polar(2, 0)); // = (x=2, y=0)
    var q = new Point(7, 8);
    trace(nullError(function() q.subtract(null)) + " " + q); // = TypeError 1009 (x=7, y=8)
    trace(nullError(function() q.add(null))); // = TypeError 1009
    trace(nullError(function() Point.distance(q, null))); // = TypeError 1009

    var r = new Rectangle(0, 0, 10, 10);
    trace(r.contains(0, 0) + " " + r.contains(10, 5) + " " + r.contains(5, 10) + " " + r.contains(9.999, 9.999)); // = true false false true
    var touching = new Rectangle(10, 0, 5, 5);
    trace(r.intersects(touching) + " " + r.intersection(touching)); // = true (x=10, y=0, w=0, h=5)
    var thin = new Rectangle(2, 2, 0, 5);
    trace(r.intersects(thin) + " " + r.intersection(thin)); // = false (x=0, y=0, w=0, h=0)
    trace(new Rectangle().union(new Rectangle(5, 5, 1, 1))); // = (x=5, y=5, w=1, h=1)
    trace(new Rectangle(1, 1, 2, 2).union(new Rectangle())); // = (x=1, y=1, w=2, h=2)
    var e = new Rectangle(10, 0, 5, 5);
    e.left = 12;
    trace(e); // = (x=12, y=0, w=3, h=5)
    e.right = 20;
    trace(e); // = (x=12, y=0, w=8, h=5)
    var negative = new Rectangle(0, 0, -5, 5);
    trace(negative.isEmpty() + " " + negative.contains(-1, 1) + " " + negative.contains(0, 1)); // = true false false
    var kept = new Rectangle(1, 2, 3, 4);
    kept.setEmpty();
    trace(kept); // = (x=1, y=2, w=3, h=4)
    trace(new Rectangle(Math.NaN, 0, 1, 1).equals(new Rectangle(Math.NaN, 0, 1, 1))); // = false
    trace(r.containsRect(new Rectangle(0, 0, 10, 10)) + " " + r.containsRect(new Rectangle(5, 5, 0, 0)) + " " + r.containsRect(new Rectangle(50, 5, 0, 0))); // = true true false
    trace(r.topLeft + " " + r.bottomRight + " " + r.size); // = (x=0, y=0) (x=10, y=10) (x=10, y=10)
    trace(nullError(function() r.topLeft = null) + " " + r); // = TypeError 1009 (x=0, y=0, w=10, h=10)

    var m = new Matrix(2, 0, 0, 4, 10, 20);
    m.invert();
    trace(m); // = (a=0.5, b=0, c=0, d=0.25, tx=-5, ty=-5)
    m = new Matrix(0, 0, 0, 0, 3, 4);
    m.invert();
    trace(m); // = (a=1, b=0, c=0, d=1, tx=-3, ty=-4)
    m = new Matrix();
    m.createBox(2, 3);
    trace(m); // = (a=2, b=0, c=0, d=3, tx=0, ty=0)
    m.createBox(2, 3);
    trace(m); // = (a=4, b=0, c=0, d=9, tx=0, ty=0)
    m = new Matrix(5, 6, 7, 8, 9, 10);
    m.createGradientBox(100, 50);
    trace(m); // = (a=0.06103515625, b=0, c=0, d=0.030517578125, tx=50, ty=25)
    m = new Matrix(1, 2, 3, 4, 5, 6);
    m.concat(m);
    trace(m); // = (a=7, b=10, c=15, d=22, tx=28, ty=40)
    m = new Matrix();
    m.rotate(Math.PI / 2);
    trace(Math.abs(m.a) < 1e-15 && m.b == 1 && m.c == -1 && Math.abs(m.d) < 1e-15); // = true
    trace(nullError(function() m.transformPoint(null))); // = TypeError 1009
    trace(new Matrix()); // = (a=1, b=0, c=0, d=1, tx=0, ty=0)

    trace(Vector3D.X_AXIS.crossProduct(Vector3D.Y_AXIS) + " " + Vector3D.X_AXIS.crossProduct(Vector3D.Y_AXIS).w); // = (x=0, y=0, z=1) 0
    trace(Vector3D.Y_AXIS.crossProduct(Vector3D.X_AXIS)); // = (x=0, y=0, z=-1)
    trace(new Vector3D(1, 2, 3, 4).add(new Vector3D(1, 1, 1, 1)).w); // = 0
    var v = new Vector3D(3, 0, 4);
    trace(v.normalize() + " " + v); // = 5 (x=0.6, y=0, z=0.8)
    v = new Vector3D(0, 0, 0);
    trace(v.normalize() + " " + v); // = 0 (x=NaN, y=NaN, z=NaN)
    trace(new Vector3D(0, 0, 0).nearEquals(new Vector3D(0.1, 0, 0), 0.1) + " " + new Vector3D(0, 0, 0).nearEquals(new Vector3D(0.1, 0, 0), 0.11)); // = false true
    trace(new Vector3D(1, 2, 3, 4).equals(new Vector3D(1, 2, 3, 5)) + " " + new Vector3D(1, 2, 3, 4).equals(new Vector3D(1, 2, 3, 5), true)); // = true false
    v = new Vector3D(2, 4, 6, 2);
    v.project();
    trace(v + " " + v.w); // = (x=1, y=2, z=3) 2
    trace(Vector3D.angleBetween(Vector3D.X_AXIS, Vector3D.Y_AXIS) == Math.PI / 2); // = true
    trace(Vector3D.angleBetween(Vector3D.X_AXIS, Vector3D.X_AXIS)); // = 0
    trace(new Vector3D(1, 2, 3, 4)); // = (x=1, y=2, z=3)
    Vector3D.X_AXIS.x = 5;
    trace(Vector3D.X_AXIS.x); // = 5
    Vector3D.X_AXIS.x = 1;
    trace(nullError(function() v.incrementBy(null)) + " " + v); // = TypeError 1009 (x=1, y=2, z=3)
    trace("end"); // = end
  }
}
