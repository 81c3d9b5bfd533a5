// Filters applied to bitmap data: blurs, a colour matrix and a glow through BitmapData.applyFilter, into
// a second bitmap and onto the source itself, each result read back by the script with getPixel32
// and traced row by row ("name y: AARRGGBB ..."). bitmap_filter_oracle.py makes the same pictures
// from the same generator and computes the filters from their public definitions. The blurred
// bitmap is also shown on the stage at (SHOW_X, SHOW_Y), so that the frame can be compared too.
import flash.display.Bitmap;
import flash.display.BitmapData;
import flash.filters.BitmapFilter;
import flash.filters.BlurFilter;
import flash.filters.ColorMatrixFilter;
import flash.filters.GlowFilter;
import flash.geom.Point;
import flash.geom.Rectangle;

class BitmapFilters {
  static inline var W = 40;
  static inline var H = 30;
  // The opaque, generated block inside the transparent picture.
  static inline var BLOCK_X = 8;
  static inline var BLOCK_Y = 6;
  static inline var BLOCK_W = 24;
  static inline var BLOCK_H = 18;
  static inline var SHOW_X = 20;
  static inline var SHOW_Y = 10;

  // xorshift32: shifts and exclusive ors only, so every target computes the same words.
  static var state = 20261216;

  static function next():Int {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return state;
  }

  static function hex(v:Int):String {
    return StringTools.hex(v, 8);
  }

  static function dump(name:String, b:BitmapData) {
    for (y in 0...b.height) {
      var row = name + " " + y + ":";
      for (x in 0...b.width) row += " " + hex(b.getPixel32(x, y));
      trace(row);
    }
  }

  // The transparent picture: the generated opaque block, nothing around it. Pixels are drawn in
  // rows, left to right, one generator step each.
  static function picture():BitmapData {
    var b = new BitmapData(W, H, true, 0);
    for (y in 0...BLOCK_H) {
      for (x in 0...BLOCK_W) b.setPixel32(BLOCK_X + x, BLOCK_Y + y, 0xFF000000 | (next() & 0xFFFFFF));
    }
    return b;
  }

  static function into(source:BitmapData, filter:BitmapFilter):BitmapData {
    var out = new BitmapData(W, H, true, 0);
    out.applyFilter(source, source.rect, new Point(0, 0), filter);
    return out;
  }

  static function main() {
    var source = picture();
    var blurred = into(source, new BlurFilter(5, 5, 1));
    dump("blur", blurred);
    // An even blur (its end taps weigh half), twice.
    dump("blur2", into(source, new BlurFilter(4, 6, 2)));
    // A wide one (over 32 square pixels), one axis at a time.
    dump("blur3", into(source, new BlurFilter(9, 7, 1)));
    var matrix = [0.5, 0.25, 0, 0, 20, 0, 1, 0, 0, -10, 0.2, 0.2, 0.2, 0, 0, 0, 0, 0, 0.5, 0];
    dump("matrix", into(source, new ColorMatrixFilter(matrix)));
    // Onto the source itself, shifted: the filtered pixels replace what was there.
    var self = picture();
    self.applyFilter(self, new Rectangle(BLOCK_X, BLOCK_Y, BLOCK_W, BLOCK_H), new Point(BLOCK_X - 4, BLOCK_Y - 2),
      new ColorMatrixFilter(matrix));
    dump("self", self);
    // A red glow around the block: its half-transparent pixels read as straight red.
    dump("glow", into(source, new GlowFilter(0xFF0000, 1, 5, 5, 1, 1)));
    var shown = new Bitmap(blurred);
    shown.x = SHOW_X;
    shown.y = SHOW_Y;
    flash.Lib.current.addChild(shown);
    trace("end");
  }
}
