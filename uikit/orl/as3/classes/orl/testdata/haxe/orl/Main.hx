// The kit's extension classes as an interface movie meets them: the switch off, then on; focus
// groups and masks; edge anti-aliasing; cursors per mouse; the diagnostics of SystemEx.
import calyxa.orl.Extensions;
import calyxa.orl.FocusManager;
import calyxa.orl.SystemEx;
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
    for (name in ["hand", "ibeam", "button", "arrow", "Hand", "auto"]) {
      Extensions.setMouseCursorType(name);
      trace("cursor", name, Extensions.getMouseCursorType());
    }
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
  }
}
