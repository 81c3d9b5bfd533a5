// A Proxy subclass that serves reads only, and one that serves every hook: reads, writes, calls
// with their arguments gathered into an Array, deletes, tests and for-in over its names.
import flash.utils.Proxy;

class Reader extends Proxy {
  public var declared:String = "own";

  public function new() {
    super();
  }

  @:ns("http://www.adobe.com/2006/actionscript/flash/proxy") override function getProperty(name:Dynamic):Dynamic {
    return "read " + Std.string(name);
  }
}

class Table extends Proxy {
  var names:Array<String> = [];
  var values:Array<Dynamic> = [];

  public function new() {
    super();
  }

  @:ns("http://www.adobe.com/2006/actionscript/flash/proxy") override function getProperty(name:Dynamic):Dynamic {
    var i = names.indexOf(Std.string(name));
    return i < 0 ? null : values[i];
  }

  @:ns("http://www.adobe.com/2006/actionscript/flash/proxy") override function setProperty(name:Dynamic, value:Dynamic):Void {
    var key = Std.string(name);
    var i = names.indexOf(key);
    if (i < 0) {
      names.push(key);
      values.push(value);
    } else {
      values[i] = value;
    }
  }

  @:ns("http://www.adobe.com/2006/actionscript/flash/proxy") override function hasProperty(name:Dynamic):Bool {
    return names.indexOf(Std.string(name)) >= 0;
  }

  @:ns("http://www.adobe.com/2006/actionscript/flash/proxy") override function deleteProperty(name:Dynamic):Bool {
    var i = names.indexOf(Std.string(name));
    if (i < 0) return false;
    names.splice(i, 1);
    values.splice(i, 1);
    return true;
  }

  @:ns("http://www.adobe.com/2006/actionscript/flash/proxy") override function callProperty(name:Dynamic,
      rest:haxe.extern.Rest<Dynamic>):Dynamic {
    var args:Array<Dynamic> = cast rest[0];
    return Std.string(name) + " called with " + rest.length + " argument(s): " + args.join("+") + " (" + Std.isOfType(args, Array) + ")";
  }

  @:ns("http://www.adobe.com/2006/actionscript/flash/proxy") override function nextNameIndex(index:Int):Int {
    return index < names.length ? index + 1 : 0;
  }

  @:ns("http://www.adobe.com/2006/actionscript/flash/proxy") override function nextName(index:Int):String {
    return names[index - 1];
  }

  @:ns("http://www.adobe.com/2006/actionscript/flash/proxy") override function nextValue(index:Int):Dynamic {
    return values[index - 1];
  }
}

class Main {
  static function main() {
    var r:Dynamic = new Reader();
    trace(r.anything, r.declared, r[3]);
    try {
      r.other = 1;
      trace("written");
    } catch (e:flash.errors.Error) {
      trace("write", e.errorID);
    }
    try {
      r.f(1, 2);
    } catch (e:flash.errors.Error) {
      trace("call", e.errorID);
    }
    try {
      trace(untyped __in__("x", r));
    } catch (e:flash.errors.Error) {
      trace("in", e.errorID);
    }

    var t:Dynamic = new Table();
    t.a = 1;
    t.b = "two";
    t.a = 3;
    trace(t.a, t.b, t.c, untyped __in__("a", t), untyped __in__("c", t));
    trace(t.f(1, 2));
    trace(t.g());
    var keys:Array<String> = untyped __keys__(t);
    trace([for (k in keys) k + "=" + Reflect.field(t, k)].join(","));
    trace(untyped __delete__(t, "a"), untyped __delete__(t, "a"), t.a);
  }
}
