// A timeline a host moves through the object interface: Clip, from HostTimeline.asset.py's SWF,
// has two frames labelled "first" and "second" and places a Child named "c" in its first. The
// script of the second frame traces, so the host sees whether it ran before its call returned.
@:bind class Child extends flash.display.Sprite {
  public function new() {
    super();
    // A timeline child is its parent's property before its own constructor runs.
    trace("child " + name + ", the parent's c: " + (parent != null && Reflect.field(parent, "c") == this));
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
    // A playing clip: over its frames the frame phase's events and its frame script come in the
    // order frameConstructed, the frame's script, exitFrame.
    var player = new Clip();
    player.name = "player";
    player.addEventListener("frameConstructed", function(e) trace("frameConstructed " + player.currentFrame));
    player.addEventListener("exitFrame", function(e) trace("exitFrame " + player.currentFrame));
    flash.Lib.current.addChild(player);
  }
}
