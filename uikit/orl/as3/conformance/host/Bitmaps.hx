// Bitmap and BitmapData as scripts make them: defaults, a bitmap data with snapping and
// smoothing given, snapping texts out of the list, a Sprite where bitmap data belongs, sizes the
// BitmapData constructor refuses, and dispose. The host takes `plain` (a Bitmap without bitmap
// data) once the program printed "end".
import flash.display.Bitmap;
import flash.display.BitmapData;
import flash.display.Sprite;

class Bitmaps {
  public static var plain:Bitmap;

  static function errorOf(f:Void->Void):String {
    try {
      f();
    } catch (e:Dynamic) {
      return "error " + untyped e.errorID;
    }
    return "no error";
  }

  static function main() {
    var data = new BitmapData(16, 8);
    var made = new Bitmap(data, cast "always", true);
    trace(made.bitmapData == data, made.pixelSnapping, made.smoothing, made.bitmapData.width, made.bitmapData.height);
    trace(errorOf(function() new Bitmap(data, cast "Auto")));
    made.pixelSnapping = cast "auto";
    trace(made.pixelSnapping, errorOf(function() made.pixelSnapping = cast "Auto"), made.pixelSnapping);
    made.smoothing = false;
    made.bitmapData = null;
    trace(made.smoothing, made.bitmapData == null);
    var ignored:Bitmap = Type.createInstance(Bitmap, [new Sprite()]);
    trace(ignored.bitmapData == null);
    trace(errorOf(function() new BitmapData(0, 10)), errorOf(function() new BitmapData(8192, 10)));
    var gone = new BitmapData(4, 4);
    gone.dispose();
    trace(gone.width, gone.height);
    plain = ignored;
    trace("end");
  }
}
