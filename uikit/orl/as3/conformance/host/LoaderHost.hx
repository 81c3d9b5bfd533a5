// A Loader as a screen would use one: the host calls root.host.load with a URL (host is a
// movie clip, whose dynamic properties a host can reach by path); the movie loads it and traces
// what its content loader info hears, with the numbers the events and the info carry.
import flash.display.Loader;
import flash.display.MovieClip;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.ProgressEvent;
import flash.net.URLRequest;

class LoaderHost {
  static var loader:Loader;

  static function say(text:String) {
    flash.Lib.trace(text);
  }

  static function main() {
    var host = new MovieClip();
    host.name = "host";
    flash.Lib.current.addChild(host);
    var calls:Dynamic = host;
    calls.load = load;
    calls.unload = unload;
    calls.drop = function() loader = null;
    say("ready");
  }

  static function load(url:String) {
    loader = new Loader();
    var info = loader.contentLoaderInfo;
    say("before " + info.url + "|" + info.width + " " + info.frameRate + " " + info.contentType + " " + info.actionScriptVersion);
    info.addEventListener(Event.OPEN, function(e) say("open"));
    info.addEventListener(ProgressEvent.PROGRESS, function(e:ProgressEvent) say("progress " + e.bytesLoaded + " " + e.bytesTotal));
    // The content's root starts with the default perspective, as the main movie's does.
    info.addEventListener(Event.INIT, function(e) say("init " + (info.content != null) + " " + info.width + "x" + info.height + " " + info.swfVersion
      + " " + info.content.transform.perspectiveProjection.fieldOfView));
    info.addEventListener(Event.COMPLETE, function(e) say("complete " + (loader.content != null) + " " + info.bytesTotal));
    info.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) say("ioError " + e.text));
    info.addEventListener(Event.UNLOAD, function(e) say("unload"));
    loader.load(new URLRequest(url));
    say("asked");
  }

  static function unload() {
    loader.unload();
    say("unloaded " + (loader.content == null));
  }
}
