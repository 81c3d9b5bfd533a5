// A movie that hands bytes to Loader.loadBytes: a movie with scripts, an image, movies without
// code, bytes that are none of these, and a second load on one Loader before the first is done;
// the loaders sit on the stage so that the mouse path reaches what they load. Blobs is written
// when the seed is made (fuzz/movie_play_seeds.py).
import flash.display.Loader;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.utils.ByteArray;

class LoadBytes {
  static function watch(tag:String, x:Float):Loader {
    var l = new Loader();
    l.x = x;
    var info = l.contentLoaderInfo;
    info.addEventListener(Event.INIT, function(_) flash.Lib.trace(tag + " init " + (info.content != null)));
    info.addEventListener(Event.COMPLETE, function(_) flash.Lib.trace(tag + " complete " + info.bytesLoaded));
    info.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) flash.Lib.trace(tag + " " + e.text));
    flash.Lib.current.addChild(l);
    return l;
  }

  static function bytes(hex:String):ByteArray {
    return haxe.io.Bytes.ofHex(hex).getData();
  }

  static function main() {
    watch("movie", 0).loadBytes(bytes(Blobs.CHILD));
    watch("image", 40).loadBytes(bytes(Blobs.IMAGE));
    watch("codeless", 60).loadBytes(bytes(Blobs.CODELESS));
    watch("old", 70).loadBytes(bytes(Blobs.OLD));
    var text = new ByteArray();
    text.writeUTFBytes("neither");
    watch("text", 80).loadBytes(text);
    var twice = watch("twice", 120);
    twice.loadBytes(text);
    twice.loadBytes(bytes(Blobs.IMAGE));
  }
}
