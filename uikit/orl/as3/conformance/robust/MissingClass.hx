// The program reads a class that no file defines: a ReferenceError is logged and the movie goes
// on playing.
class MissingClass {
  static function main() {
    trace("reading");
    var c:Dynamic = untyped __global__["no.such.Thing"];
    trace(c);
  }
}
