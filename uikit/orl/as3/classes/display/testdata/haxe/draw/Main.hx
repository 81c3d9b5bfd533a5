// The drawing API on the main timeline's Graphics of a white 400 x 300 stage: solid and
// translucent fills, circle, ellipse, round rectangles, a curve, an even-odd path, lines of
// width 1, 4 and 10 with each cap and joint, a rotated linear and a focal radial gradient.
// draw_oracle.py draws the same with cairo; the test compares the frames.
import flash.display.CapsStyle;
import flash.display.GradientType;
import flash.display.Graphics;
import flash.display.GraphicsPathWinding;
import flash.display.JointStyle;
import flash.display.LineScaleMode;
import flash.display.SpreadMethod;
import flash.display.InterpolationMethod;
import flash.geom.Matrix;

class Main {
  static function main() {
    var g:Graphics = flash.Lib.current.graphics;
    g.beginFill(0xFF0000);
    g.drawRect(10, 10, 60, 50);
    g.endFill();
    g.beginFill(0x0000FF, 0.5);
    g.drawRect(40, 30, 60, 50);
    g.endFill();
    g.beginFill(0x00AA00);
    g.drawCircle(150, 45, 30);
    g.endFill();
    g.beginFill(0x8844CC);
    g.drawEllipse(195, 15, 90, 55);
    g.endFill();
    g.beginFill(0xCC8800);
    g.drawRoundRect(300, 10, 90, 70, 40, 30);
    g.endFill();

    g.beginFill(0x0088CC);
    g.drawRoundRectComplex(10, 100, 90, 70, 20, 5, 10, 30);
    g.endFill();
    g.beginFill(0xAA0000);
    g.moveTo(120, 170);
    g.curveTo(160, 80, 200, 170);
    g.lineTo(120, 170);
    g.endFill();
    var commands = new flash.Vector<Int>();
    var data = new flash.Vector<Float>();
    for (c in [1, 2, 2, 2, 2, 1, 2, 2, 2, 2]) commands.push(c);
    for (n in [220.0, 100, 300, 100, 300, 170, 220, 170, 220, 100, 240, 115, 280, 115, 280, 155, 240, 155, 240, 115]) data.push(n);
    g.beginFill(0x226622);
    g.drawPath(commands, data, GraphicsPathWinding.EVEN_ODD);
    g.endFill();

    // Gradient boxes: gradient units (-16384..16384) to twips by a, b, c, d; tx, ty in pixels.
    g.beginGradientFill(GradientType.LINEAR, [0xFF0000, 0xFFFF00, 0x0000FF], [1, 1, 1], [0, 100, 255],
      new Matrix(0.0431, 0.0431, -0.0216, 0.0216, 370, 130));
    g.drawRect(320, 95, 70, 70);
    g.endFill();
    g.beginGradientFill(GradientType.RADIAL, [0xFFFFFF, 0x003366], [1, 1], [0, 255], new Matrix(0.0610, 0, 0, 0.0366, 240, 250), SpreadMethod.PAD, InterpolationMethod.RGB, 0.5);
    g.drawRect(190, 220, 100, 60);
    g.endFill();

    var caps = [CapsStyle.NONE, CapsStyle.ROUND, CapsStyle.SQUARE];
    var joints = [JointStyle.MITER, JointStyle.ROUND, JointStyle.BEVEL];
    for (i in 0...3) {
      var x = 15 + i * 58;
      g.lineStyle(10, 0x333333, 1, false, LineScaleMode.NORMAL, caps[i], joints[i]);
      g.moveTo(x, 280);
      g.lineTo(x + 25, 240);
      g.lineTo(x + 50, 280);
    }
    g.lineStyle(4, 0x0066FF);
    g.moveTo(300, 190);
    g.lineTo(390, 190);
    g.lineStyle(1, 0x000000);
    g.moveTo(300, 210);
    g.lineTo(390, 290);
    g.lineStyle(0, 0, 0);
    trace("drawn");
  }
}
