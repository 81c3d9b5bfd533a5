// Sounds as a movie meets them: a load beside the movie and a missing one, two plays of one Sound
// (a stop on either stops both; only the last channel hears the end), a transform read back, the
// sound Beep that SoundHost.asset.py defines, the capture and mixer classes without devices, what
// is thrown for a wrong argument, and last a loaded movie's own defined sound (SoundChild). The
// host decides whether an audio library is installed.
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.media.Camera;
import flash.media.Microphone;
import flash.media.Sound;
import flash.media.SoundChannel;
import flash.media.SoundLoaderContext;
import flash.media.SoundMixer;
import flash.media.SoundTransform;
import flash.net.URLRequest;

@:bind class Beep extends Sound {}

class SoundHost {
  static var frames = 0;

  static function watch(name:String, s:Sound) {
    s.addEventListener(Event.OPEN, function(_) trace(name + " open"));
    s.addEventListener(Event.COMPLETE, function(_) trace(name + " complete"));
    s.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) trace(name + " ioError " + e.text));
  }

  static function ends(name:String, c:SoundChannel) {
    if (c == null) {
      trace(name + " no channel");
      return;
    }
    c.addEventListener(Event.SOUND_COMPLETE, function(_) trace(name + " soundComplete at frame " + frames));
  }

  static function main() {
    var context = new SoundLoaderContext(5, true);
    trace("context " + context.bufferTime + " " + context.checkPolicyFile);

    var s = new Sound();
    watch("s", s);
    s.load(new URLRequest("tone.wav"), context);
    trace("s " + s.url + " " + s.bytesLoaded + " " + s.bytesTotal + " " + s.length);

    var m = new Sound();
    watch("m", m);
    m.load(new URLRequest("missing.wav"));
    context.bufferTime = 0;
    m.load(null, context);
    trace("m " + m.url + " " + m.length);

    // One sound object behind both channels: stopping the first stops the second.
    var c1 = s.play();
    var c2 = s.play(0, 0, new SoundTransform(0.505, -1));
    ends("c1", c1);
    ends("c2", c2);
    trace("c2 transform " + c2.soundTransform.volume + " " + c2.soundTransform.pan);
    c1.stop();
    trace("stopped " + c1.position + " " + c2.position);

    var a = s.play();
    var b = s.play(40);
    ends("a", a);
    ends("b", b);

    var beep = new Beep();
    trace("beep " + beep.length + " " + beep.bytesTotal);
    var e = beep.play();
    ends("beep", e);
    // A second object of the same defined sound: a stop on either stops every sound of it.
    new Beep().play();
    e.stop();

    trace("id3 " + s.id3 + " buffering " + s.isBuffering + " peak " + a.leftPeak);
    trace("microphone " + Microphone.getMicrophone() + " camera " + Camera.getCamera());
    SoundMixer.stopAll();
    try {
      s.play(0, 0, cast "loud");
    } catch (error:Dynamic) {
      trace("wrong transform " + error);
    }

    var closed = new Sound();
    closed.close();
    var none = closed.play();
    trace("closed " + (none != null) + " " + closed.length + " " + none.position + " " + none.soundTransform.volume);

    // play's start time and loops as the channel takes them; each stopped at once.
    var p = new Sound();
    p.load(new URLRequest("tone.wav"));
    for (args in [[0.0, -1.0], [10.9, 3.0], [250.0, -2.0], [0.0, 0.0]]) p.play(args[0], Std.int(args[1])).stop();
    // close stops what plays.
    var q = new Sound();
    q.load(new URLRequest("tone.wav"));
    var qc = q.play();
    q.close();
    trace("after close " + qc.position + " " + q.length);

    flash.Lib.current.addEventListener(Event.ENTER_FRAME, function(_) {
      frames++;
      if (frames <= 6) trace("frame " + frames + " a " + a.position);
      // Last, a movie with a defined sound of its own.
      if (frames == 6) new flash.display.Loader().load(new URLRequest("SoundChild.swf"));
    });
  }
}
