// The elements a script hands to setImageSubstitutions: values that are no objects, objects
// without a sub-string or an image, sub-strings of 15 and 16 characters, a Sprite as the image,
// sizes and baselines in pixels (some out of range), the same sub-string twice and a disposed
// bitmap. The host takes the array from `elements` once the program printed "ready".
import flash.display.BitmapData;
import flash.display.Sprite;

class ImageSubstitutions {
  public static var elements:Array<Dynamic>;
  public static var single:Dynamic;

  static function main() {
    var image = new BitmapData(16, 8, false, 0x3366CC);
    var small = new BitmapData(4, 4);
    var disposed = new BitmapData(4, 4);
    disposed.dispose();
    elements = [
      5,
      "text",
      {image: image},
      {subString: "fifteen chars!!", image: image},
      {subString: "sixteen chars!!!", image: image},
      {subString: ":s", image: new Sprite()},
      {subString: ":m"},
      {subString: ":w", image: image, width: 10, id: "wide"},
      {subString: ":w", image: small},
      {subString: ":z", image: disposed},
      {subString: ":n", image: image, height: Math.NaN},
      {subString: ":b", image: image, baseLineY: -1},
      {subString: ":h", image: image, width: 9000},
    ];
    single = {subString: "@", image: small, baseLineX: 1, baseLineY: 2, height: 2};
    trace("ready " + image.width + "x" + image.height);
  }
}
