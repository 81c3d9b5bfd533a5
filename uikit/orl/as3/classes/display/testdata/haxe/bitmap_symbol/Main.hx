// A BitmapData subclass linked to an image symbol (pic.png, 3 x 2 opaque pixels: FF0000 00FF00
// 0000FF over 112233 445566 778899), made by the script's own `new` with sides of 0: it takes
// the symbol's size and pixels. A plain BitmapData with a side of 0 stays an ArgumentError.
import flash.display.BitmapData;

@:bitmap("pic.png") class Pic extends BitmapData {}

class Main {
  static function main() {
    try {
      var p = new Pic(0, 0);
      var line = "pic " + p.width + " x " + p.height;
      for (y in 0...2) {
        for (x in 0...3) line += " " + StringTools.hex(p.getPixel32(x, y), 8);
      }
      flash.Lib.trace(line);
    } catch (e:flash.errors.Error) {
      flash.Lib.trace("pic " + e.errorID);
    }
    try {
      new BitmapData(0, 0);
      flash.Lib.trace("plain ok");
    } catch (e:flash.errors.Error) {
      flash.Lib.trace("plain " + e.errorID);
    }
  }
}
