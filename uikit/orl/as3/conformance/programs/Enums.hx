// Enums with and without parameters: switch with captures, guards and nested patterns, equality,
// recursion over an enum tree, and the Type functions that name constructors.
enum Color {
  Red;
  Green;
  Blue;
  Rgb(r:Int, g:Int, b:Int);
  Named(name:String, alpha:Float);
}

enum Expr {
  Num(v:Int);
  Add(a:Expr, b:Expr);
  Mul(a:Expr, b:Expr);
  Neg(e:Expr);
}

enum Shape {
  Circle(r:Int);
  Box(w:Int, h:Int);
}

class Enums {
  static function describe(c:Color):String {
    return switch (c) {
      case Red: "red";
      case Green | Blue: "cool";
      case Rgb(0, 0, 0): "black";
      case Rgb(r, g, b) if (r == g && g == b): "grey " + r;
      case Rgb(r, _, _) if (r > 200): "reddish";
      case Rgb(r, g, b): "rgb " + (r + g + b);
      case Named(n, a): n + "@" + a;
    }
  }

  static function eval(e:Expr):Int {
    return switch (e) {
      case Num(v): v;
      case Add(a, b): eval(a) + eval(b);
      case Mul(Num(0), _) | Mul(_, Num(0)): 0;
      case Mul(a, b): eval(a) * eval(b);
      case Neg(Neg(inner)): eval(inner);
      case Neg(inner): -eval(inner);
    }
  }

  static function show(e:Expr):String {
    return switch (e) {
      case Num(v): "" + v;
      case Add(a, b): "(" + show(a) + "+" + show(b) + ")";
      case Mul(a, b): show(a) + "*" + show(b);
      case Neg(inner): "-" + show(inner);
    }
  }

  static function area(s:Shape):Int {
    switch (s) {
      case Circle(r):
        return 3 * r * r;
      case Box(w, h):
        return w * h;
    }
  }

  static function main() {
    var colors = [Red, Green, Blue, Rgb(0, 0, 0), Rgb(9, 9, 9), Rgb(250, 1, 2), Rgb(1, 2, 3), Named("sky", 0.5)];
    for (c in colors) trace(describe(c));
    var e = Add(Num(2), Mul(Num(3), Neg(Num(4))));
    trace(show(e) + " = " + eval(e));
    trace(eval(Mul(Add(Num(1), Num(1)), Num(0))) + " " + eval(Neg(Neg(Num(7)))));
    trace(area(Circle(2)) + area(Box(3, 4)));

    trace(Red == Red);
    trace(Red == Blue);
    var a = Rgb(1, 2, 3);
    var b = Rgb(1, 2, 3);
    trace(Type.enumEq(a, b) + " " + Type.enumEq(a, Rgb(1, 2, 4)));
    trace(a.match(Rgb(1, _, _)) + " " + a.match(Named(_, _)));
    trace(Type.enumConstructor(a) + " " + Type.enumIndex(a) + " " + Type.enumIndex(Green));
    trace(Type.enumParameters(a).join("/"));
    trace(Type.enumParameters(Red).length);
    trace(Std.string(a) + " " + Std.string(Red) + " " + Std.string(Named("sky", 0.5)) + " " + Std.string(Neg(Num(1))));
    trace(Type.getEnumConstructs(Color).join(","));
    trace(Type.getEnumName(Type.getEnum(a)));
    var made = Type.createEnum(Color, "Rgb", [4, 5, 6]);
    trace(describe(made));
    trace(describe(Type.createEnumIndex(Color, 1)));
    trace(Type.allEnums(Shape).length + " " + Type.allEnums(Color).length);

    var counts = [0, 0, 0];
    for (c in colors) {
      switch (c) {
        case Red | Green | Blue:
          counts[0]++;
        case Rgb(_, _, _):
          counts[1]++;
        default:
          counts[2]++;
      }
    }
    trace(counts.join(" "));
    var maybe:Null<Color> = null;
    trace(switch (maybe) {
      case null: "none";
      case _: "some";
    });
    trace("end");
  }
}
