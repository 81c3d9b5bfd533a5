// Values a host sets by path on a playing movie, read back by a script function the host calls
// after each: an Array, a String, a panel with an htmlText member, a text field and an object
// of the host's.
// The document class is sealed: the values hang on a movie clip, which is dynamic.
import flash.display.MovieClip;
import flash.display.Sprite;

class Panel extends Sprite {
  public var htmlText:String = "";

  public function new() {
    super();
  }
}

class HostCalls {
  static function describe(v:Dynamic):String {
    if (Std.isOfType(v, Array)) {
      var a:Array<Dynamic> = v;
      return "[" + a.map(function(e) return e == null ? "null" : Std.string(e) + ":" + typeName(e)).join(",") + "]";
    }
    return v == null ? "null" : Std.string(v) + ":" + typeName(v);
  }

  static function typeName(v:Dynamic):String {
    return untyped __global__["flash.utils.getQualifiedClassName"](v);
  }

  static function main() {
    var root = flash.Lib.current;
    var held = new MovieClip();
    held.name = "held";
    root.addChild(held);
    var panel = new Panel();
    panel.name = "panel";
    held.addChild(panel);
    var label = new flash.text.TextField();
    label.name = "label";
    held.addChild(label);
    Reflect.setField(held, "CameraList", ["x"]);
    Reflect.setField(held, "status", "idle");
    Reflect.setField(held, "plain", {});
    Reflect.setField(held, "report", function(name:String) {
      trace(name + " " + describe(Reflect.field(held, name)));
    });
    Reflect.setField(held, "panelText", function() {
      trace("panel " + panel.htmlText);
    });
    Reflect.setField(held, "labelText", function() {
      trace("label " + label.text + "|" + label.length);
    });
    trace("ready");
  }
}
