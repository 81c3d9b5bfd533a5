// A tiny ActionScript 3 movie that the loader's tests read: haxe writes it as a compressed SWF
// with a FileAttributes tag, a class and a frame.
class Main {
  static function main() {
    var shape = new flash.display.Shape();
    shape.graphics.beginFill(0x336699);
    shape.graphics.drawRect(0, 0, 100, 50);
    flash.Lib.current.addChild(shape);
  }
}
