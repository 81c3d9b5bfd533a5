// The movie LoaderHost loads: it says it ran, and draws a square.
class LoaderChild {
  static function main() {
    flash.Lib.current.graphics.beginFill(0x00FF00);
    flash.Lib.current.graphics.drawRect(0, 0, 20, 20);
    flash.Lib.trace("child ran");
  }
}
