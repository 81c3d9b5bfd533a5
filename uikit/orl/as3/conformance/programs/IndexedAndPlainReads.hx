// Element writes by number, reads of anonymous objects' fields and calls on a known class, each
// from one instruction that meets several kinds of values in turn: the machine takes shortcuts for
// the common kind (a plain Array, a plain object, a class whose method it knows), and every other
// kind must still behave as the full lookup makes it.
class Shape {
  public var x:Int;
  public var y:Int;

  public function new(x:Int, y:Int) {
    this.x = x;
    this.y = y;
  }

  public function area(scale:Int):Int {
    return x * y * scale;
  }
}

class Square extends Shape {
  public function new(side:Int) {
    super(side, side);
  }

  override public function area(scale:Int):Int {
    return super.area(scale) + 1;
  }
}

class IndexedAndPlainReads {
  // One write site for every array and index below.
  static function put(a:Array<Dynamic>, i:Int, v:Dynamic) {
    a[i] = v;
  }

  // One read site for every object below, plain or not.
  static function sum(p:{x:Int, y:Int}):Int {
    return p.x + p.y;
  }

  static function areas(shapes:Array<Shape>):String {
    var out = [];
    for (s in shapes) out.push(s.area(2));
    return out.join(",");
  }

  static function main() {
    var a:Array<Dynamic> = [];
    for (i in 0...5) put(a, i, i * i);
    trace(a.join(",") + " " + a.length);
    put(a, 2, "two");
    put(a, 0, -1);
    trace(a.join(",") + " " + a.length);
    put(a, 8, true);
    trace(a.length + " " + (a[6] == null) + " " + a[8]);
    var b:Array<Dynamic> = [1, 2];
    put(b, 1, a);
    trace(b[1].length + " " + b.length);
    var big = [];
    for (i in 0...3000) big.push(false);
    var i = 3;
    while (i < 3000) {
      put(big, i, true);
      i += 3;
    }
    var count = 0;
    for (v in big) if (v) count++;
    trace(count + " " + big.length + " " + big[2999] + " " + big[2998]);

    var points = [for (k in 0...6) {x: k, y: k * 10}];
    var total = 0;
    for (r in 0...3) for (p in points) total += sum(p);
    trace(total);
    trace(sum(new Shape(4, 5)) + " " + sum({x: -1, y: 1}) + " " + sum(new Square(3)));
    var loose:Dynamic = {x: 7, y: 8};
    trace(sum(loose));
    Reflect.deleteField(loose, "y");
    trace(Reflect.field(loose, "y") + " " + Reflect.hasField(loose, "y") + " " + loose.x);
    trace(loose.y);
    loose.y = 40;
    trace(sum(loose));
    var grown:Dynamic = {x: 1};
    for (k in 0...20) Reflect.setField(grown, "f" + k, k);
    grown.y = 2;
    trace(sum(grown) + " " + Reflect.field(grown, "f19"));

    var shapes:Array<Shape> = [new Shape(2, 3), new Square(4), new Shape(1, 1)];
    trace(areas(shapes));
    var s:Shape = new Square(5);
    var t = 0;
    for (k in 0...10) t += s.area(k);
    trace(t);
    var none:Shape = null;
    try {
      trace(none.area(1));
    } catch (e:Dynamic) {
      trace("no receiver");
    }
    trace("end");
  }
}
