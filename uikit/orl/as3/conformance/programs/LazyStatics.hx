// Static initialisation across classes: a class's statics are ready when another class's
// statics read them, whichever class the program names first.
class First {
  public static var base = 40;
  public static var fromSecond = Second.offset + 1;
  public static var names = [for (i in 0...3) "f" + i];
}

class Second {
  public static var offset = 1;
  public static var sum = Fourth.seed * 2 + offset;
}

class Fourth {
  public static var seed = 20;
}

class Third {
  public static var label = "third:" + First.names.join(",");
}

class LazyStatics {
  static function main() {
    trace(Second.sum);
    trace(First.fromSecond);
    trace(Third.label);
    trace(First.names.length);
    trace("end");
  }
}
