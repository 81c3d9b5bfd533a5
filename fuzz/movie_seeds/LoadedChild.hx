// The movie the loading seed hands to Loader.loadBytes: its own classes with super calls, run in
// the domain the load gives it.
class Base {
  public function new() {}

  public function value(n:Int):Int {
    return n + 1;
  }
}

class Derived extends Base {
  override public function value(n:Int):Int {
    return super.value(n) * 2;
  }
}

class LoadedChild extends flash.display.Sprite {
  static function main() {
    var d = new Derived();
    var a = [d.value(1), 4];
    flash.Lib.current.graphics.beginFill(0xFF0000);
    flash.Lib.current.graphics.drawRect(0, 0, 30, 30);
    flash.Lib.trace("child " + d.value(2) + " " + a.indexOf(4) + " " + a.slice(1).length);
  }
}
