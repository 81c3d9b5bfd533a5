// URLLoader as a movie meets it: the port of the test's peer from a file beside the movie, then
// text, bytes and variables over http from 127.0.0.1, a POST of URLVariables, a missing path and
// a file outside the movie's folder. Each load starts when the one before has finished, so the
// lines come in a fixed order.
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.ProgressEvent;
import flash.net.URLLoader;
import flash.net.URLLoaderDataFormat;
import flash.net.URLRequest;
import flash.net.URLRequestMethod;
import flash.net.URLVariables;
import flash.utils.ByteArray;

class NetLoads {
  static var base:String;
  static var steps:Array<Void->Void>;

  static function next() {
    if (steps.length > 0) steps.shift()();
  }

  static function load(name:String, request:URLRequest, format:URLLoaderDataFormat, show:Dynamic->String) {
    var loader = new URLLoader();
    loader.dataFormat = format;
    loader.addEventListener(Event.OPEN, function(_) trace(name + " open"));
    loader.addEventListener(ProgressEvent.PROGRESS, function(e:ProgressEvent) trace(name + " progress " + e.bytesLoaded + " " + e.bytesTotal));
    loader.addEventListener(Event.COMPLETE, function(_) {
      trace(name + " complete " + show(loader.data));
      next();
    });
    loader.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) {
      trace(name + " ioError " + StringTools.replace(e.text, base, "<peer>"));
      next();
    });
    loader.load(request);
  }

  static function main() {
    var port = new URLLoader();
    port.addEventListener(Event.COMPLETE, function(_) {
      base = "http://127.0.0.1:" + StringTools.trim(port.data);
      run();
    });
    port.addEventListener(IOErrorEvent.IO_ERROR, function(_) trace("no port file"));
    port.load(new URLRequest("port.txt"));
  }

  static function run() {
    steps = [
      function() load("text", new URLRequest(base + "/text"), URLLoaderDataFormat.TEXT, function(d) return d),
      function() load("binary", new URLRequest(base + "/bin"), URLLoaderDataFormat.BINARY, function(d) {
        var b:ByteArray = d;
        var out = [];
        for (i in 0...b.length) out.push(b[i]);
        return b.length + ":" + out.join(",");
      }),
      function() load("variables", new URLRequest(base + "/vars"), URLLoaderDataFormat.VARIABLES, function(d) {
        return "a=" + d.a + " b=" + d.b;
      }),
      function() {
        var request = new URLRequest(base + "/post");
        request.method = URLRequestMethod.POST;
        var v = new URLVariables();
        v.q = "a b.c";
        request.data = v;
        load("post", request, URLLoaderDataFormat.TEXT, function(d) return d);
      },
      function() load("missing", new URLRequest(base + "/missing"), URLLoaderDataFormat.TEXT, function(d) return d),
      function() load("outside", new URLRequest("../secret.txt"), URLLoaderDataFormat.TEXT, function(d) return d),
      function() load("bye", new URLRequest(base + "/bye"), URLLoaderDataFormat.TEXT, function(d) return d),
    ];
    next();
  }
}
