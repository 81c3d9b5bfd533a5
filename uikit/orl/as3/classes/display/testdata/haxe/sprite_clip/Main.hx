// Sprite's and MovieClip's own members on objects a script builds: the hand cursor, the hit
// area, drags of the first mouse (a second one waits, any sprite ends it), and a built clip's
// one scene over its whole timeline, without labels; a built button's four states.
import flash.display.MovieClip;
import flash.display.SimpleButton;
import flash.display.Sprite;
import flash.errors.ArgumentError;
import flash.geom.Rectangle;

class Main {
  static function out(s:String) {
    trace(s);
  }

  static function main() {
    var a = new Sprite();
    var b = new Sprite();
    flash.Lib.current.addChild(a);
    flash.Lib.current.addChild(b);
    out("hand " + a.useHandCursor);
    a.useHandCursor = false;
    out("hand after false " + a.useHandCursor);
    a.useHandCursor = true;
    out("hand after true " + a.useHandCursor);
    a.buttonMode = true;
    out("button " + a.buttonMode);
    out("hit none " + (a.hitArea == null));
    a.hitArea = b;
    out("hit set " + (a.hitArea == b));
    a.hitArea = null;
    out("hit cleared " + (a.hitArea == null));
    a.x = 10;
    a.startDrag(false);
    b.startDrag(true, new Rectangle(0, 0, 5, 5));
    b.stopDrag();
    a.stopDrag();
    out("drag kept x " + a.x);

    var c = new MovieClip();
    var scenes = c.scenes;
    out("scenes " + scenes.length + " '" + scenes[0].name + "' " + scenes[0].numFrames + " " + scenes[0].labels.length);
    out("current scene '" + c.currentScene.name + "' " + c.currentScene.numFrames);
    out("labels " + c.currentLabels.length + " " + c.currentLabel + " " + c.currentFrameLabel);
    out("frames " + c.currentFrame + " " + c.totalFrames + " " + c.framesLoaded);
    c.nextFrame();
    c.prevFrame();
    c.nextScene();
    c.prevScene();
    out("stepped " + c.currentFrame);
    c.trackAsMenu = true;
    c.enabled = false;
    out("flags " + c.trackAsMenu + " " + c.enabled);
    try {
      c.gotoAndStop("missing");
      out("no error");
    } catch (e:ArgumentError) {
      out("goto missing " + e.errorID);
    }
    try {
      c.gotoAndStop("1", "Scene 9");
      out("no error");
    } catch (e:ArgumentError) {
      out("goto scene " + e.errorID);
    }

    var up = new Sprite();
    var over = new Sprite();
    var down = new Sprite();
    var hit = new Sprite();
    var holder = new Sprite();
    holder.addChild(up);
    var button = new SimpleButton(up, over, down, hit);
    out("states " + (button.upState == up) + " " + (button.overState == over) + " " + (button.downState == down) + " " + (button.hitTestState == hit));
    out("taken from holder " + holder.numChildren);
    button.overState = null;
    out("over cleared " + (button.overState == null));
    var empty = new SimpleButton();
    out("empty " + (empty.upState == null) + " " + (empty.overState == null) + " " + (empty.downState == null) + " " + (empty.hitTestState == null));
    out("button hand " + empty.useHandCursor);
    empty.useHandCursor = true;
    out("button hand after true " + empty.useHandCursor);
    empty.enabled = false;
    empty.trackAsMenu = true;
    out("button flags " + empty.enabled + " " + empty.trackAsMenu);
  }
}
