// One fill of 30,000 one-pixel squares on a white 400 x 300 stage: a square at every even column
// and even row, (2i, 2j) for i < 200 and j < 150. The fill's 120,000 corners are more than one
// mesh's 16-bit indices reach. dense_oracle.py checks the frame against that pattern.
// (expected.txt holds the trace's line number: keep this comment four lines.)
class Main {
  static function main() {
    var g = flash.Lib.current.graphics;
    g.beginFill(0x000000);
    for (j in 0...150) {
      for (i in 0...200) g.drawRect(2 * i, 2 * j, 1, 1);
    }
    g.endFill();
    trace("drawn");
  }
}
