// Loads CycleChild and unloads it with unloadAndStop, as many times as the host asks (host is a
// movie clip, whose dynamic properties a host can reach by path), one load after another's end:
// into the movie's own application domain, where each cycle checks that CycleMark is found by
// name while the content is there and not once it was unloaded, or into a new child domain each
// time. Or loads it into a Loader that it then forgets without an unload. The host hears how many
// cycles ran and how many checks failed. Or loads SoundCycleChild, which plays its own sound, and
// unloads it (with unloadAndStop when asked) while the sound plays.
import flash.display.Loader;
import flash.display.MovieClip;
import flash.events.Event;
import flash.net.URLRequest;
import flash.system.ApplicationDomain;
import flash.system.LoaderContext;

class UnloadCycles {
  static var failed = 0;
  static var forgotten:Loader;

  static function say(text:String) {
    flash.Lib.trace(text);
  }

  static function defined():Bool {
    try {
      return untyped __global__["flash.utils.getDefinitionByName"]("CycleMark") != null;
    } catch (e:Dynamic) {
      return false;
    }
  }

  static function cycle(left:Int, ran:Int, same:Bool) {
    if (left == 0) {
      say("cycles " + ran + " failed " + failed);
      return;
    }
    var loader = new Loader();
    loader.contentLoaderInfo.addEventListener(Event.COMPLETE, function(e) {
      if (same && !defined()) failed++;
      loader.unloadAndStop(false);
      if (defined()) failed++;
      cycle(left - 1, ran + 1, same);
    });
    loader.load(new URLRequest("CycleChild.swf"), same ? new LoaderContext(false, ApplicationDomain.currentDomain) : null);
  }

  static function main() {
    var host = new MovieClip();
    host.name = "host";
    flash.Lib.current.addChild(host);
    var calls:Dynamic = host;
    calls.cycles = function(n:Int, same:Bool) cycle(n, 0, same);
    calls.forget = function() {
      var loader = new Loader();
      loader.contentLoaderInfo.addEventListener(Event.COMPLETE, function(e) {
        forgotten = null;
        say("forgotten");
      });
      forgotten = loader;
      loader.load(new URLRequest("CycleChild.swf"));
    };
    calls.sounds = function(stop:Bool) {
      var loader = new Loader();
      loader.contentLoaderInfo.addEventListener(Event.COMPLETE, function(e) {
        if (stop) loader.unloadAndStop(false) else loader.unload();
        say("sound child unloaded");
      });
      loader.load(new URLRequest("SoundCycleChild.swf"));
    };
    say("ready");
  }
}
