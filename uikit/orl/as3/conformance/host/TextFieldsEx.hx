// An interface movie's use of the kit's text-field and focus extensions on flash.text.TextField:
// the switch on, the visible rectangle, two controllers grouped, alignment and auto-size, HTML
// appended, selection colours, focus moved through three fields by script, and the error a null
// field raises. The classes are reached by name, as a movie built without their externs does.
import flash.text.TextField;
import flash.text.TextFieldType;

class TextFieldsEx {
  static function main() {
    var ext:Dynamic = Type.resolveClass("calyxa.orl.Extensions");
    var focus:Dynamic = Type.resolveClass("calyxa.orl.FocusManager");
    var tfx:Dynamic = Type.resolveClass("calyxa.orl.TextFieldEx");
    var root = flash.Lib.current;
    var fields:Array<TextField> = [];
    for (i in 0...3) {
      var f = new TextField();
      f.type = TextFieldType.INPUT;
      f.x = 20 + i * 120;
      f.y = 20;
      f.width = 100;
      f.height = 20;
      f.text = "f" + i;
      root.addChild(f);
      fields.push(f);
    }
    var name = function(o:Dynamic) return o == fields[0] ? "f0" : o == fields[1] ? "f1" : o == fields[2] ? "f2" : o == null ? "null" : "other";

    tfx.setVerticalAlign(fields[0], "center");
    trace("off " + tfx.getVerticalAlign(fields[0]));

    ext.enabled = true;
    var r = ext.visibleRect;
    trace("visible " + r.x + " " + r.y + " " + r.width + " " + r.height);
    trace("groups " + focus.setControllerFocusGroup(1, 1) + " " + focus.numFocusGroups + " " + focus.getControllerFocusGroup(1));

    tfx.setVerticalAlign(fields[0], "center");
    tfx.setTextAutoSize(fields[1], "shrink");
    tfx.setVerticalAutoSize(fields[2], "bottom");
    trace("align " + tfx.getVerticalAlign(fields[0]) + " " + tfx.getTextAutoSize(fields[1]) + " "
      + tfx.getVerticalAutoSize(fields[2]) + " " + tfx.getVerticalAlign(fields[2]));
    tfx.appendHtml(fields[2], "<b>bold</b> tail");
    trace("html " + fields[2].text);
    tfx.setSelectionTextColor(fields[0], 0xFF0000);
    tfx.setSelectionBkgColor(fields[0], 0x00FF00);
    trace("colours " + StringTools.hex(tfx.getSelectionTextColor(fields[0])) + " " + StringTools.hex(tfx.getSelectionBkgColor(fields[0])));
    tfx.setForceVector(fields[1], true);
    tfx.setNoTranslate(fields[1], true);
    trace("flags " + tfx.getForceVector(fields[1]) + " " + tfx.getNoTranslate(fields[1]) + " " + tfx.getNoTranslate(fields[0]));

    focus.setFocus(fields[0]);
    trace("focus " + name(focus.getFocus()));
    trace("move " + name(focus.moveFocus("tab")) + " " + name(focus.getFocus()));
    trace("move " + name(focus.moveFocus("tab")) + " " + name(focus.getFocus()));
    trace("move " + name(focus.moveFocus("shifttab")) + " " + name(focus.getFocus()));
    // The second controller's group has its own focus.
    focus.setFocus(fields[2], 1);
    trace("controller " + name(focus.getFocus(1)) + " " + name(focus.getFocus(0)));

    try {
      tfx.getVerticalAlign(null);
      trace("null accepted");
    } catch (e:flash.errors.ArgumentError) {
      trace("null " + e.errorID);
    }
    ext.enabled = false;
    // A controller's stick, as the host's records deliver it, bubbles up from the focused field.
    root.stage.addEventListener("gamePadAnalogChange", function(e:Dynamic) {
      trace("analog " + Type.getClassName(Type.getClass(e)) + " " + e.code + " " + e.controllerIdx + " " + e.xvalue + " "
        + e.yvalue + " " + e.bubbles + " " + e.cancelable + " " + name(e.target));
    });
    trace("end");
  }
}
