// Points of a 3D object and of a flat child inside it, on a 400 x 300 stage under the stage's
// default perspective (field of view 55 degrees, projection centre at the stage centre): the
// expected answers are projected here by hand, the documented way, not asked of the player.
import flash.display.Sprite;
import flash.geom.Point;

class Main {
  // The focal length of a 55 degree field of view over a 400 px wide stage.
  static var f = 200 / Math.tan(27.5 * Math.PI / 180);
  static var cx = 200.0;
  static var cy = 150.0;

  static function say(s:String) {
    trace(s);
  }

  // Stage point of the point (u, v, w) of the turned sprite's 3D space: turned by rotationY
  // about its origin (x goes to (x cos a, -x sin a) in x and z), moved by its x, y, z and its
  // flat parent's x, y, then seen from the eye at z = -f: c + f (p - c) / (f + z).
  static function project(u:Float, v:Float, turn:Float, tx:Float, ty:Float, tz:Float):Point {
    var a = turn * Math.PI / 180;
    var x = tx + u * Math.cos(a), y = ty + v, z = tz - u * Math.sin(a);
    var k = f / (f + z);
    return new Point(cx + (x - cx) * k, cy + (y - cy) * k);
  }

  static function near(name:String, got:Point, want:Point, tolerance:Float) {
    if (Math.abs(got.x - want.x) <= tolerance && Math.abs(got.y - want.y) <= tolerance) say(name + " ok");
    else say(name + " got (" + got.x + ", " + got.y + ") want (" + want.x + ", " + want.y + ")");
  }

  static function main() {
    // Grandparent flat at (100, 50); the parent at (60, 30, -60) turned by rotationY 40 holds a
    // 100 x 80 fill and a flat child at (10, 5) with a 40 x 30 fill.
    var g = new Sprite();
    g.x = 100;
    g.y = 50;
    var p = new Sprite();
    p.graphics.beginFill(0x000000);
    p.graphics.drawRect(0, 0, 100, 80);
    p.graphics.endFill();
    p.x = 60;
    p.y = 30;
    p.z = -60;
    p.rotationY = 40;
    var c = new Sprite();
    c.graphics.beginFill(0xFF0000);
    c.graphics.drawRect(0, 0, 40, 30);
    c.graphics.endFill();
    c.x = 10;
    c.y = 5;
    p.addChild(c);
    g.addChild(p);
    flash.Lib.current.addChild(g);

    var tx = 160.0, ty = 80.0, tz = -60.0, turn = 40.0;
    var pAt = project(50, 40, turn, tx, ty, tz);
    var cAt = project(10 + 20, 5 + 10, turn, tx, ty, tz);
    near("turned localToGlobal", p.localToGlobal(new Point(50, 40)), pAt, 0.1);
    near("child localToGlobal", c.localToGlobal(new Point(20, 10)), cAt, 0.1);
    near("turned globalToLocal", p.globalToLocal(pAt), new Point(50, 40), 0.1);
    near("child globalToLocal", c.globalToLocal(cAt), new Point(20, 10), 0.1);

    // The fill's left edge, nearer the eye, shows left of x 160 (the flat rectangle's edge),
    // its right edge, farther, left of x 260: (156, 120) hits the drawn fill, (257, 120) does
    // not, though the flat rectangle holds the second and not the first.
    var left = project(0, 40, turn, tx, ty, tz), right = project(100, 40, turn, tx, ty, tz);
    say("projected edges " + (left.x < 156 && right.x < 257 && left.x > 150 && right.x > 250 ? "as planned" : left.x + " " + right.x));
    say("turned hits (156, 120) " + p.hitTestPoint(156, 120, true) + ", (257, 120) " + p.hitTestPoint(257, 120, true));
    say("grandparent hits (156, 120) " + g.hitTestPoint(156, 120, true) + ", (257, 120) " + g.hitTestPoint(257, 120, true));
    say("child hits its centre " + c.hitTestPoint(cAt.x, cAt.y, true) + ", the turned fill's centre " +
        c.hitTestPoint(pAt.x + 25, pAt.y + 25, true));
  }
}
