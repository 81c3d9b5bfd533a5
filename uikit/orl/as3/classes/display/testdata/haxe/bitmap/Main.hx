// BitmapData's pixel methods on 64 x 48 pixels filled from a seeded generator, against
// bitmap_oracle.py's numpy model of the ActionScript 3 definitions (expected.py prints its lines).
// Each result traces the byte sum of its pixels and its first words; errors trace their number.
// The blur of half a pixel reaches two pixels: its own twips, a pixel of passes and half a pixel
// of margin, rounded.
import flash.display.BitmapData;
import flash.display.BitmapDataChannel;
import flash.geom.ColorTransform;
import flash.geom.Point;
import flash.geom.Rectangle;

class Main {
  static var state = 20261216;

  static function next():Int {
    var x = state;
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    state = x;
    return x;
  }

  static function random(w:Int, h:Int, opaque:Bool):BitmapData {
    var b = new BitmapData(w, h, true, 0);
    var v = new flash.Vector<UInt>();
    for (i in 0...w * h) v.push(opaque ? (next() | 0xFF000000) : next());
    b.setVector(b.rect, v);
    return b;
  }

  static function show(name:String, b:BitmapData, ?r:Rectangle) {
    var v = b.getVector(r == null ? b.rect : r);
    var sum = 0.0;
    for (w in v) sum += (w >>> 24) + ((w >>> 16) & 255) + ((w >>> 8) & 255) + (w & 255);
    flash.Lib.trace(name + " " + sum + " " + StringTools.hex(v[0], 8) + " " + StringTools.hex(v[1], 8) + " " + StringTools.hex(v[v.length - 1], 8));
  }

  static function error(name:String, f:Void->Void) {
    try {
      f();
      flash.Lib.trace(name + " ok");
    } catch (e:flash.errors.Error) {
      flash.Lib.trace(name + " " + e.errorID);
    }
  }

  static function main() {
    var a = random(64, 48, false);
    var o = random(64, 48, true);
    show("filled", a);
    show("sub", a, new Rectangle(5, 7, 20, 9));

    var h = a.histogram();
    var line = "histogram";
    for (c in 0...4) {
      var s = 0.0;
      for (i in 0...256) s += h[c][i] * i;
      line += " " + s;
    }
    flash.Lib.trace(line);

    var bounds = new BitmapData(64, 48, true, 0);
    bounds.fillRect(new Rectangle(10, 5, 20, 30), 0xFF336699);
    bounds.setPixel32(50, 40, 0xFF336699);
    var r = bounds.getColorBoundsRect(0xFFFFFFFF, 0xFF336699, true);
    flash.Lib.trace("colorBounds " + r.x + " " + r.y + " " + r.width + " " + r.height);
    r = bounds.getColorBoundsRect(0xFF000000, 0x00000000, false);
    flash.Lib.trace("colorBoundsNot " + r.x + " " + r.y + " " + r.width + " " + r.height);

    for (op in ["<", "<=", ">", ">=", "==", "!="]) {
      var t = new BitmapData(64, 48, true, 0xFF000000);
      t.threshold(a, new Rectangle(0, 0, 40, 30), new Point(3, 2), op, 0x80808080, 0xFF00FF00, 0xF0F0F0F0, true);
      show("threshold" + op, t);
      // Without copySource the pixels that fail keep the destination's colour.
      var k = new BitmapData(64, 48, true, 0xFF336699);
      k.threshold(a, new Rectangle(0, 0, 40, 30), new Point(3, 2), op, 0x80808080, 0xFF00FF00, 0xF0F0F0F0, false);
      show("thresholdKeep" + op, k);
    }

    var c = random(64, 48, false);
    c.copyPixels(o, new Rectangle(4, 4, 30, 20), new Point(10, 12));
    show("copyPixels", c);
    c.copyChannel(a, new Rectangle(0, 0, 50, 40), new Point(6, 3), BitmapDataChannel.RED, BitmapDataChannel.BLUE);
    show("copyChannel", c);
    c.merge(o, new Rectangle(8, 8, 40, 30), new Point(0, 0), 64, 128, 200, 256);
    show("merge", c);
    var red = [for (i in 0...256) (255 - i) << 16];
    var green = [for (i in 0...256) ((i * 7) & 255) << 8];
    c.paletteMap(a, new Rectangle(0, 0, 64, 48), new Point(0, 0), red, green, null, null);
    show("paletteMap", c);
    c.colorTransform(new Rectangle(5, 5, 30, 30), new ColorTransform(1, 1, 1, 1, 20, -30, 0, 0));
    show("colorTransform", c);
    c.fillRect(new Rectangle(-5, 40, 20, 20), 0x80112233);
    show("fillRect", c);
    c.scroll(7, -3);
    show("scroll", c);
    var f = new BitmapData(64, 48, false, 0xFFFFFFFF);
    f.fillRect(new Rectangle(10, 10, 20, 20), 0xFF000000);
    f.floodFill(0, 0, 0xFF00FF00);
    show("floodFill", f);
    var d:Dynamic = a.compare(o);
    show("compare", cast d);

    error("zero", function() new BitmapData(0, 10));
    error("oneArgument", function() Reflect.callMethod(null, Reflect.field(Main, "make1"), []));
    var big = new BitmapData(8192, 10);
    flash.Lib.trace("big " + big.width);
    error("bigUse", function() big.getPixel(0, 0));
    error("limit", function() new BitmapData(8191, 2048).getPixel(0, 0));
    error("overLimit", function() new BitmapData(4096, 4097).getPixel(0, 0));
    flash.Lib.trace("compareWidth " + a.compare(new BitmapData(65, 48)));
    flash.Lib.trace("compareHeight " + a.compare(new BitmapData(64, 49)));
    error("thresholdOp", function() a.threshold(o, a.rect, new Point(0, 0), "=<", 0));
    var g = a.generateFilterRect(new Rectangle(0, 0, 10, 10), new flash.filters.BlurFilter(0.5, 0.5, 1));
    flash.Lib.trace("filterRect " + g.x + " " + g.y + " " + g.width + " " + g.height);
    error("glowOnOpaque", function() new BitmapData(8, 8, false).applyFilter(o, o.rect, new Point(0, 0), new flash.filters.GlowFilter()));
    error("shadowOnOpaque", function() new BitmapData(8, 8, false).applyFilter(o, o.rect, new Point(0, 0), new flash.filters.DropShadowFilter()));
    var s = a.generateFilterRect(new Rectangle(0, 0, 10, 10), new flash.filters.DropShadowFilter(2, 0, 0, 1, 0.5, 0.5));
    flash.Lib.trace("shadowRect " + s.x + " " + s.y + " " + s.width + " " + s.height);
    var p = o.getPixels(new Rectangle(60, 40, 8, 10));
    flash.Lib.trace("pixelsOutside " + p.length);
    flash.Lib.trace("constants " + flash.display.BlendMode.HARDLIGHT + " " + flash.display.PixelSnapping.AUTO + " " + BitmapDataChannel.ALPHA);
    error("snapping", function() new flash.display.Bitmap(o, cast "Auto"));
  }

  static function make1() {
    return untyped __new__(BitmapData, 10);
  }
}
