// One Loader the host asks to load URLs of a logging peer (host is a movie clip, whose dynamic
// properties a host can reach by path), and URL loads of variables and of a posted text. Further
// Loaders, one per call, load an image by URL, or bytes: the peer's files fetched as binary, a
// text that is no movie, null; and DomainChild into an application domain of the call's choice.
// Each line tells what a listener heard.
import flash.display.Bitmap;
import flash.display.Loader;
import flash.display.MovieClip;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.ProgressEvent;
import flash.net.URLLoader;
import flash.net.URLLoaderDataFormat;
import flash.net.URLRequest;
import flash.net.URLRequestMethod;
import flash.net.URLVariables;
import flash.system.ApplicationDomain;
import flash.system.LoaderContext;
import flash.utils.ByteArray;

class LoaderFixtures {
  static var loader:Loader;
  static var last:Loader;

  // What the content of a loaded Loader is: a Bitmap's size, its info's numbers (the width and
  // height of an image movie's frame, which is empty) and every pixel
  // (row by row, as RRGGBB), or a movie's type, version, length and URL ("bytes" for a made-up
  // name of loaded bytes).
  static function describe(l:Loader):String {
    var info = l.contentLoaderInfo;
    if (Std.is(l.content, Bitmap)) {
      var b:Bitmap = cast l.content;
      var d = b.bitmapData;
      var pixels = [];
      for (y in 0...d.height) for (x in 0...d.width) pixels.push(StringTools.hex(d.getPixel(x, y), 6));
      return "bitmap " + b.width + "x" + b.height + " " + d.width + "x" + d.height + " "
        + info.contentType + " " + info.bytesTotal + " " + info.width + "x" + info.height + " " + (b.loaderInfo == info) + " "
        + pixels.join(",");
    }
    var url = StringTools.startsWith(info.url, "*Bytes@") ? "bytes" : info.url;
    return "movie " + (l.content != null) + " " + info.contentType + " " + info.swfVersion + " " + info.bytesTotal + " " + url;
  }

  // A new Loader whose content loader info's events are said with `tag` before them.
  static function watch(tag:String):Loader {
    var l = new Loader();
    var info = l.contentLoaderInfo;
    info.addEventListener(Event.OPEN, function(e) say(tag + " open"));
    info.addEventListener(ProgressEvent.PROGRESS, function(e:ProgressEvent) say(tag + " progress " + e.bytesLoaded + " " + e.bytesTotal));
    info.addEventListener(Event.INIT, function(e) say(tag + " init " + describe(l)));
    info.addEventListener(Event.COMPLETE, function(e) say(tag + " complete " + (info.content == l.content)));
    info.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) say(tag + " ioError " + e.text));
    last = l;
    return l;
  }

  static function loadBytes(tag:String, bytes:ByteArray) {
    var l = watch(tag);
    l.loadBytes(bytes);
    say(tag + " asked");
  }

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
    calls.loadImage = function(url:String) {
      watch("image").load(new URLRequest(url));
      say("image asked");
    };
    // The file's bytes as the script holds them, then loaded from those.
    calls.fetchAndLoadBytes = function(tag:String, url:String) {
      var fetched = new URLLoader();
      fetched.dataFormat = URLLoaderDataFormat.BINARY;
      fetched.addEventListener(Event.COMPLETE, function(e) loadBytes(tag, fetched.data));
      fetched.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) say(tag + " fetch failed " + e.text));
      fetched.load(new URLRequest(url));
    };
    calls.loadText = function() {
      var bytes = new ByteArray();
      bytes.writeUTFBytes("no movie, no image");
      loadBytes("text", bytes);
    };
    calls.loadNull = function() {
      try {
        watch("null").loadBytes(null);
        say("null asked");
      } catch (e:flash.errors.Error) {
        say("null " + e.errorID + " " + Std.is(e, flash.errors.TypeError));
      }
      try {
        var notBytes:Dynamic = new MovieClip();
        watch("object").loadBytes(notBytes);
        say("object asked");
      } catch (e:flash.errors.Error) {
        say("object " + e.errorID + " " + Std.is(e, flash.errors.TypeError));
      }
    };
    // DomainChild (by URL, or as bytes) into the domain `mode` names: none (no context), "same"
    // (the current domain),
    // "child" (a new child of it). At init: whether its class is found through the info's domain,
    // the current domain and the info domain's parent, what the class found answers, and whether
    // the info's domain is the one the context named.
    calls.loadDomain = function(tag:String, url:String, mode:String) {
      var named:ApplicationDomain = mode == "same" ? ApplicationDomain.currentDomain
        : mode == "child" ? new ApplicationDomain(ApplicationDomain.currentDomain) : null;
      var l = new Loader();
      var info = l.contentLoaderInfo;
      info.addEventListener(Event.INIT, function(e) {
        var domain = info.applicationDomain;
        var thing:Dynamic = domain.getDefinition("DomainThing");
        say(tag + " init " + domain.hasDefinition("DomainThing") + " " + ApplicationDomain.currentDomain.hasDefinition("DomainThing")
          + " " + domain.parentDomain.hasDefinition("DomainThing") + " " + (thing == null ? "none" : thing.hello())
          + " " + (named == null ? "-" : "" + named.hasDefinition("DomainThing")) + " " + (info.applicationDomain != domain));
      });
      info.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) say(tag + " ioError " + e.text));
      var context = named == null ? null : new LoaderContext(false, named);
      // "bytes:<url>": the file's bytes, fetched, then loaded.
      if (StringTools.startsWith(url, "bytes:")) {
        var fetched = new URLLoader();
        fetched.dataFormat = URLLoaderDataFormat.BINARY;
        fetched.addEventListener(Event.COMPLETE, function(e) l.loadBytes(fetched.data, context));
        fetched.load(new URLRequest(url.substr(6)));
        return;
      }
      l.load(new URLRequest(url), context);
    };
    calls.unloadLast = function() {
      last.unload();
      say("unloaded " + (last.content == null) + " " + last.contentLoaderInfo.contentType);
    };
    say("ready");
  }
}
