// A timeline a host moves through the object interface: Clip, from HostTimeline.asset.py's SWF,
// has two frames labelled "first" and "second" and places a Child named "c" in its first. The
// script of the second frame traces, so the host sees whether it ran before its call returned.
@:bind class Child extends flash.display.Sprite {
  public function new() {
    super();
    trace("child " + name);
  }
}

@:bind class Clip extends flash.display.MovieClip {
  public var c:Child;

  public function new() {
    super();
    addFrameScript(1, onSecond);
  }

  function onSecond() {
    trace("frame script at " + currentFrame);
  }
}

class HostTimeline {
  static function main() {
    var clip = new Clip();
    clip.name = "clip";
    clip.stop();
    flash.Lib.current.addChild(clip);
    trace("ready " + clip.currentFrame + " of " + clip.totalFrames);
  }
}
