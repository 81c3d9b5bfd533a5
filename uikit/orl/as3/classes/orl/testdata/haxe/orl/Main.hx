// The kit's extension classes as an interface movie meets them: the switch off, then on; focus
// groups and masks; edge anti-aliasing; cursors per mouse; the diagnostics of SystemEx.
import calyxa.orl.DisplayObjectEx;
import calyxa.orl.Extensions;
import calyxa.orl.FocusManager;
import calyxa.orl.GamePadAnalogEvent;
import calyxa.orl.IMEEventEx;
import calyxa.orl.InteractiveObjectEx;
import calyxa.orl.MouseCursorEvent;
import calyxa.orl.MouseEventEx;
import calyxa.orl.SystemEx;
import calyxa.orl.TextEventEx;
import flash.display.Sprite;

class Main {
  static function main() {
    var root = flash.Lib.current;
    trace("off", Extensions.enabled, Extensions.isCalyxa, Extensions.numControllers, Extensions.noInvisibleAdvance);
    Extensions.noInvisibleAdvance = true;
    FocusManager.alwaysEnableArrowKeys = true;
    trace("off", Extensions.noInvisibleAdvance, FocusManager.alwaysEnableArrowKeys, FocusManager.numFocusGroups,
      FocusManager.setControllerFocusGroup(3, 5), FocusManager.numFocusGroups, FocusManager.getFocusGroupMask(root));

    Extensions.enabled = true;
    trace("on", Extensions.enabled, Extensions.numControllers, Extensions.noInvisibleAdvance,
      FocusManager.alwaysEnableArrowKeys, FocusManager.disableFocusKeys);
    Extensions.noInvisibleAdvance = true;
    FocusManager.disableFocusKeys = true;
    trace("on", Extensions.noInvisibleAdvance, FocusManager.disableFocusKeys);
    FocusManager.disableFocusKeys = false;

    trace("groups", FocusManager.numFocusGroups, FocusManager.getControllerFocusGroup(3),
      FocusManager.getControllerMaskByFocusGroup(0), FocusManager.getControllerMaskByFocusGroup(1));
    trace("groups", FocusManager.setControllerFocusGroup(3, 5), FocusManager.numFocusGroups,
      FocusManager.getControllerFocusGroup(3), FocusManager.getControllerMaskByFocusGroup(5),
      FocusManager.getControllerMaskByFocusGroup(0));
    trace("groups", FocusManager.setControllerFocusGroup(3, 0), FocusManager.numFocusGroups,
      FocusManager.getControllerMaskByFocusGroup(5), FocusManager.setControllerFocusGroup(16, 0),
      FocusManager.setControllerFocusGroup(0, 16), FocusManager.getControllerFocusGroup(16),
      FocusManager.getControllerMaskByFocusGroup(16));

    var parent = new Sprite();
    var child = new Sprite();
    parent.addChild(child);
    root.addChild(parent);
    trace("masks", FocusManager.getFocusGroupMask(root), FocusManager.getFocusGroupMask(child));
    FocusManager.setFocusGroupMask(parent, 0x10005);
    trace("masks", FocusManager.getFocusGroupMask(parent), FocusManager.getFocusGroupMask(child));
    FocusManager.setFocusGroupMask(null, 1);
    trace("masks", FocusManager.getFocusGroupMask(null));

    trace("modal", FocusManager.getModalClip() == null);
    FocusManager.setModalClip(parent);
    trace("modal", FocusManager.getModalClip() == parent, FocusManager.getModalClip(1) == parent);
    FocusManager.setModalClip(null);
    trace("modal", FocusManager.getModalClip() == null);
    trace("keys", FocusManager.findFocus("Tab") == null, FocusManager.moveFocus("TAB") == null);

    trace("edge", Extensions.getEdgeAAMode(child), Extensions.EDGEAA_ON, Extensions.EDGEAA_DISABLE);
    for (mode in [1, 2, 3, 7, 0]) {
      Extensions.setEdgeAAMode(child, mode);
      trace("edge", mode, Extensions.getEdgeAAMode(child));
    }
    Extensions.setEdgeAAMode(null, 1);
    trace("edge", Extensions.getEdgeAAMode(null));

    trace("cursor", Extensions.getMouseCursorType(), Extensions.getMouseCursorType(6));
    // The stage hears each change first; preventing it keeps the change from the host only.
    var onCursor = function(e:MouseCursorEvent) {
      trace("cursor change", e.cursor, e.mouseIdx, e.cancelable);
      if (e.cursor == "ibeam") e.preventDefault();
    };
    root.stage.addEventListener(MouseCursorEvent.CURSOR_CHANGE, onCursor);
    for (name in ["hand", "ibeam", "button", "arrow", "Hand", "auto"]) {
      Extensions.setMouseCursorType(name);
      trace("cursor", name, Extensions.getMouseCursorType());
    }
    root.stage.removeEventListener(MouseCursorEvent.CURSOR_CHANGE, onCursor);
    Extensions.setMouseCursorType("hand", 6);
    trace("cursor", Extensions.getMouseCursorType(6), Extensions.getMouseTopMostEntity(true, 1) == null,
      Extensions.getMouseTopMostEntity(true, 9) == null);

    var r1 = Extensions.visibleRect;
    var r2 = Extensions.visibleRect;
    trace("visible", r1 != r2, r1.x, r1.y, r1.width, r1.height);

    trace("systemex", SystemEx.getStackTrace(), SystemEx.describeType(root) == "", SystemEx.describeType(null).length,
      SystemEx.REPORT_SHORT_FILENAMES, SystemEx.REPORT_ONLY_ANON_OBJ_ADDRESSES, SystemEx.getCodeFileNames().length > 0,
      Std.isOfType(SystemEx.getCodeFileName(), String));
    trace("systemex", SystemEx.actionVerbose);
    SystemEx.actionVerbose = true;
    trace("systemex", SystemEx.actionVerbose);
    SystemEx.actionVerbose = false;
    SystemEx.printObjectsReport(false, 3, "/tmp/should-not-be-written.txt");

    Extensions.enabled = false;
    trace("off again", Extensions.numControllers, FocusManager.numFocusGroups, FocusManager.getControllerMaskByFocusGroup(0));
    events();
    objects(parent, child);
    ime();
    focus(root);
    Extensions.enabled = true;
    root.stage.addEventListener(flash.events.MouseEvent.MOUSE_DOWN, function(e:flash.events.MouseEvent) {
      var ex:MouseEventEx = Std.downcast(e, MouseEventEx);
      trace("mouse", Type.getClassName(Type.getClass(e)), ex == null ? -1 : ex.mouseIdx, ex == null ? -1 : ex.buttonIdx);
    });
  }

  static function events() {
    var c1 = new MouseCursorEvent(MouseCursorEvent.CURSOR_CHANGE);
    var c2 = new MouseCursorEvent("x", false, false);
    var copy = c1.clone();
    trace("cursor event", c1.type, c1.bubbles, c1.cancelable, c2.cancelable, c1.cursor == "", c1.mouseIdx,
      Std.isOfType(copy, MouseCursorEvent), Type.getClassName(Type.getClass(copy)), copy.type, copy.cancelable);
    try {
      Type.createInstance(MouseCursorEvent, []);
    } catch (e:flash.errors.ArgumentError) {
      trace("cursor event", e.errorID);
    }
    var g = new GamePadAnalogEvent("gamePadAnalogChange", true, false, 4, 1, 0.5, -0.25);
    trace("pad", g.code, g.controllerIdx, g.xvalue, g.yvalue, GamePadAnalogEvent.CHANGE);
    trace("pad", g.toString());
    var gc:GamePadAnalogEvent = cast g.clone();
    trace("pad", Type.getClassName(Type.getClass(gc)), gc.code, gc.controllerIdx, gc.xvalue, gc.yvalue, gc.bubbles);
    var plain = new GamePadAnalogEvent("p");
    trace("pad", plain.code, plain.controllerIdx, plain.xvalue, plain.yvalue, plain.bubbles, plain.cancelable);
    var m = new MouseEventEx("click");
    m.mouseIdx = 3;
    m.buttonIdx = 2;
    var mc:MouseEventEx = cast m.clone();
    trace("mouse event", m.bubbles, MouseEventEx.LEFT_BUTTON, MouseEventEx.RIGHT_BUTTON, MouseEventEx.MIDDLE_BUTTON,
      Type.getClassName(Type.getClass(mc)), mc.mouseIdx, mc.buttonIdx, mc.nestingIdx);
    var t = new TextEventEx(TextEventEx.LINK_MOUSE_OVER, false, false, "link");
    t.controllerIdx = 2;
    var tc:TextEventEx = cast t.clone();
    trace("text event", t.type, TextEventEx.LINK_MOUSE_OUT, tc.text, tc.controllerIdx, Type.getClassName(Type.getClass(tc)));
    var i = new IMEEventEx(IMEEventEx.SET_IMENAME);
    trace("ime event", i.type, i.message == "", i.bubbles, i.cancelable, IMEEventEx.DISPLAY_STATUS_WINDOW,
      IMEEventEx.SET_SUPPORTED_IMENAMES, Type.getClassName(Type.getClass(i.clone())));
  }

  // The candidate-list style: only the fields a script set reach the movie; without a host
  // service the service's members answer nothing.
  static function ime() {
    var fresh = new calyxa.orl.IMECandidateListStyle();
    trace("ime style", fresh.textColor, fresh.fontSize, fresh.readingWindowFontSize);
    fresh.fontSize = 20;
    fresh.textColor = 0x7F123456;
    calyxa.orl.IMEEx.setIMECandidateListStyle(fresh);
    var back = calyxa.orl.IMEEx.getIMECandidateListStyle();
    trace("ime style", back.fontSize, StringTools.hex(back.textColor), back.backgroundColor, back.readingWindowTextColor,
      back == fresh);
    calyxa.orl.IMEEx.SendLangBarMessage(null, "a", "b");
    trace("ime", calyxa.orl.IMEEx.GetOSVersion() == "", calyxa.orl.IMEEx.GetCompositionString() == "");
  }

  // Focus set and read by script, per controller; keys simulated inside a modal box of three
  // sprites that every object may take (include-focus-enabled).
  static function focus(root:flash.display.MovieClip) {
    var box = new Sprite();
    var a = new Sprite(), b = new Sprite(), c = new Sprite();
    a.x = 0;
    b.x = 100;
    c.x = 200;
    box.addChild(a);
    box.addChild(b);
    box.addChild(c);
    root.addChild(box);
    FocusManager.setFocus(b);
    trace("focus", FocusManager.getFocus() == b, FocusManager.getFocus(1) == b, FocusManager.getFocus(16));
    FocusManager.setFocus(null);
    trace("focus", FocusManager.getFocus());
    Extensions.enabled = true;
    var next = FocusManager.findFocus("tab", box, false, a, true);
    var names = function(o:Dynamic) return o == a ? "a" : o == b ? "b" : o == c ? "c" : o == box ? "box" : o == null ? "null" : "other";
    trace("find", names(next), names(FocusManager.findFocus("shifttab", box, false, b, true)),
      names(FocusManager.findFocus("right", box, false, a, true)), names(FocusManager.findFocus("up", box, false, a, true)),
      names(FocusManager.getFocus()));
    FocusManager.setControllerFocusGroup(2, 3);
    var moved = FocusManager.moveFocus("tab", a, true, 2);
    trace("move", names(moved), names(FocusManager.getFocus(2)), names(FocusManager.getFocus(0)), FocusManager.moveFocus("Tab") == null);
    FocusManager.setControllerFocusGroup(2, 0);
    Extensions.enabled = false;
    root.removeChild(box);
  }

  static function objects(parent:Sprite, child:Sprite) {
    trace("render", DisplayObjectEx.getRendererString(child) == "", DisplayObjectEx.isBatchingDisabled(child));
    DisplayObjectEx.setRendererString(child, "fast");
    DisplayObjectEx.setRendererFloat(child, 2.5);
    DisplayObjectEx.disableBatching(child, true);
    trace("render", DisplayObjectEx.getRendererString(child), DisplayObjectEx.getRendererFloat(child),
      DisplayObjectEx.isBatchingDisabled(child));
    trace("render", DisplayObjectEx.getRendererString(null) == "", Math.isNaN(DisplayObjectEx.getRendererFloat(null)),
      DisplayObjectEx.isBatchingDisabled(null));
    var shape = new flash.display.Shape();
    trace("interactive", InteractiveObjectEx.getHitTestDisable(child), InteractiveObjectEx.getTopmostLevel(child),
      InteractiveObjectEx.getHitTestDisable(null), Reflect.callMethod(InteractiveObjectEx, Reflect.field(InteractiveObjectEx, "getHitTestDisable"), [shape]));
    InteractiveObjectEx.setHitTestDisable(child, true);
    InteractiveObjectEx.setTopmostLevel(child, true);
    trace("interactive", InteractiveObjectEx.getHitTestDisable(child), InteractiveObjectEx.getTopmostLevel(child));
    InteractiveObjectEx.setTopmostLevel(child, false);
    InteractiveObjectEx.setHitTestDisable(null, true);
    trace("interactive", InteractiveObjectEx.getTopmostLevel(child));
  }
}
