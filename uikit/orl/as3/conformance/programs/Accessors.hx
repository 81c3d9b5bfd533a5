// Accessors that classes declare themselves: @:getter and @:setter over the native width of a
// sprite (whose bodies reach the native accessors through super) and a subclass that inherits
// them, a fresh method made the getter of a native property, accessors of a class's own, and
// haxe's property accessors overridden and called through super. The overridden @:getter is read
// untyped: typed haxe code calls get_width for it, a method that the class renamed away.
class Wide extends flash.display.Sprite {
  public function new() {
    super();
    graphics.beginFill(0);
    graphics.drawRect(0, 0, 10, 4);
  }

  @:getter(width) override function get_width():Float {
    return super.get_width() + 100;
  }

  @:setter(width) override function set_width(v:Float):Float {
    trace("Wide sets " + v);
    super.set_width(v);
    return v;
  }
}

// Inherits both: a super call from an override here would name get_width, which no class has.
class Wider extends Wide {}

class Tall extends flash.display.Sprite {
  public function new() {
    super();
  }

  @:getter(height) function tallness():Float {
    return 7.5;
  }
}

class Own {
  var v:Int = 3;

  public function new() {}

  @:getter(size) public function get_size():Int {
    return v * 2;
  }

  @:setter(size) public function set_size(x:Int):Void {
    v = x;
  }
}

class Counted {
  var v:Int = 1;

  public function new() {}

  @:flash.property public var size(get, set):Int;

  function get_size():Int {
    return v * 10;
  }

  function set_size(x:Int):Int {
    v = x;
    return x;
  }
}

class MoreCounted extends Counted {
  override function get_size():Int {
    return super.get_size() + 1;
  }

  override function set_size(x:Int):Int {
    return super.set_size(x + 1);
  }
}

class Accessors {
  static function main() {
    var w:Dynamic = new Wide();
    trace(w.width);
    w.width = 5;
    trace(w.width);
    trace(w.scaleX);
    var wr:Dynamic = new Wider();
    trace(wr.width);
    wr.width = 20;
    trace(wr.width);
    trace(wr.scaleX);
    var t = new Tall();
    trace(t.height);
    var td:Dynamic = t;
    trace(td.height);
    var o:Dynamic = new Own();
    trace(o.size);
    o.size = 7;
    trace(o.size);
    var c = new Counted();
    c.size = 4;
    trace(c.size);
    var m = new MoreCounted();
    m.size = 4;
    trace(m.size);
    var md:Dynamic = m;
    md.size = 2;
    trace(md.size);
    trace("end");
  }
}
