// ImageClassHost: a Bitmap class linked to an image, of the same name in the host and in a movie
// it loads into a new ApplicationDomain made without a parent (host/ImageClassChild.hx). Each
// movie's Bitmap takes the pixels of the image its own movie links to the name: the host's 2 x 2
// red square, the child's 3 x 1 blue strip (ImageClassHost.asset.py, ImageClassChild.asset.py),
// whether the child's script or the host's makes the child's.
import flash.display.Bitmap;
import flash.display.Loader;
import flash.events.Event;
import flash.net.URLRequest;
import flash.system.ApplicationDomain;
import flash.system.LoaderContext;

@:bind class Picture extends Bitmap {
  public function new() {
    super();
  }
}

class ImageClassHost {
  static function describe(picture:Bitmap):String {
    var data = picture.bitmapData;
    return data == null ? "none" : StringTools.hex(data.getPixel32(0, 0), 8) + " " + data.width + "x" + data.height;
  }

  static function main() {
    flash.Lib.trace("host's own " + describe(new Picture()));
    var loader = new Loader();
    loader.contentLoaderInfo.addEventListener(Event.COMPLETE, function(e) {
      var child:Class<Dynamic> = loader.contentLoaderInfo.applicationDomain.getDefinition("Picture");
      flash.Lib.trace("child's made by the host " + describe(Type.createInstance(child, [])));
      flash.Lib.trace("host's again " + describe(new Picture()));
      flash.Lib.trace("end");
    });
    // A new domain without a parent hangs below the system domain: the child's Picture is its own.
    loader.load(new URLRequest("ImageClassChild.swf"), new LoaderContext(false, new ApplicationDomain()));
  }
}
