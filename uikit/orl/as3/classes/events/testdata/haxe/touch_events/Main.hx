// The touch and gesture events as a script builds them: defaults, constructor arguments (a
// TransformGestureEvent of seven takes its ctrlKey from scaleX), phases, clones, text forms, and
// the constants of the gesture and shader classes.
import flash.display.Shader;
import flash.display.ShaderParameterType;
import flash.display.ShaderPrecision;
import flash.events.GestureEvent;
import flash.events.GesturePhase;
import flash.events.PressAndTapGestureEvent;
import flash.events.TouchEvent;
import flash.events.TransformGestureEvent;

class Main {
  static function main() {
    var t = new TouchEvent(TouchEvent.TOUCH_BEGIN);
    trace("touch", t.type, t.bubbles, t.pressure, t.isRelatedObjectInaccessible, t.touchPointID, t.isPrimaryTouchPoint);
    trace("touch local", t.localX, t.localY, t.sizeX, t.sizeY, t.stageX, t.stageY);
    var u = new TouchEvent("touchMove", true, false, 7, true, 10, 20, 3, 4, 0.5);
    trace("touch args", u.touchPointID, u.isPrimaryTouchPoint, u.localX, u.localY, u.sizeX, u.sizeY, u.pressure, u.relatedObject);
    trace(u.toString());
    u.localX = 2.5;
    var c:TouchEvent = cast u.clone();
    trace("touch clone", Std.isOfType(c, TouchEvent), c.localX, c.localY, c.pressure, c.touchPointID, c.bubbles);

    var g = new GestureEvent(GestureEvent.GESTURE_TWO_FINGER_TAP, false, false, "begin", 5, 6);
    trace("gesture", g.phase, g.localX, g.localY, g.stageX, g.ctrlKey);
    g.phase = "Begin";
    trace("gesture phase", g.phase);
    trace(g.toString());

    var x = new TransformGestureEvent(TransformGestureEvent.GESTURE_ZOOM, false, false, "update", 1, 2, 1.5);
    trace("transform", x.ctrlKey, x.scaleX, x.scaleY, x.rotation, x.offsetX, x.offsetY, x.phase);
    var y = new TransformGestureEvent(TransformGestureEvent.GESTURE_PAN, false, false, "end", 1, 2, 0, 2, 90, 4, 5);
    trace("transform args", y.ctrlKey, y.scaleX, y.scaleY, y.rotation, y.offsetX, y.offsetY);
    var yc:TransformGestureEvent = cast y.clone();
    trace("transform clone", Std.isOfType(yc, TransformGestureEvent), yc.scaleY, yc.rotation, yc.offsetX, yc.phase);

    var p = new PressAndTapGestureEvent(PressAndTapGestureEvent.GESTURE_PRESS_AND_TAP, false, false, "end", 1, 2, 3, 4);
    trace("press", p.phase, p.localX, p.tapLocalX, p.tapLocalY, p.tapStageX, p.tapStageY);

    trace("constants", TouchEvent.TOUCH_ROLL_OVER, TouchEvent.TOUCH_TAP, TransformGestureEvent.GESTURE_SWIPE, GesturePhase.ALL,
      GesturePhase.UPDATE);
    trace("shader constants", ShaderParameterType.MATRIX4X4, ShaderParameterType.BOOL3, ShaderPrecision.FAST, ShaderPrecision.FULL);
    var shader = new Shader();
    trace("shader", shader != null);
  }
}
