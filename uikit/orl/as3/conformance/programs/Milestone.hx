// The first movie that the VM runs whole: haxe's boot class starts it and Milestone's constructor
// traces one line per result. expected.txt, written from the language rules, names the line of
// each trace: an edit that moves lines must renumber it.
class Counter {
  var step:Int;
  var total:Int = 0;

  public function new(step:Int) {
    this.step = step;
  }

  public function add(times:Int):Int {
    for (i in 0...times) total += step;
    return total;
  }
}

class Milestone {
  public function new() {
    // Strings.
    var word = "vis" + "trel";
    trace(word);
    trace(word.length);
    trace(word.charAt(3));
    trace(word.indexOf("tr"));
    trace(word.substring(1, 4));
    trace(word.toUpperCase());
    trace("n=" + 42);

    // Int and Float.
    var a:Int = 17;
    var b:Int = 5;
    trace(a / b);
    trace(a % b);
    trace(Std.int(a / b));
    trace(a * b - 100);
    var f:Float = 0.25;
    trace(f * 6);

    // Array.
    var squares = new Array<Int>();
    for (i in 0...5) squares.push(i * i);
    var sum = 0;
    for (s in squares) sum += s;
    trace(sum);
    trace(squares.join(","));
    trace(squares.length);

    // Vector.
    var v = new flash.Vector<Int>();
    for (i in 0...3) v[i] = (i + 1) * 10;
    v[1] = v[1] + v[2];
    trace(v[1]);
    trace(v.length);

    // A method of a small class.
    var counter = new Counter(7);
    counter.add(2);
    trace(counter.add(3));

    // A thrown String, and the VM's TypeError from a read on null.
    try {
      throw "thrown";
    } catch (e:String) {
      trace("caught " + e);
    }
    try {
      var nothing:Dynamic = null;
      trace(nothing.field);
    } catch (e:flash.errors.TypeError) {
      trace(e.errorID);
    }
    trace("done");
  }

  static function main() {
    new Milestone();
  }
}
