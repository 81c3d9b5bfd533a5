// ImageClassChild: the movie ImageClassHost.hx loads into a domain of its own. Its class Picture,
// a Bitmap linked to its own 3 x 1 blue image (ImageClassChild.asset.py), has the name of the
// host's class linked to a 2 x 2 red one: the child's Bitmap shows the child's image.
import flash.display.Bitmap;

@:bind class Picture extends Bitmap {
  public function new() {
    super();
  }
}

class ImageClassChild {
  static function main() {
    var picture = new Picture();
    var data = picture.bitmapData;
    flash.Lib.trace("child's own " + (data == null ? "none" : StringTools.hex(data.getPixel32(0, 0), 8) + " " + data.width + "x" + data.height));
  }
}
