// Geometry: flash.geom's Point, Rectangle, Matrix and Vector3D on 200 generated inputs per
// operation, each result traced as "op i: values". geometry_oracle.py runs the same generator
// and computes the expected values with numpy from the classes' public definitions (a Matrix is
// [[a, c, tx], [b, d, ty]]).
import flash.geom.Matrix;
import flash.geom.Point;
import flash.geom.Rectangle;
import flash.geom.Vector3D;

class Geometry {
  static inline var COUNT = 200;
  // A 32-bit linear congruential generator, in doubles: every step is exact.
  static var state:Float = 20261215;

  static function next():Float {
    state = (state * 1664525 + 1013904223) % 4294967296;
    return state / 4294967296;
  }

  // A number in [-100, 100).
  static function num():Float {
    return next() * 200 - 100;
  }

  static function out(op:String, i:Int, values:Array<Dynamic>) {
    var text = op + " " + i + ":";
    for (v in values) text += " " + v;
    trace(text);
  }

  static function point():Point {
    return new Point(num(), num());
  }

  static function rect():Rectangle {
    return new Rectangle(num(), num(), num(), num());
  }

  static function matrix():Matrix {
    return new Matrix(num() / 50, num() / 50, num() / 50, num() / 50, num(), num());
  }

  static function vector():Vector3D {
    return new Vector3D(num(), num(), num(), num());
  }

  static function pts(p:Point):Array<Dynamic> {
    return [p.x, p.y];
  }

  static function rects(r:Rectangle):Array<Dynamic> {
    return [r.x, r.y, r.width, r.height];
  }

  static function mats(m:Matrix):Array<Dynamic> {
    return [m.a, m.b, m.c, m.d, m.tx, m.ty];
  }

  static function vecs(v:Vector3D):Array<Dynamic> {
    return [v.x, v.y, v.z, v.w];
  }

  static function main() {
    for (i in 0...COUNT) {
      var p = point(), q = point();
      out("padd", i, pts(p.add(q)));
      out("psub", i, pts(p.subtract(q)));
      out("pdist", i, [Point.distance(p, q)]);
      out("pinterp", i, pts(Point.interpolate(p, q, num() / 50)));
      out("ppolar", i, pts(Point.polar(num(), num() / 10)));
      // Thickness positive, negative and zero in turn.
      var t = num();
      t = i % 3 == 0 ? Math.abs(t) : (i % 3 == 1 ? -Math.abs(t) : 0);
      p.normalize(t);
      out("pnorm", i, pts(p));
    }
    for (i in 0...COUNT) {
      // Coordinates rounded to halves, so that edges meet often.
      var r = new Rectangle(Math.round(num() / 10) / 2, Math.round(num() / 10) / 2, Math.round(num() / 5) / 2, Math.round(num() / 5) / 2);
      var s = new Rectangle(Math.round(num() / 10) / 2, Math.round(num() / 10) / 2, Math.round(num() / 5) / 2, Math.round(num() / 5) / 2);
      var px = Math.round(num() / 10) / 2, py = Math.round(num() / 10) / 2;
      out("rcontains", i, [r.contains(px, py)]);
      out("rcontainsrect", i, [r.containsRect(s)]);
      out("rintersects", i, [r.intersects(s)]);
      out("rintersection", i, rects(r.intersection(s)));
      out("runion", i, rects(r.union(s)));
      var c = r.clone();
      c.inflate(num() / 10, num() / 10);
      out("rinflate", i, rects(c));
      c = r.clone();
      c.offset(num(), num());
      out("roffset", i, rects(c));
      c = r.clone();
      c.left = num();
      c.top = num();
      out("rlefttop", i, rects(c));
      c = r.clone();
      c.right = num();
      c.bottom = num();
      out("rrightbottom", i, rects(c));
    }
    for (i in 0...COUNT) {
      var m = matrix(), n = matrix();
      var c = m.clone();
      c.concat(n);
      out("mconcat", i, mats(c));
      c = m.clone();
      c.invert();
      out("minvert", i, mats(c));
      var p = point();
      out("mtransform", i, pts(m.transformPoint(p)));
      out("mdelta", i, pts(m.deltaTransformPoint(p)));
      c = m.clone();
      c.createBox(num() / 20, num() / 20, num() / 10, num(), num());
      out("mbox", i, mats(c));
      c = m.clone();
      c.createGradientBox(num() * 5, num() * 5, num() / 10, num(), num());
      out("mgradient", i, mats(c));
      c = m.clone();
      c.rotate(num() / 10);
      out("mrotate", i, mats(c));
      c = m.clone();
      c.scale(num() / 20, num() / 20);
      out("mscale", i, mats(c));
      c = m.clone();
      c.translate(num(), num());
      out("mtranslate", i, mats(c));
    }
    for (i in 0...COUNT) {
      var v = vector(), w = vector();
      out("vadd", i, vecs(v.add(w)));
      out("vsub", i, vecs(v.subtract(w)));
      out("vcross", i, vecs(v.crossProduct(w)));
      out("vdot", i, [v.dotProduct(w)]);
      out("vangle", i, [Vector3D.angleBetween(v, w)]);
      var c = v.clone();
      var length = c.normalize();
      var values:Array<Dynamic> = [length];
      out("vnorm", i, values.concat(vecs(c)));
      c = v.clone();
      c.scaleBy(num() / 10);
      out("vscale", i, vecs(c));
      c = v.clone();
      c.project();
      out("vproject", i, vecs(c));
    }
    trace("end");
  }
}
