// Typed arguments: a method whose parameters are declared String and Float gets each argument as
// passed, converted to its own parameter's type, whatever the constants after it (an Int literal
// passed for a Float is converted in place; the String under it must stay the String).
class Labels {
  public var lines:Array<String> = [];

  public function new() {
    line("Vistrel", 28, 28);
    line("Version", 13, 82.5);
    later(13, "after a number", 4);
  }

  public function line(text:String, size:Float, y:Float) {
    lines.push(text + " " + size + " " + y);
  }

  public function later(size:Float, text:String, y:Float) {
    lines.push(size + " " + text + " " + y);
  }

  public function mixed(a:Int, b:String, c:Float, d:Bool) {
    lines.push(a + " " + b + " " + c + " " + d);
  }

  public function fromMethod() {
    line("from a method", 7, -1);
    mixed(3, "four", 5, true);
    mixed(2147483647, "max", 0, false);
  }
}

class TypedArguments {
  static function twice(text:String, times:Float):String {
    var out = "";
    for (i in 0...Std.int(times)) out += text;
    return out;
  }

  static function main() {
    var labels = new Labels();
    labels.fromMethod();
    for (l in labels.lines) trace(l);
    trace(twice("ab", 3));
    trace("end");
  }
}
