// BitmapData.draw of a sprite drawn by the same script a moment before, off the display list:
// a black rectangle (100, 50)-(200, 150) drawn into a white 400 x 300 bitmap that is shown on
// the stage. draw_now_oracle.py checks that the bitmap holds the rectangle.
import flash.display.Bitmap;
import flash.display.BitmapData;
import flash.display.Sprite;

class Main {
  static function main() {
    var s = new Sprite();
    s.graphics.beginFill(0x000000);
    s.graphics.drawRect(100, 50, 100, 100);
    s.graphics.endFill();
    var b = new BitmapData(400, 300, false, 0xFFFFFF);
    b.draw(s);
    flash.Lib.current.addChild(new Bitmap(b));
    flash.Lib.trace("drawn");
  }
}
