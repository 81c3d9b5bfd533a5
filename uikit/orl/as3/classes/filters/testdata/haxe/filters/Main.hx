// Filters on display objects of a white 400 x 300 stage: a picture of three coloured bars under
// blurs of each quality, a colour matrix and a displacement map in each mode, and black squares
// under drop shadows at known angles and distances, a knocked-out glow and a bevel.
// filter_oracle.py computes the same from the public definitions; the test compares the frames.
import flash.display.Sprite;
import flash.filters.BevelFilter;
import flash.filters.BitmapFilter;
import flash.filters.BlurFilter;
import flash.filters.ColorMatrixFilter;
import flash.filters.DropShadowFilter;
import flash.filters.GlowFilter;

class Main {
  // The bars' colours, each 10 x 40 pixels, 5 apart (the oracle's BARS).
  static var BARS = [0xFF0000, 0x00C000, 0x2040FF];

  static function place(s:Sprite, filter:BitmapFilter, x:Int, y:Int) {
    s.x = x;
    s.y = y;
    s.filters = [filter];
    flash.Lib.current.addChild(s);
  }

  static function bars(filter:BitmapFilter, x:Int, y:Int) {
    var s = new Sprite();
    for (i in 0...BARS.length) {
      s.graphics.beginFill(BARS[i]);
      s.graphics.drawRect(i * 15, 0, 10, 40);
      s.graphics.endFill();
    }
    place(s, filter, x, y);
  }

  static function square(filter:BitmapFilter, x:Int, y:Int) {
    var s = new Sprite();
    s.graphics.beginFill(0x000000);
    s.graphics.drawRect(0, 0, 40, 40);
    s.graphics.endFill();
    place(s, filter, x, y);
  }

  static function main() {
    bars(new BlurFilter(5, 5, 1), 20, 20);
    bars(new BlurFilter(9, 9, 1), 100, 20);
    bars(new BlurFilter(9, 9, 2), 180, 20);
    bars(new BlurFilter(9, 9, 3), 260, 20);
    bars(new ColorMatrixFilter([0.5, 0.25, 0, 0, 20, 0, 1, 0, 0, -10, 0.2, 0.2, 0.2, 0, 0, 0, 0, 0, 1, 0]), 330, 20);

    square(new DropShadowFilter(10, 30, 0x000000, 1, 4, 4, 1, 1, false, false, true), 20, 150);
    square(new DropShadowFilter(8, 120, 0x000000, 1, 2, 2, 1, 1, false, false, true), 110, 150);
    square(new GlowFilter(0x0000FF, 1, 8, 8, 2, 1, false, true), 200, 150);
    square(new BevelFilter(6, 45, 0xFF0000, 1, 0x0000FF, 1, 2, 2, 1, 1, cast "outer"), 300, 150);
    // A map under which every pixel takes the colour 8 to its right: red 0 with scale -16 is
    // (0 - 128) x -16 / 256.
    var map = new flash.display.BitmapData(40, 40, false, 0x008080);
    var modes = ["wrap", "clamp", "ignore", "color"];
    for (i in 0...modes.length) {
      bars(new flash.filters.DisplacementMapFilter(map, new flash.geom.Point(0, 0), 1, 2, -16, 0, cast modes[i], 0xFF00FF, 1), 20 + 80 * i, 230);
    }
    trace("drawn");
  }
}
