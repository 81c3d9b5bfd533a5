// One line of 30,302 segments and no fill on a white 400 x 300 stage, 1 px wide and black: on
// every even pixel row 2j it runs from x 0.5 to 398.5 in 2 px steps, on to x 399.5 and down to
// the next even row, then back to x 0.5 along that row. dense_polyline_oracle.py checks the
// frame. (expected.txt holds the trace's line number: keep this comment four lines.)
class Main {
  static function main() {
    var g = flash.Lib.current.graphics;
    g.lineStyle(1, 0x000000);
    g.moveTo(0.5, 0.5);
    for (j in 0...150) {
      var y = 2 * j + 0.5;
      for (i in 0...200) g.lineTo(2 * i + 0.5, y);
      g.lineTo(399.5, y);
      g.lineTo(399.5, y + 2);
    }
    trace("drawn");
  }
}
