// Loaders that the host asks to load and to unload by number (host is a movie clip, whose
// dynamic properties a host can reach by path); each content loader info traces what it hears,
// each loaded root clip listens for enterFrame, and each loaded movie's script on the stage.
import flash.display.Loader;
import flash.display.MovieClip;
import flash.events.Event;
import flash.net.URLRequest;

class LoaderUnload {
  static var loaders:Array<Loader> = [];

  static function say(text:String) {
    flash.Lib.trace(text);
  }

  static function main() {
    var host = new MovieClip();
    host.name = "host";
    flash.Lib.current.addChild(host);
    var calls:Dynamic = host;
    calls.load = function(url:String) {
      var loader = new Loader();
      var n = loaders.length;
      loaders.push(loader);
      var info = loader.contentLoaderInfo;
      info.addEventListener(Event.COMPLETE, function(e) {
        // The content's root clip listens: the root's listener table holds it.
        loader.content.addEventListener(Event.ENTER_FRAME, function(e) {});
        say("complete " + n);
      });
      info.addEventListener(Event.UNLOAD, function(e) say("unload " + n + " " + (info.content != null)));
      loader.load(new URLRequest(url));
    };
    calls.unload = function(n:Int, stop:Bool, gc:Bool) {
      if (stop) loaders[n].unloadAndStop(gc) else loaders[n].unload();
      say("unloaded " + n + " " + (loaders[n].content == null) + " " + loaders[n].numChildren);
    };
    calls.drop = function() loaders = [];
    calls.ping = function() flash.Lib.current.stage.dispatchEvent(new Event("ping"));
    say("ready");
  }
}
