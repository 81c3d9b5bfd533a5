// One Loader the host asks to load URLs of a logging peer (host is a movie clip, whose dynamic
// properties a host can reach by path), and URL loads of variables and of a posted text. Each
// line tells what a listener heard.
import flash.display.Loader;
import flash.display.MovieClip;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.ProgressEvent;
import flash.net.URLLoader;
import flash.net.URLRequest;
import flash.net.URLRequestMethod;
import flash.net.URLVariables;

class LoaderFixtures {
  static var loader:Loader;

  static function say(text:String) {
    flash.Lib.trace(text);
  }

  static function fetch(name:String, request:URLRequest) {
    var url = new URLLoader();
    url.addEventListener(Event.COMPLETE, function(e) say(name + " complete " + url.data));
    url.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) say(name + " ioError " + e.text));
    url.load(request);
  }

  static function main() {
    var host = new MovieClip();
    host.name = "host";
    flash.Lib.current.addChild(host);
    loader = new Loader();
    var info = loader.contentLoaderInfo;
    info.addEventListener(Event.OPEN, function(e) say("open"));
    info.addEventListener(ProgressEvent.PROGRESS, function(e:ProgressEvent) say("progress " + e.bytesLoaded));
    info.addEventListener(Event.INIT, function(e) say("init " + (info.content != null) + " " + info.swfVersion));
    info.addEventListener(Event.COMPLETE, function(e) say("complete"));
    info.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) say("ioError " + e.text));
    var calls:Dynamic = host;
    calls.load = function(url:String) {
      loader.load(new URLRequest(url));
      say("asked");
    };
    calls.loadTwice = function(first:String, second:String) {
      loader.load(new URLRequest(first));
      loader.load(new URLRequest(second));
      say("asked twice");
    };
    calls.get = function(url:String) {
      var request = new URLRequest(url);
      var v = new URLVariables();
      v.a = 1;
      v.b = "x y";
      request.data = v;
      fetch("get", request);
    };
    calls.post = function(url:String, body:String) {
      var request = new URLRequest(url);
      request.method = URLRequestMethod.POST;
      request.contentType = "text/plain";
      request.data = body;
      fetch("post", request);
    };
    calls.bye = function(url:String) fetch("bye", new URLRequest(url));
    say("ready");
  }
}
