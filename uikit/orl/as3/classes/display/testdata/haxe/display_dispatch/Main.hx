// The event dispatch model's scenarios (see expected.py) played on trees of Sprites built by
// script: each "node" line makes a Sprite and adds it to its parent, "fn" lines become one
// listener function each (the same function for every registration of its tag, as the model's
// duplicate rule needs), "on" registers, "dispatch" and "again" dispatch. The movie traces the
// scenario's lines as it reads them and, in place of the model's "expect" lines, what it sees:
// each listener call with its current target and phase, and what dispatchEvent returned.
import flash.display.Sprite;
import flash.events.Event;

typedef Registration = {node:String, type:String, capture:Bool, priority:Int, tag:String};

class Main {
  static var nodes:Map<String, Sprite>;
  static var fns:Map<String, Event->Void>;
  static var regs:Map<String, Registration>;
  static var last:Event;

  static function add(id:String) {
    var r = regs.get(id);
    nodes.get(r.node).addEventListener(r.type, fns.get(r.tag), r.capture, r.priority);
  }

  static function remove(id:String) {
    var r = regs.get(id);
    nodes.get(r.node).removeEventListener(r.type, fns.get(r.tag), r.capture);
  }

  static function listener(tag:String, actions:Array<String>):Event->Void {
    return function(e:Event) {
      flash.Lib.trace("expect call " + tag + " " + (cast e.currentTarget : Sprite).name + " " + e.eventPhase);
      for (a in actions) {
        if (a == "stop") e.stopPropagation();
        else if (a == "stopnow") e.stopImmediatePropagation();
        else if (a == "prevent") e.preventDefault();
        else if (StringTools.startsWith(a, "add:")) add(a.substr(4));
        else if (StringTools.startsWith(a, "remove:")) remove(a.substr(7));
      }
    };
  }

  static function dispatch(node:String, e:Event) {
    last = e;
    flash.Lib.trace("expect result " + nodes.get(node).dispatchEvent(e));
  }

  static function main() {
    for (line in Model.text().split("\n")) {
      var w = line.split(" ");
      if (line == "" || w[0] == "expect") continue;
      flash.Lib.trace(line);
      switch (w[0]) {
        case "scenario":
          nodes = new Map();
          fns = new Map();
          regs = new Map();
          last = null;
        case "node":
          var s = new Sprite();
          s.name = w[1];
          nodes.set(w[1], s);
          if (w[2] != "-") nodes.get(w[2]).addChild(s);
        case "fn":
          fns.set(w[1], listener(w[1], w[2] == "-" ? [] : w.slice(2)));
        case "on" | "later":
          regs.set(w[1], {node: w[2], type: w[3], capture: w[4] == "1", priority: Std.parseInt(w[5]), tag: w[6]});
          if (w[0] == "on") add(w[1]);
        case "dispatch":
          dispatch(w[1], new Event(w[2], w[3] == "1", w[4] == "1"));
        case "again":
          dispatch(w[1], last);
      }
    }
  }
}
