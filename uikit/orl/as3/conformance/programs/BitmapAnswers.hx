// BitmapAnswers: the numbers BitmapData's searching and comparing members answer. An opaque
// bitmap's pixels have alpha FF for getColorBoundsRect as for getPixel32; compare answers 0 for
// equal bitmaps and leaves equal pixels 0x00000000 in its difference; threshold answers how many
// pixels passed; a transparent bitmap keeps no colour under alpha 0. haxe's interpreter has no
// flash.display: each expected text follows its trace in a "// =" comment, from which
// BitmapAnswers.expected.txt is written.
import flash.display.BitmapData;
import flash.geom.Point;
import flash.geom.Rectangle;

class BitmapAnswers {
  static function r(x:Rectangle):String {
    return x.x + " " + x.y + " " + x.width + " " + x.height;
  }

  static function hex(v:UInt):String {
    return StringTools.hex(cast v, 8);
  }

  static function main() {
    var opaque = new BitmapData(8, 6, false, 0x000000);
    opaque.fillRect(new Rectangle(2, 1, 3, 2), 0xFF0000);
    trace(r(opaque.getColorBoundsRect(0xFFFFFFFF, 0xFFFF0000, true))); // = 2 1 3 2
    trace(r(opaque.getColorBoundsRect(0xFF000000, 0xFF000000, true))); // = 0 0 8 6
    trace(r(opaque.getColorBoundsRect(0xFFFFFFFF, 0xFF000000, false))); // = 2 1 3 2
    trace(r(opaque.getColorBoundsRect(0xFF000000, 0x00000000, true))); // = 0 0 0 0
    var clear = new BitmapData(8, 6, true, 0);
    clear.fillRect(new Rectangle(3, 2, 4, 1), 0xFFFF0000);
    trace(r(clear.getColorBoundsRect(0xFF000000, 0xFF000000, true))); // = 3 2 4 1

    var a = new BitmapData(4, 2, true, 0xFFFFFFFF);
    trace(a.compare(a.clone())); // = 0
    var b = a.clone();
    b.setPixel32(1, 0, 0xFFF0E0D0);
    b.setPixel32(2, 1, 0x80FFFFFF);
    var d:BitmapData = cast a.compare(b);
    trace(hex(d.getPixel32(0, 0)) + " " + hex(d.getPixel32(1, 0)) + " " + hex(d.getPixel32(2, 1))); // = 00000000 FF0F1F2F 7FFFFFFF
    var o1 = new BitmapData(2, 1, false, 0x336699);
    var o2 = o1.clone();
    trace(o1.compare(o2)); // = 0
    o2.setPixel(1, 0, 0x336698);
    var od:BitmapData = cast o1.compare(o2);
    trace(hex(od.getPixel32(0, 0)) + " " + hex(od.getPixel32(1, 0))); // = 00000000 FF000001

    var source = new BitmapData(8, 8, true, 0xFF000000);
    source.fillRect(new Rectangle(0, 0, 4, 8), 0xFF808080);
    var target = new BitmapData(8, 8, true, 0);
    var passed = target.threshold(source, source.rect, new Point(0, 0), "==", 0xFF808080, 0xFF00FF00);
    trace(passed + " " + hex(target.getPixel32(0, 0)) + " " + hex(target.getPixel32(7, 7))); // = 32 FF00FF00 FF000000
    passed = target.threshold(source, new Rectangle(0, 0, 8, 5), new Point(0, 0), "!=", 0xFF808080, 0xFF0000FF);
    trace(passed); // = 20
    passed = target.threshold(source, source.rect, new Point(0, 0), "<", 0, 0xFF0000FF);
    trace(passed); // = 0

    var p = new BitmapData(2, 2, true, 0x00FFFFFF);
    trace(hex(p.getPixel32(0, 0))); // = 00000000
    p.setPixel32(1, 0, 0x00FFFFFF);
    p.setPixel32(1, 1, 0xFF123456);
    trace(hex(p.getPixel32(1, 0)) + " " + hex(p.getPixel32(1, 1))); // = 00000000 FF123456
    p.fillRect(p.rect, 0x00ABCDEF);
    trace(hex(p.getPixel32(0, 1))); // = 00000000
    var bytes = new flash.utils.ByteArray();
    bytes.writeUnsignedInt(0x00FF0000);
    bytes.writeUnsignedInt(0x01FF0000);
    bytes.position = 0;
    p.setPixels(new Rectangle(0, 0, 2, 1), bytes);
    trace(hex(p.getPixel32(0, 0)) + " " + (p.getPixel32(1, 0) >>> 24)); // = 00000000 1
    var solid = new BitmapData(1, 1, false, 0);
    solid.setPixel32(0, 0, 0x00FFFFFF);
    trace(hex(solid.getPixel32(0, 0))); // = FFFFFFFF
    trace("end");
  }
}
