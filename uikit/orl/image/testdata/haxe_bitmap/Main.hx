// A movie whose only picture is a PNG that haxe embeds as a bitmap tag of its own making.
@:bitmap("pic.png") class Pic extends flash.display.BitmapData {}

class Main {
  static function main() {
    flash.Lib.current.addChild(new flash.display.Bitmap(new Pic(0, 0)));
  }
}
