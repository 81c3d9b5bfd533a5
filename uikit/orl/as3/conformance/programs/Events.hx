// Events: flash.events among EventDispatcher objects. Listener order by priority, a function added
// twice, capture registrations that a dispatcher outside the display list never calls, listeners
// added and removed while a dispatch runs, re-entry, the stop and default flags, Event's text
// forms and constants, redispatch through a subclass's clone, listeners that throw, a class that
// aggregates a dispatcher, and the flash.errors classes. haxe's interpreter has no flash.events:
// Events.expected.txt is written from the ActionScript 3 reference (an edit that moves lines must
// renumber it).
import flash.events.Event;
import flash.events.EventDispatcher;
import flash.events.EventPhase;
import flash.events.IEventDispatcher;

// Redispatched, it is copied by its own clone.
class Ping extends Event {
  public var n:Int;

  public function new(type:String, n:Int) {
    super(type, true, true);
    this.n = n;
  }

  override public function clone():Event {
    trace("clone of " + n);
    return new Ping(type, n + 1);
  }
}

// Its clone gives no event.
class BrokenClone extends Event {
  public function new() {
    super("broken");
  }

  override public function clone():Event {
    return null;
  }
}

// A dispatcher of its own kind, which events name as their target.
class Wrapper implements IEventDispatcher {
  var inner:EventDispatcher;

  public function new() {
    inner = new EventDispatcher(this);
  }

  public function addEventListener(type:String, listener:Dynamic->Void, useCapture:Bool = false, priority:Int = 0,
      useWeakReference:Bool = false):Void {
    inner.addEventListener(type, listener, useCapture, priority, useWeakReference);
  }

  public function dispatchEvent(event:Event):Bool {
    return inner.dispatchEvent(event);
  }

  public function hasEventListener(type:String):Bool {
    return inner.hasEventListener(type);
  }

  public function removeEventListener(type:String, listener:Dynamic->Void, useCapture:Bool = false):Void {
    inner.removeEventListener(type, listener, useCapture);
  }

  public function willTrigger(type:String):Bool {
    return inner.willTrigger(type);
  }
}

class Events {
  static function main() {
    var d = new EventDispatcher();

    // Priority 5 first, then the order of registration; the same function again changes nothing.
    var first = function(e:Event) trace("first");
    var five = function(e:Event) trace("five");
    var second = function(e:Event) trace("second");
    var late = function(e:Event) trace("late");
    d.addEventListener("order", first);
    d.addEventListener("order", five, false, 5);
    d.addEventListener("order", second);
    d.dispatchEvent(new Event("order"));
    d.addEventListener("order", late);
    d.addEventListener("order", first, false, 10);
    d.dispatchEvent(new Event("order"));

    // A capture registration is its own, and never called here.
    var captured = function(e:Event) trace("captured");
    d.addEventListener("cap", captured, true);
    trace("cap listened: " + d.hasEventListener("cap") + " " + d.willTrigger("cap"));
    trace("cap dispatched: " + d.dispatchEvent(new Event("cap")));
    d.addEventListener("cap", captured);
    d.dispatchEvent(new Event("cap"));
    d.removeEventListener("cap", captured, true);
    trace("cap after one removal: " + d.hasEventListener("cap"));
    d.removeEventListener("cap", captured);
    trace("cap after both: " + d.hasEventListener("cap") + " " + d.willTrigger("cap"));

    // What a listener is handed.
    d.addEventListener("look", function(e:Event) {
      trace("look " + (e.target == d) + " " + (e.currentTarget == d) + " " + e.eventPhase + " " + e.type);
    });
    d.dispatchEvent(new Event("look"));

    // A listener removed during the dispatch still runs; one added runs the next time.
    var removed = function(e:Event) trace("removed still runs");
    var added = function(e:Event) trace("added runs next time");
    d.addEventListener("swap", function(e:Event) {
      trace("swapper");
      d.removeEventListener("swap", removed);
      d.addEventListener("swap", added);
    });
    d.addEventListener("swap", removed);
    d.dispatchEvent(new Event("swap"));
    d.dispatchEvent(new Event("swap"));

    // Re-entry: a listener dispatching on its own dispatcher.
    var depth = 0;
    d.addEventListener("again", function(e:Event) {
      depth++;
      trace("enter " + depth);
      if (depth < 3) d.dispatchEvent(new Event("again"));
      trace("leave " + depth);
      depth--;
    });
    d.dispatchEvent(new Event("again"));

    // stopImmediatePropagation skips the rest; stopPropagation does not.
    d.addEventListener("halt", function(e:Event) {
      trace("halt 1");
      e.stopImmediatePropagation();
    });
    d.addEventListener("halt", function(e:Event) trace("halt 2"));
    d.dispatchEvent(new Event("halt"));
    d.addEventListener("pause", function(e:Event) {
      trace("pause 1");
      e.stopPropagation();
    });
    d.addEventListener("pause", function(e:Event) trace("pause 2"));
    d.dispatchEvent(new Event("pause"));

    // preventDefault works on cancelable events only.
    d.addEventListener("deny", function(e:Event) e.preventDefault());
    var plain = new Event("deny");
    trace("plain: " + d.dispatchEvent(plain) + " " + plain.isDefaultPrevented());
    var cancelable = new Event("deny", false, true);
    trace("cancelable: " + d.dispatchEvent(cancelable) + " " + cancelable.isDefaultPrevented());

    // Text forms and constants.
    trace(new Event("a").toString());
    var b = new Event("b", true);
    trace(b.formatToString("X", "type", "eventPhase", "bubbles"));
    trace(b.formatToString("Y"));
    try {
      b.formatToString("Z", "nothing");
    } catch (err:flash.errors.ReferenceError) {
      trace("missing name: " + err.errorID);
    }
    trace(Event.ENTER_FRAME + " " + Event.ADDED_TO_STAGE + " " + Event.UNLOAD);
    trace("phases " + EventPhase.CAPTURING_PHASE + " " + EventPhase.AT_TARGET + " " + EventPhase.BUBBLING_PHASE);
    var fresh = new Event("c");
    trace("fresh " + fresh.bubbles + " " + fresh.cancelable + " " + fresh.eventPhase + " " + fresh.target);

    // A dispatched event goes out again as its class's clone.
    var p = new Ping("ping", 1);
    d.addEventListener("ping", function(e:Event) trace("ping " + cast(e, Ping).n + " " + (e == p)));
    d.dispatchEvent(p);
    d.dispatchEvent(p);
    var broken = new BrokenClone();
    d.dispatchEvent(broken);
    try {
      d.dispatchEvent(broken);
      trace("no error");
    } catch (err:flash.errors.TypeError) {
      trace("clone gave no event: " + err.errorID);
    }

    // A listener that throws ends the dispatch; the caller sees no error.
    d.addEventListener("boom", function(e:Event) {
      trace("boom 1");
      throw "boom";
    });
    d.addEventListener("boom", function(e:Event) trace("boom 2"));
    trace("boom result: " + d.dispatchEvent(new Event("boom", false, true)));

    // A listener must be a function.
    try {
      d.addEventListener("none", null);
    } catch (err:flash.errors.TypeError) {
      trace("null listener: " + err.errorID);
    }

    // The aggregating class is the events' target.
    var w = new Wrapper();
    w.addEventListener("wrapped", function(e:Event) trace("wrapped " + (e.target == w) + " " + (e.currentTarget == w)));
    trace("wrapper listens: " + w.hasEventListener("wrapped") + " " + w.willTrigger("wrapped"));
    trace("wrapper dispatched: " + w.dispatchEvent(new Event("wrapped")));
    var asInterface:IEventDispatcher = d;
    trace("through the interface: " + asInterface.hasEventListener("order") + " " + Std.isOfType(d, IEventDispatcher));

    // flash.errors.
    var eof = new flash.errors.EOFError("end", 7);
    trace("EOFError: " + Std.isOfType(eof, flash.errors.IOError) + " " + Std.isOfType(eof, flash.errors.Error) + " "
      + eof.message + " " + eof.errorID);
    trace("IllegalOperationError is IOError: " + Std.isOfType(new flash.errors.IllegalOperationError("x"), flash.errors.IOError));
    trace("end");
  }
}
