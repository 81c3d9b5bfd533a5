// MovieClip's playhead as scripts move it, on Clip (assets.py): ten frames, frame 7 labelled
// "5a", frame 10 "end". Frame numbers below 1 go to the first frame and past the end to the
// last; a text that is a whole number names its frame ("+5" too), any other text is a label;
// a frame's script has run when gotoAndPlay returns; of two scripts given for one frame the
// latest is kept, whether the clip had scripts before or not; a frame past the last is passed
// over. expected.txt is written by hand from the ActionScript 3 reference.
import flash.display.MovieClip;

@:bind class Clip extends MovieClip {}

class Main {
  static function out(s:String) {
    flash.Lib.trace(s);
  }

  static function main() {
    var clip = new Clip();
    clip.stop();
    flash.Lib.current.addChild(clip);
    var frames:Array<Dynamic> = [0, -3, 1, 50, "+5", "5a", "end"];
    for (f in frames) {
      clip.gotoAndStop(f);
      out(f + " -> " + clip.currentFrame);
    }
    try {
      clip.gotoAndStop("5b");
    } catch (e:Dynamic) {
      out("5b: " + (e.errorID : Int) + " at " + clip.currentFrame);
    }

    // Two scripts for frame 1 in one call on a clip with none: the latest is kept (it runs when
    // the clip comes back to frame 1: the clip had entered it before).
    var framed = new Clip();
    flash.Lib.current.addChild(framed);
    framed.stop();
    framed.addFrameScript(0, function() out("first script"), 0, function() out("second script"));
    framed.addFrameScript(4, function() out("frame 5 script at " + framed.currentFrame));
    framed.gotoAndPlay(5);
    out("gotoAndPlay returned at " + framed.currentFrame);
    // Two more for frame 5 on the clip that has scripts now: again the latest.
    framed.addFrameScript(4, function() out("replaced"), 4, function() out("latest at " + framed.currentFrame));
    framed.gotoAndStop(1);
    framed.gotoAndPlay(5);
    // A frame past the clip's last can never run its script: the call passes it over.
    framed.addFrameScript(0x7FFFFFFF, function() out("never"));
    out("end");
  }
}
