// The stage as scripts see it: every display object on the list reaches one Stage; align and
// scaleMode take their texts as the stage reads them (first two letters, case-sensitive; names
// without regard to case) and read back in the stage's own spelling; the inert members answer
// their defaults; orientation, focus, the focus rectangle and a Stage built by script.
import flash.display.Sprite;
import flash.display.Stage;
import flash.display.StageAlign;
import flash.display.StageScaleMode;
import flash.display.StageQuality;
import flash.display.StageDisplayState;
import flash.text.TextField;

class Main {
  static function out(s:String) {
    trace(s);
  }

  static function main() {
    var root = flash.Lib.current;
    var s:Stage = root.stage;
    var child = new Sprite();
    root.addChild(child);
    out("same stage " + (child.stage == s) + " " + (s.stage == s) + " parent " + (root.parent == s));
    var loose = new Sprite();
    out("off the list " + (loose.stage == null));
    out("size " + s.stageWidth + " x " + s.stageHeight + " rate " + s.frameRate);

    var d:Dynamic = s;
    out("align at start '" + s.align + "'");
    for (text in ["TL", "LT", "TLX", "BR", "BL", "TR", "T", "B", "L", "R", "tl", "", "X", "RT", "LB"]) {
      d.align = text;
      out("align " + text + " -> '" + s.align + "'");
    }
    s.align = StageAlign.TOP_LEFT;
    out("TOP_LEFT reads back as itself " + (s.align == StageAlign.TOP_LEFT));
    out("scale at start " + s.scaleMode);
    for (name in ["NOSCALE", "exactfit", "noBorder", "showAll", "fit", ""]) {
      d.scaleMode = name;
      out("scale " + name + " -> " + s.scaleMode);
    }
    s.scaleMode = StageScaleMode.NO_SCALE;
    s.align = StageAlign.TOP_LEFT;
    out("no scale, top left " + s.stageWidth + " x " + s.stageHeight);

    out("constants " + StageAlign.BOTTOM_RIGHT + " " + StageScaleMode.SHOW_ALL + " " + StageQuality.BEST + " "
      + StageDisplayState.FULL_SCREEN_INTERACTIVE);
    out("inert color " + s.color + " quality '" + s.quality + "' rect " + (s.fullScreenSourceRect == null) + " state '"
      + s.displayState + "'");
    s.frameRate = 5;
    out("frame rate kept " + s.frameRate);
    var stageClass:Dynamic = Stage;
    out("orientation '" + d.orientation + "' supports " + stageClass.supportsOrientationChange + " device "
      + d.deviceOrientation + " auto " + d.autoOrients);
    d.setOrientation("rotatedLeft");
    out("orientation after set " + d.orientation);

    out("focus rect " + s.stageFocusRect);
    s.stageFocusRect = false;
    out("focus rect off " + s.stageFocusRect);
    s.stageFocusRect = true;
    out("focus rect on " + s.stageFocusRect);

    var field = new TextField();
    root.addChild(field);
    out("focus none " + (s.focus == null));
    s.focus = field;
    out("focus field " + (s.focus == field));
    s.focus = child;
    out("focus sprite " + (s.focus == child));
    s.focus = null;
    out("focus cleared " + (s.focus == null));

    out("children " + s.numChildren + " mouse " + s.mouseChildren);
    s.addChild(loose);
    out("added to stage " + (loose.stage == s) + " " + s.numChildren);
    s.removeChildAt(1);
    out("removed " + (loose.stage == null) + " " + s.numChildren);
    try {
      s.addChild(null);
    } catch (e:flash.errors.TypeError) {
      out("null child " + e.errorID);
    }
    try {
      s.removeChildAt(5);
    } catch (e:flash.errors.RangeError) {
      out("bad index " + e.errorID);
    }

    var built:Dynamic = untyped __new__(Stage);
    out("built '" + built.align + "' " + built.scaleMode + " " + built.stageWidth + " " + built.frameRate + " "
      + (built.focus == null) + " '" + built.orientation + "' " + built.stageFocusRect + " " + built.width);
    built.align = "TL";
    built.scaleMode = "noScale";
    built.setOrientation("upsideDown");
    built.invalidate();
    out("built after writes '" + built.align + "' " + built.scaleMode + " '" + built.orientation + "' real '" + s.align + "'");
    out("done");
  }
}
