// BitmapData.draw of a container holding a 3D child, at three scales. The holder stands at the
// stage's origin, so its space is the stage's; its child, a black 40 px square at (150, 110)
// turned by rotationY 30, is seen through the stage's default perspective. The holder is drawn
// into three bitmaps by matrices of scale 2, 0.5 and 1 (each with a translation), and the
// bitmaps are shown over a white cover that hides the holder itself. draw3d_oracle.py projects
// the square's corners by hand and maps them by each matrix.
import flash.display.Bitmap;
import flash.display.BitmapData;
import flash.display.Shape;
import flash.display.Sprite;
import flash.geom.Matrix;

class Main {
  static function show(scale:Float, left:Float, top:Float, w:Int, h:Int, atX:Float, atY:Float) {
    var b = new BitmapData(w, h, false, 0xFFFFFF);
    b.draw(holder, new Matrix(scale, 0, 0, scale, -left * scale, -top * scale));
    var bitmap = new Bitmap(b);
    bitmap.x = atX;
    bitmap.y = atY;
    flash.Lib.current.addChild(bitmap);
  }

  static var holder:Sprite;

  static function main() {
    holder = new Sprite();
    var square = new Shape();
    square.graphics.beginFill(0x000000);
    square.graphics.drawRect(0, 0, 40, 40);
    square.graphics.endFill();
    square.x = 150;
    square.y = 110;
    square.rotationY = 30;
    holder.addChild(square);
    flash.Lib.current.addChild(holder);
    var cover = new Shape();
    cover.graphics.beginFill(0xFFFFFF);
    cover.graphics.drawRect(0, 0, 400, 300);
    cover.graphics.endFill();
    flash.Lib.current.addChild(cover);
    flash.Lib.current.addEventListener(flash.events.Event.ENTER_FRAME, drawAll);
  }

  static var drawn = false;

  // On the next frame, once the holder has been on the stage.
  static function drawAll(_) {
    if (drawn) return;
    drawn = true;
    // The holder's area (130, 90)-(230, 165) twice as large at the stage's (0, 0).
    show(2, 130, 90, 200, 150, 0, 0);
    // (100, 60)-(300, 210) half as large at (220, 0).
    show(0.5, 100, 60, 100, 75, 220, 0);
    // (120, 80)-(240, 180) as it is at (220, 100).
    show(1, 120, 80, 120, 100, 220, 100);
    flash.Lib.trace("drawn");
  }
}
