// DisplayList: script-made sprites on the movie's display list. The "added" events bubble from the
// child to its parent, "addedToStage" and "removedFromStage" reach every object of the subtree
// with an event of its own, a sprite may not contain itself or an ancestor, and the frame events
// of one frame come in their order. haxe's interpreter has no flash.display: the expected text
// is written from the ActionScript 3 reference.
import flash.display.DisplayObject;
import flash.display.Sprite;
import flash.events.Event;

class DisplayList {
  static var seen:Array<Event> = [];

  static function listen(s:Sprite, types:Array<String>) {
    for (type in types) {
      s.addEventListener(type, function(e:Event) {
        var target:DisplayObject = cast e.target;
        var current:DisplayObject = cast e.currentTarget;
        trace(current.name + " " + e.type + " target " + target.name + " phase " + e.eventPhase);
        seen.push(e);
      });
    }
  }

  static function main() {
    var root = flash.Lib.current;
    var a = new Sprite();
    a.name = "A";
    var b = new Sprite();
    b.name = "B";
    listen(a, ["added", "addedToStage", "removed", "removedFromStage"]);
    listen(b, ["added", "addedToStage", "removed", "removedFromStage"]);
    a.addChild(b);
    trace("B's parent " + b.parent.name + ", on stage " + (b.stage != null));
    root.addChild(a);
    trace("on stage " + (a.stage != null) + " " + (b.stage != null));
    trace("children " + root.numChildren + " " + a.numChildren + " " + (root.getChildAt(root.numChildren - 1) == a));
    try {
      b.addChild(a);
      trace("no error");
    } catch (e:flash.errors.ArgumentError) {
      trace("ArgumentError " + e.errorID);
    }
    try {
      a.addChild(a);
      trace("no error");
    } catch (e:flash.errors.ArgumentError) {
      trace("ArgumentError " + e.errorID);
    }
    trace("B's parent still " + b.parent.name);
    seen = [];
    root.removeChild(a);
    trace("each its own event " + (seen.length == 3 && seen[1] != seen[2]));
    trace("after removal " + (a.parent == null) + " " + (a.stage == null) + " " + (b.parent == a));
    root.addChild(a);
    // One whole frame from its start: the frame events in their order.
    var order:Array<String> = [];
    var started = false;
    var done = false;
    for (type in ["enterFrame", "frameConstructed", "exitFrame"]) {
      a.addEventListener(type, function(e:Event) {
        if (e.type == "enterFrame" && !done) started = true;
        if (started) order.push(e.type);
        if (started && e.type == "exitFrame") {
          trace(order.join(" "));
          trace("end");
          started = false;
          done = true;
        }
      });
    }
  }
}
