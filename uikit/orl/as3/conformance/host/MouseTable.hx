// The mouse table: sprite A holds B on the main timeline; each traces the mouse events it hears at
// the target, and the roll events, which do not bubble. A host test moves the mouse over them
// and presses it (mouse_table_test.cpp).
import flash.display.Sprite;
import flash.events.MouseEvent;

class MouseTable {
  static function listen(s:Sprite) {
    for (type in ["rollOver", "rollOut", "mouseOver", "mouseOut", "mouseDown", "mouseUp", "click", "doubleClick"]) {
      s.addEventListener(type, function(e:MouseEvent) {
        if (e.eventPhase == flash.events.EventPhase.AT_TARGET) trace(s.name + " " + e.type);
      });
    }
  }

  static function main() {
    var root = flash.Lib.current;
    var a = new Sprite();
    a.name = "A";
    var b = new Sprite();
    b.name = "B";
    a.addChild(b);
    root.addChild(a);
    listen(a);
    listen(b);
    listen(root);
    trace("end");
  }
}
