// Filters whose every pixel is known, on a white 400 x 300 stage: the three bars of the filters
// case under displacement maps of each mode with map channel values 0, 64, 128 and 255 and other
// channels, under small blurs of several passes, and black squares under a drop shadow that hides
// its object and one that knocks it out. filters_exact_oracle.py computes the frame from the
// filters' public definitions; no two filtered areas overlap.
import flash.display.BitmapData;
import flash.display.Sprite;
import flash.filters.BitmapFilter;
import flash.filters.BlurFilter;
import flash.filters.DisplacementMapFilter;
import flash.filters.DropShadowFilter;
import flash.geom.Point;

class Main {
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

  static function displaced(mapColor:Int, componentX:Int, componentY:Int, scaleX:Float, scaleY:Float, mode:String, x:Int, y:Int) {
    var map = new BitmapData(40, 40, false, mapColor);
    bars(new DisplacementMapFilter(map, new Point(0, 0), componentX, componentY, scaleX, scaleY, cast mode, 0xFF00FF, 1), x, y);
  }

  static function main() {
    // Each mode with red 0, 64, 128 and 255 moving x by 32 (the filter's area reaches 16 pixels
    // past the object's right edge), six to a row.
    var modes = ["wrap", "clamp", "ignore", "color"];
    var values = [0, 64, 128, 255];
    for (i in 0...16) {
      displaced((values[i % 4] << 16) | 0x8080, 1, 2, 32, 0, modes[Std.int(i / 4)], 5 + 60 * (i % 6), 5 + 45 * Std.int(i / 6));
    }
    // The other channels: blue across and red down; green across and blue down; alpha across.
    displaced(0x40C0C0, 4, 1, 32, 32, "clamp", 5, 140);
    displaced(0x00FF40, 2, 4, 16, 32, "color", 65, 140);
    displaced(0x808080, 8, 2, 16, 16, "wrap", 125, 140);
    // Blurs under 32 square pixels, of two and three passes.
    bars(new BlurFilter(5, 5, 2), 200, 150);
    bars(new BlurFilter(4, 6, 3), 290, 150);
    // A red shadow that hides its object, and one that knocks it out.
    square(new DropShadowFilter(10, 45, 0xFF0000, 1, 4, 4, 1, 1, false, false, true), 30, 230);
    square(new DropShadowFilter(10, 45, 0xFF0000, 1, 4, 4, 1, 1, false, true, false), 130, 230);
    trace("drawn");
  }
}
