// DisplayMeasures: what layout code reads of script drawings and angles. getRect measures a
// Sprite's or Shape's own drawing by its edges (getBounds adds half of each line's width), a
// container's rectangle holds its drawing and its children's in any object's space, and a
// rotation reads back kept in -180...180. haxe's interpreter has no flash.display: each expected
// text follows its trace in a "// =" comment, from which DisplayMeasures.expected.txt is written.
import flash.display.Shape;
import flash.display.Sprite;
import flash.geom.Rectangle;

class DisplayMeasures {
  static function r(x:Rectangle):String {
    return x.x + " " + x.y + " " + x.width + " " + x.height;
  }

  // In whole twips: a line's half width reaches the rectangle through single precision.
  static function twips(x:Rectangle):String {
    return r(new Rectangle(Math.round(x.x * 20) / 20, Math.round(x.y * 20) / 20, Math.round(x.width * 20) / 20, Math.round(x.height * 20) / 20));
  }

  static function main() {
    var root = flash.Lib.current;
    var s = new Sprite();
    s.graphics.beginFill(0xFF0000);
    s.graphics.drawRect(10, 20, 30, 40);
    s.graphics.endFill();
    trace(r(s.getRect(s))); // = 10 20 30 40
    trace(r(s.getBounds(s))); // = 10 20 30 40
    var outline = new Shape();
    outline.graphics.lineStyle(4, 0);
    outline.graphics.drawRect(0, 0, 50, 10);
    trace(r(outline.getRect(outline))); // = 0 0 50 10
    trace(twips(outline.getBounds(outline))); // = -2 -2 54 14
    var line = new Shape();
    line.graphics.lineStyle(2, 0);
    line.graphics.moveTo(5, 7);
    line.graphics.lineTo(25, 7);
    trace(r(line.getRect(line))); // = 5 7 20 0

    var box = new Sprite();
    box.x = 100;
    box.y = 50;
    root.addChild(box);
    box.graphics.beginFill(0);
    box.graphics.drawRect(-10, 0, 5, 5);
    box.graphics.endFill();
    var inner = new Sprite();
    inner.x = 5;
    inner.y = 5;
    inner.graphics.beginFill(0);
    inner.graphics.drawRect(0, 0, 20, 10);
    inner.graphics.endFill();
    box.addChild(inner);
    trace(r(box.getRect(box))); // = -10 0 35 15
    trace(r(box.getRect(root))); // = 90 50 35 15
    var other = new Sprite();
    other.x = 40;
    other.y = 10;
    other.scaleX = 2;
    root.addChild(other);
    trace(r(box.getRect(other))); // = 25 40 17.5 15
    trace(r(inner.getRect(other))); // = 32.5 45 10 10
    trace(r(box.getBounds(other))); // = 25 40 17.5 15

    var turned = new Sprite();
    var seen = [];
    for (angle in [270.0, 450.0, -450.0, 190.0, -190.0, 360.0, 180.0, 30.0, -30.0]) {
      turned.rotation = angle;
      seen.push(turned.rotation);
    }
    trace(seen.join(" ")); // = -90 90 -90 -170 170 0 180 30 -30
    trace("end");
  }
}
