// Masks and scroll rectangles under moving ancestors, on a white 400 x 300 stage: for six frames
// after the masks are set, each grandparent moves 10 px right and each parent 5 px down (so the
// masked clips end 60 px right and 30 px down of where they began); then the program traces.
// mask_oracle.py checks the frame against the final places worked out by hand:
//  red: a 100 x 100 clip masked by a 50 x 50 sibling, both in the moving parent;
//  green: a 100 x 100 clip in a moving parent masked by a 50 x 50 shape on the stage, which
//    stays where it is;
//  blue: a 100 x 100 clip in a moving parent shown through a 50 x 50 scroll rectangle.
import flash.display.Shape;
import flash.display.Sprite;
import flash.events.Event;
import flash.geom.Rectangle;

class Main {
  static function square(color:Int, x:Float, y:Float, side:Float):Shape {
    var s = new Shape();
    s.graphics.beginFill(color);
    s.graphics.drawRect(x, y, side, side);
    s.graphics.endFill();
    return s;
  }

  static function main() {
    var root = flash.Lib.current;
    var grands = [];
    var parents = [];
    for (k in 0...3) {
      var g = new Sprite();
      var p = new Sprite();
      g.addChild(p);
      root.addChild(g);
      grands.push(g);
      parents.push(p);
    }
    // Red: clip at (20, 20) in its parent, mask square at (45, 45) beside it.
    var red = square(0xFF0000, 0, 0, 100);
    red.x = 20;
    red.y = 20;
    var redMask = square(0x000000, 45, 45, 50);
    parents[0].addChild(red);
    parents[0].addChild(redMask);
    red.mask = redMask;
    // Green: clip at (200, 20) in its parent, mask on the stage at (275, 65).
    var green = square(0x00FF00, 0, 0, 100);
    green.x = 200;
    green.y = 20;
    parents[1].addChild(green);
    var greenMask = square(0x000000, 275, 65, 50);
    root.addChild(greenMask);
    green.mask = greenMask;
    // Blue: a sprite at (20, 160) in its parent whose 100 x 100 fill shows through the scroll
    // rectangle (25, 25, 50, 50): the part (25..75, 25..75) of the fill appears at the sprite's
    // origin.
    var blue = new Sprite();
    blue.graphics.beginFill(0x0000FF);
    blue.graphics.drawRect(0, 0, 100, 100);
    blue.graphics.endFill();
    blue.x = 20;
    blue.y = 160;
    blue.scrollRect = new Rectangle(25, 25, 50, 50);
    parents[2].addChild(blue);

    var frames = 0;
    function step(_) {
      if (frames == 6) return;
      for (g in grands) g.x += 10;
      for (p in parents) p.y += 5;
      frames++;
      if (frames == 6) flash.Lib.trace("moved");
    }
    root.addEventListener(Event.ENTER_FRAME, step);
  }
}
