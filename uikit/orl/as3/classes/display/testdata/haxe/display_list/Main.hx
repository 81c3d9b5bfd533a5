// The child lists of script-built containers: the order of added and removed events, the range
// and argument errors, the names, the tab and focus settings and the context menu. No JavaScript
// twin exists for the flash package: expected.txt is written by hand from the ActionScript 3
// reference.
import flash.display.DisplayObject;
import flash.display.DisplayObjectContainer;
import flash.display.Sprite;
import flash.events.Event;

class Main {
  static var log:Array<String> = [];

  static function err(f:Void->Void):String {
    try {
      f();
      return "no error";
    } catch (e:flash.errors.Error) {
      return "error " + e.errorID;
    }
  }

  static function named(n:String):Sprite {
    var s = new Sprite();
    s.name = n;
    s.addEventListener(Event.ADDED, function(e:Event) log.push("added " + cast(e.target, DisplayObject).name + " at " + n));
    s.addEventListener(Event.REMOVED, function(e:Event) log.push("removed " + cast(e.target, DisplayObject).name + " at " + n));
    return s;
  }

  // An array read past the end gives undefined, which haxe has no literal for.
  static function undef():Dynamic {
    var holes:Array<Dynamic> = [];
    return holes[3];
  }

  static function flush() {
    flash.Lib.trace(log.length == 0 ? "(none)" : log.join(", "));
    log = [];
  }

  static function names(c:DisplayObjectContainer):String {
    var out = [];
    for (i in 0...c.numChildren) out.push(c.getChildAt(i).name);
    return out.join("");
  }

  static function five():Sprite {
    var c = new Sprite();
    for (n in ["a", "b", "c", "d", "e"]) {
      var s = new Sprite();
      s.name = n;
      c.addChild(s);
    }
    return c;
  }

  static function main() {
    // A move between containers: removed at the old parent, then added at the new one.
    var p = named("p");
    var q = named("q");
    var x = named("x");
    p.addChild(x);
    flush();
    q.addChild(x);
    flush();
    // Adding the last child again sends nothing and keeps the order.
    var y = named("y");
    q.addChild(y);
    log = [];
    q.addChild(y);
    flush();
    q.addChild(x);
    flash.Lib.trace(names(q));
    flush();

    // removeChildren.
    var c = five();
    (c : Dynamic).removeChildren(0, 2);
    flash.Lib.trace(names(c));
    c = five();
    (c : Dynamic).removeChildren();
    flash.Lib.trace(c.numChildren);
    c = five();
    flash.Lib.trace(err(function() (c : Dynamic).removeChildren(5)) + " " + names(c));
    flash.Lib.trace(err(function() (c : Dynamic).removeChildren(6)) + " " + names(c));
    flash.Lib.trace(err(function() (c : Dynamic).removeChildren(3, 1)) + " " + names(c));

    // addChildAt at the end appends; one further, or below 0, is out of range.
    c = five();
    var z = new Sprite();
    z.name = "z";
    c.addChildAt(z, 5);
    flash.Lib.trace(names(c));
    flash.Lib.trace(err(function() c.addChildAt(new Sprite(), 7)));
    flash.Lib.trace(err(function() c.addChildAt(new Sprite(), -1)));

    // The argument errors.
    var plain:Dynamic = {};
    var u:Dynamic = c;
    flash.Lib.trace(u.removeChild(plain) == null);
    flash.Lib.trace(err(function() c.removeChild(null)));
    flash.Lib.trace(err(function() c.addChild(c)));
    flash.Lib.trace(err(function() c.addChildAt(c, 0)));
    flash.Lib.trace(err(function() c.getChildIndex(new Sprite())));
    var inner = new Sprite();
    inner.name = "i";
    c.addChild(inner);
    flash.Lib.trace(err(function() inner.addChild(c)));
    flash.Lib.trace(err(function() c.getChildAt(99)));
    flash.Lib.trace(err(function() c.removeChildAt(-1)));
    // A stranger is returned unchanged and nothing happens.
    var stranger = named("s");
    var other = new Sprite();
    other.addChild(stranger);
    log = [];
    flash.Lib.trace(c.removeChild(stranger) == stranger);
    flash.Lib.trace(other.numChildren + " " + (stranger.parent == other));
    flush();
    c.setChildIndex(stranger, 0);
    flash.Lib.trace(other.numChildren + " " + names(c));

    // Names are exact.
    c = five();
    flash.Lib.trace(c.getChildByName("c").name);
    flash.Lib.trace(c.getChildByName("") == null);
    flash.Lib.trace(c.getChildByName("C") == null);

    // Moves inside one container.
    c.setChildIndex(c.getChildByName("e"), 0);
    flash.Lib.trace(names(c));
    c.swapChildrenAt(0, 4);
    flash.Lib.trace(names(c));
    c.swapChildren(c.getChildByName("a"), c.getChildByName("b"));
    flash.Lib.trace(names(c));
    flash.Lib.trace(c.getChildIndex(c.getChildByName("d")));
    flash.Lib.trace(c.contains(c) + " " + c.contains(c.getChildAt(2)) + " " + c.contains(new Sprite()));
    flash.Lib.trace(err(function() c.swapChildrenAt(0, 5)));
    var removed = c.removeChildAt(0);
    flash.Lib.trace(removed.name + " " + names(c));

    // Tab and focus settings.
    var t = new Sprite();
    var changes = [];
    t.addEventListener("tabIndexChange", function(e:Event) changes.push(e.type + " " + e.bubbles));
    t.addEventListener("tabEnabledChange", function(e:Event) changes.push(e.type));
    t.addEventListener("tabChildrenChange", function(e:Event) changes.push(e.type));
    flash.Lib.trace(t.tabIndex + " " + t.tabEnabled + " " + t.tabChildren);
    t.tabIndex = 40000;
    flash.Lib.trace(t.tabIndex);
    t.tabIndex = -1;
    flash.Lib.trace(t.tabIndex);
    t.tabEnabled = false;
    t.tabChildren = false;
    flash.Lib.trace(t.tabEnabled + " " + t.tabChildren);
    t.tabEnabled = true;
    flash.Lib.trace(t.tabEnabled);
    flash.Lib.trace(changes.join(", "));
    var f:Dynamic = t;
    flash.Lib.trace(f.focusRect);
    f.focusRect = 0;
    flash.Lib.trace(f.focusRect);
    f.focusRect = "yes";
    flash.Lib.trace(f.focusRect);
    f.focusRect = undef();
    flash.Lib.trace(f.focusRect);
    flash.Lib.trace(t.mouseEnabled + " " + t.mouseChildren + " " + t.doubleClickEnabled);
    t.mouseEnabled = false;
    t.mouseChildren = false;
    t.doubleClickEnabled = true;
    flash.Lib.trace(t.mouseEnabled + " " + t.mouseChildren + " " + t.doubleClickEnabled);
    flash.Lib.trace(f.contextMenu);
    flash.Lib.trace(err(function() f.contextMenu = undef()));
    flash.Lib.trace(err(function() f.contextMenu = 3));
    var menu = {};
    f.contextMenu = menu;
    flash.Lib.trace(f.contextMenu == menu);
    f.contextMenu = null;
    flash.Lib.trace(f.contextMenu);

    // The abstract classes cannot be made.
    var dc:Dynamic = DisplayObjectContainer;
    flash.Lib.trace(err(function() Type.createInstance(dc, [])));
    var io:Dynamic = flash.display.InteractiveObject;
    flash.Lib.trace(err(function() Type.createInstance(io, [])));

    // Objects under a point, and an empty container's.
    flash.Lib.trace(new Sprite().getObjectsUnderPoint(new flash.geom.Point(0, 0)).length);
    var holder = new Sprite();
    flash.Lib.trace(holder.textSnapshot.charCount);

    // The stage events: sent to the object and each of its descendants, without bubbling.
    var stageLog = [];
    var sp = new Sprite();
    sp.name = "sp";
    var g = new Sprite();
    g.name = "g";
    sp.addChild(g);
    for (o in [sp, g]) {
      o.addEventListener(Event.ADDED_TO_STAGE, function(e:Event) stageLog.push("+" + cast(e.currentTarget, DisplayObject).name + " " + e.bubbles));
      o.addEventListener(Event.REMOVED_FROM_STAGE, function(e:Event) stageLog.push("-" + cast(e.currentTarget, DisplayObject).name));
    }
    flash.Lib.current.addChild(sp);
    flash.Lib.trace(stageLog.join(", ") + " " + (sp.stage != null) + " " + (g.stage != null));
    stageLog = [];
    flash.Lib.current.removeChild(sp);
    flash.Lib.trace(stageLog.join(", ") + " " + (sp.stage == null));
  }
}
