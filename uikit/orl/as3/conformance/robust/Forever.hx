// The program's start never ends: the machine's instruction budget stops it with a logged error,
// and a frame later the movie still plays.
class Forever {
  static var turns = 0;

  static function main() {
    trace("looping");
    while (true) turns++;
  }
}
