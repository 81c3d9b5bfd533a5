// A script error that nothing catches: two lines are traced, then a String is thrown out of main.
// The movie must log an uncaught-error line (its own text) and keep playing; only the traced lines
// are compared, and there is no "end" line: the error ends the program. `haxe --run` prints the
// two lines on stdout, then this on stderr, and exits with status 1:
//   Uncaught.hx:10: characters 5-10 : Uncaught exception boom
class Uncaught {
  static function main() {
    trace("before");
    trace(1 + 1);
    throw "boom";
  }
}
