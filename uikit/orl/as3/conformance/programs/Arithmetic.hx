// Int and Float arithmetic: 32-bit wrapping of Int sums and products, division that gives a Float,
// remainders with negative operands, shifts, and the parse and print of numbers. Products stay
// below 2^53, exact in a double, so that wrapping is all they test; big * big is not, and its
// low 32 bits (1) check that the movie multiplies as ints.
class Arithmetic {
  static function main() {
    var big:Int = 2147483647;
    var small:Int = -2147483648;
    trace(big + 1);
    trace(small - 1);
    var k:Int = 100000;
    trace(k * k);
    var h:Int = 65536;
    trace(h * h);
    trace(big * big);
    var a:Int = 17;
    var b:Int = 5;
    trace(a / b);
    trace(-a / b);
    trace(Std.int(a / b) + " " + Std.int(-a / b));
    trace(a % b + " " + (-a) % b + " " + a % (-b));
    trace(Math.floor(-a / b));
    trace(a * b - 100);
    trace((a << 3) + " " + (a >> 1) + " " + (-a >> 1) + " " + (-8 >>> 28));
    trace((a & 12) + " " + (a | 12) + " " + (a ^ 12) + " " + ~a);
    trace(1 << 31);
    var i = 5;
    var pre = ++i;
    var post = i++;
    trace(pre + " " + post + " " + i);
    i += 10;
    i -= 3;
    i *= 2;
    trace(i);
    var f:Float = 0.25;
    trace(f * 6);
    trace(0.5 + 0.25);
    trace(7.0 / 2.0);
    trace(2.5 * 4);
    trace(1.5e3 + 0.5);
    trace(123456.789 * 1000);
    trace(1e21 * 10);
    // haxe's interpreter prints 18 digits where 15 do not give the same number back; the movie
    // prints at most 16 significant digits, as ActionScript's Number to String does.
    trace(0.1 + 0.2); // swf: 0.3
    trace(10 / 4 == 2.5);
    trace(Std.parseInt("42") + Std.parseInt("-17"));
    trace(Std.parseInt("0x1F"));
    trace(Std.parseInt("12abc"));
    trace(Std.parseInt("abc") == null);
    trace(Std.parseFloat("3.5e2") + 1);
    trace(Math.isNaN(Std.parseFloat("nope")));
    trace(Std.int(9.99) + Std.int(-9.99));
    trace(Std.string(12) + Std.string(-3));
    trace(3 > 2.5 && -1 < 0);
    trace("end");
  }
}
