// Script-built display objects bound to library symbols: a class bound to the symbol exported as
// "Star" shows the symbol's star as soon as it is made, a class derived from it takes the same
// symbol, and a class with no symbol gets an empty sprite. The library movie is written by
// assets.py; expected.txt is written by hand from the star's points. Both stars stay on the stage
// (the star at 0, the derived one at x 200) for the drawn check against shapely
// (conformance/drawing_test.cpp, star_oracle.py).
import flash.display.Sprite;
import flash.geom.Point;

@:bind class Star extends Sprite {}

class BigStar extends Star {}

class Plain extends Sprite {}

class Main {
  static function describe(s:Sprite):String {
    return s.numChildren + " " + s.width + " " + s.height;
  }

  static function main() {
    var star = new Star();
    var big = new BigStar();
    var plain = new Plain();
    flash.Lib.trace(describe(star));
    flash.Lib.trace(describe(big));
    flash.Lib.trace(describe(plain));
    flash.Lib.trace(Std.isOfType(big, Star) + " " + Std.isOfType(star, BigStar));
    var holder = new Sprite();
    holder.addChild(star);
    big.x = 200;
    holder.addChild(big);
    // Inside a point of the star, and inside its bounds but outside the star.
    flash.Lib.trace(holder.getObjectsUnderPoint(new Point(50, 50)).length);
    flash.Lib.trace(holder.getObjectsUnderPoint(new Point(50, 20)).length);
    flash.Lib.trace(holder.getObjectsUnderPoint(new Point(10, 10)).length);
    flash.Lib.trace(holder.getObjectsUnderPoint(new Point(250, 95)).length);
    flash.Lib.trace(holder.getObjectsUnderPoint(new Point(215, 85)).length);
    var found = holder.getObjectsUnderPoint(new Point(250, 50));
    flash.Lib.trace(found.length + " " + (found[0].parent == big));
    flash.Lib.current.addChild(holder);
  }
}
