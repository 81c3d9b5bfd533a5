// The program's start throws: the error is logged and the movie goes on playing.
class BootThrows {
  static function main() {
    trace("before");
    throw "broken start";
  }
}
