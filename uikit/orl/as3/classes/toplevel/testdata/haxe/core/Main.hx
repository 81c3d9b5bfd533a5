// String, EReg, URL encoding, the number parsers and Math where ActionScript and JavaScript agree:
// the movie must trace what node traces for the same program. Text stays in the BMP and case
// mapping to letters that map one to one; lines starting "~" hold libm results.
class Main {
  static function parseRadix(s:String, radix:Int):Float {
    #if flash
    return untyped __global__["parseInt"](s, radix);
    #else
    return untyped parseInt(s, radix);
    #end
  }

  static function escape(s:String):String {
    #if flash
    return untyped __global__["escape"](s);
    #else
    return untyped js.Syntax.code("escape({0})", s);
    #end
  }

  static function unescape(s:String):String {
    #if flash
    return untyped __global__["unescape"](s);
    #else
    return untyped js.Syntax.code("unescape({0})", s);
    #end
  }

  // Out of range, flash's haxe library gives null and JavaScript's undefined: both print -1 here.
  static function code(s:String, i:Int):Int {
    var c = s.charCodeAt(i);
    return c == null ? -1 : c;
  }

  static function codes(s:String):String {
    return [for (i in 0...s.length) s.charCodeAt(i)].join(" ");
  }

  static function main() {
    // String members on ASCII and BMP text.
    for (s in ["vistrel", "", "h\u00e9llo w\u00f6rld", "\u0416\u0443\u043a \u65e5\u672c\u8a9e", "a,b,,c"]) {
      trace(s.length + " [" + s.charAt(1) + "] " + code(s, 1) + " " + code(s, 99));
      trace(s.indexOf("l") + " " + s.indexOf("l", 4) + " " + s.lastIndexOf("l") + " " + s.lastIndexOf("l", 3));
      trace("[" + s.substr(1, 3) + "][" + s.substr(-3) + "][" + s.substring(4, 1) + "][" + s.substring(2) + "]");
      trace(s.split("").join("|") + " " + s.split(",").length + " " + s.split("l").join("/"));
      trace(s.toUpperCase() + " " + s.toLowerCase());
    }
    trace("\u00c9t\u00c9 \u03a9\u03c9 \u0410\u044f \u0100\u0101".toLowerCase() + " " + "\u00e9t\u00e9 \u03c9 \u044f \u0101".toUpperCase());
    trace(String.fromCharCode(72) + String.fromCharCode(0xe9) + String.fromCharCode(0x65e5) + " " + codes("A\u00e9\u65e5"));
    trace(("abc" < "abd") + " " + ("\u00e9" > "z") + " " + ("B" < "a"));

    // EReg: groups, positions, split, replace, flags.
    var r = ~/(\d+)-(\d+)/;
    trace(r.match("from 12-345 to 6-7") + " " + r.matched(0) + " " + r.matched(1) + " " + r.matched(2));
    var pos = r.matchedPos();
    trace(pos.pos + " " + pos.len + " [" + r.matchedLeft() + "][" + r.matchedRight() + "]");
    trace(~/[,;] */g.split("a, b;c,;d").join("|") + " " + ~/x/.split("axbxc").join("|"));
    trace(~/o/g.replace("foo boo", "0") + " " + ~/o/.replace("foo boo", "0"));
    trace(~/HELLO/i.match("say hello") + " " + ~/HELLO/.match("say hello"));
    trace(~/^b$/m.match("a\nb\nc") + " " + ~/^b$/.match("a\nb\nc"));
    trace(~/a.c/s.match("a\nc") + " " + ~/a.c/.match("a\nc"));
    var words = ~/[a-z]+/g;
    var found = [];
    var rest = "one two  three";
    while (words.match(rest)) {
      found.push(words.matched(0) + "@" + words.matchedPos().pos);
      rest = words.matchedRight();
    }
    trace(found.join(" "));
    var optional = ~/(a)(b)?/;
    trace(~/\s+/g.replace("  a  b   c ", " ") + "|" + optional.match("ac") + " " + optional.matched(1));

    // URL encoding.
    for (s in ["a b&c=d/e?f", "\u00e9\u65e5", "-_.!~*'()", "#$+,:;@[]"]) {
      var e = StringTools.urlEncode(s);
      trace(e + " " + (StringTools.urlDecode(e) == s));
    }

    // The number parsers.
    for (s in ["12", "  42abc", "-7", "0x1F", "1e3", "3.99", "", "abc", "+5", "2147483648", "-0"]) {
      trace(s + ": " + Std.parseInt(s) + " " + Std.parseFloat(s));
    }
    for (row in ["ff/16", "z/36", "101/2", "777/8", "12/3", "9/8", "-ff/16", "0x10/16", "Zz/36"]) {
      var parts = row.split("/");
      trace(row + ": " + parseRadix(parts[0], Std.parseInt(parts[1])));
    }
    trace(Std.parseFloat("1.5e-7") + " " + Std.parseFloat(".5") + " " + Std.parseFloat("-1e21") + " " + Std.parseFloat("Infinity"));
    trace(Math.isNaN(Std.parseFloat("x")) + " " + Math.isFinite(1 / 0) + " " + Math.isFinite(1e308));

    // escape and well-formed unescape.
    for (s in ["a b+c/d@e*f_g-h.i", "\u00e9\u65e5%", "~!#$&'()"]) {
      var e = escape(s);
      trace(e + " " + (unescape(e) == s));
    }
    trace(unescape("%41%u0042%u65E5"));

    // Numbers printed and Math on finite values.
    trace(0.1 + 0.2);
    trace(1 / 3 + " " + 2 / 3 + " " + 1e21 + " " + 1e-7 + " " + 123456789012.5 + " " + -0.000001234);
    trace(Math.pow(2, 53) + " " + Math.pow(2, 31) + " " + Math.pow(2, -20) + " " + 5e-324 + " " + 1.7976931348623157e308);
    trace(Math.floor(-2.5) + " " + Math.ceil(-2.5) + " " + Math.round(2.5) + " " + Math.round(-2.5) + " " + Math.round(-2.6));
    trace(Math.abs(-3.25) + " " + Math.min(3, -1.5) + " " + Math.max(3, -1.5) + " " + Math.sqrt(2) + " " + Math.sqrt(16));
    trace("~" + Math.sin(1) + " " + Math.cos(1) + " " + Math.tan(1) + " " + Math.atan2(1, 2));
    trace("~" + Math.exp(1) + " " + Math.log(10) + " " + Math.pow(1.5, 2.5) + " " + Math.asin(0.5) + " " + Math.acos(0.5) + " " + Math.atan(3));
    trace("~" + Math.exp(-20) + " " + Math.log(1e-300) + " " + Math.sin(1e6) + " " + Math.pow(10, -5.5));
    trace(Math.PI + " " + Math.NEGATIVE_INFINITY + " " + Math.POSITIVE_INFINITY);
    trace("end");
  }
}
