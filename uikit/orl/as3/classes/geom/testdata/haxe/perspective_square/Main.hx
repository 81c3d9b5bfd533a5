// A black 100 px square on a white 400 x 300 stage, turned by rotationY 30 under the stage's
// default perspective; the square's sprite stands at (150, 100). Traces the field of view a
// PerspectiveProjection starts with, which is the stage root's default too;
// perspective_oracle.py projects the corners itself from that field of view and compares the
// drawn frame. (expected.txt holds the trace's line number: keep this comment four lines.)
import flash.display.Sprite;

class Main {
  static function main() {
    var s = new Sprite();
    s.graphics.beginFill(0x000000);
    s.graphics.drawRect(0, 0, 100, 100);
    s.graphics.endFill();
    s.x = 150;
    s.y = 100;
    s.rotationY = 30;
    flash.Lib.current.addChild(s);
    trace("fieldOfView " + new flash.geom.PerspectiveProjection().fieldOfView);
  }
}
