// Math: rounding in every direction (halves included), abs, min and max, exact roots and powers,
// trigonometry at angles whose results are exact or rounded to six decimals here (so that the
// last bits of a C library's results do not matter), and NaN and the infinities: tested, and
// printed only on three marked lines, where the movie spells them as ActionScript does.
class MathOps {
  static function r6(x:Float):Float {
    return Math.round(x * 1e6) / 1e6;
  }

  static function main() {
    trace(Math.floor(2.7) + " " + Math.floor(-2.7) + " " + Math.floor(5));
    trace(Math.ceil(2.1) + " " + Math.ceil(-2.1) + " " + Math.ceil(-0.5));
    trace(Math.round(2.5) + " " + Math.round(-2.5) + " " + Math.round(2.4999) + " " + Math.round(-2.5001));
    trace(Math.round(0.5) + " " + Math.round(1.5) + " " + Math.round(-1.5) + " " + Math.round(-0.4));
    trace(Math.ffloor(-1.5) + " " + Math.fceil(1.25) + " " + Math.fround(7.5));
    trace(Math.abs(-3) + " " + Math.abs(4.5) + " " + Math.abs(-0.25));
    trace(Math.min(3, -4) + " " + Math.max(3, -4) + " " + Math.min(2.5, 2.25) + " " + Math.max(-1e9, -2e9));
    trace(Math.sqrt(144) + " " + Math.sqrt(0.25) + " " + r6(Math.sqrt(2)));
    trace(Math.pow(2, 10) + " " + Math.pow(2, -2) + " " + Math.pow(9, 0.5) + " " + Math.pow(10, 0) + " " + Math.pow(-2, 3));
    trace(Math.sin(0) + " " + Math.cos(0) + " " + Math.tan(0) + " " + Math.atan(0));
    trace(Math.atan2(0, -1) == Math.PI);
    trace(r6(Math.PI) + " " + r6(Math.sin(Math.PI / 6)) + " " + r6(Math.cos(Math.PI / 3)) + " " + r6(Math.sin(Math.PI / 4)));
    trace(r6(Math.tan(Math.PI / 4)) + " " + r6(Math.atan2(1, 1) * 4) + " " + r6(Math.asin(1) * 2) + " " + r6(Math.acos(0.5) * 3));
    trace(Math.exp(0) + " " + Math.log(1) + " " + r6(Math.exp(1)) + " " + r6(Math.log(10)));
    trace(r6(Math.log(1024) / Math.log(2)));

    var nan = Math.NaN;
    var inf = Math.POSITIVE_INFINITY;
    var ninf = Math.NEGATIVE_INFINITY;
    trace(Math.isNaN(nan) + " " + Math.isNaN(1.0) + " " + Math.isNaN(inf));
    trace(Math.isFinite(1e308) + " " + Math.isFinite(inf) + " " + Math.isFinite(ninf) + " " + Math.isFinite(nan));
    trace((nan == nan) + " " + (nan != nan) + " " + (nan < 1) + " " + (nan > 1) + " " + (nan >= nan));
    var zero = 0.0;
    trace((1 / zero == inf) + " " + (-1 / zero == ninf) + " " + Math.isNaN(zero / zero));
    trace((1 / -zero == ninf) + " " + (inf + ninf == inf) + " " + Math.isNaN(inf + ninf) + " " + (inf * 2 == inf));
    trace((inf > 1e308) + " " + (ninf < -1e308) + " " + (inf == -ninf));
    trace(Math.isNaN(Math.sqrt(-1)) + " " + Math.isNaN(Math.log(-1)) + " " + (Math.log(0) == ninf));
    trace(Math.isNaN(Math.max(1, nan)) + " " + Math.isNaN(Math.min(nan, 1)) + " " + Math.max(ninf, -5));
    trace(1e308 * 10 == inf);
    trace(inf); // swf: Infinity
    trace(ninf); // swf: -Infinity
    trace(nan); // swf: NaN

    var r = Math.random();
    trace(r >= 0 && r < 1);
    var ok = true;
    for (i in 0...100) {
      var k = Std.random(6);
      if (k < 0 || k > 5) ok = false;
    }
    trace(ok);
    trace(Std.int(Math.PI * 100) + " " + Std.int(-Math.PI * 100));
    trace("end");
  }
}
