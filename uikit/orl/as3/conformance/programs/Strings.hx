// Strings and StringBuf: the String methods every target shares, StringTools, and a buffer built
// piece by piece. ASCII only, so that every target counts the same characters. The empty text is
// found at every position, clamped into the text; a method read off a text stays bound to it;
// reflection finds String's methods on a text; substr's negative length counts back from the end
// (haxe's Base64 decoding drops its padding that way).
using StringTools;

class Strings {
  static function lower() return "ABC".toLowerCase;

  static function main() {
    var s = "Vistrel viewer";
    trace(s.length);
    trace(s.charAt(0) + s.charAt(8) + "|" + s.charAt(99) + "|");
    trace(s.charCodeAt(1));
    trace(s.charCodeAt(99) == null);
    trace(s.indexOf("e"));
    trace(s.indexOf("e", 6));
    trace(s.lastIndexOf("e"));
    trace(s.indexOf("zz"));
    trace(s.indexOf("", 3) + " " + s.indexOf("", 99) + " " + s.lastIndexOf("", 2) + " " + s.lastIndexOf("", 200) + " " + s.endsWith(""));
    trace(s.substr(2, 5));
    trace(s.substr(-6));
    trace(s.substring(8));
    trace(s.substring(5, 2));
    trace(s.toUpperCase() + "/" + s.toLowerCase());
    trace(s.split(" ").length + " " + s.split("e").join("_"));
    trace("a,,b,".split(",").length);
    trace(String.fromCharCode(72) + String.fromCharCode(105));
    trace("abc" < "abd");
    trace("Zeta" < "alpha");
    trace("x" + 1 + 2);
    trace(1 + 2 + "x");
    trace("n:" + null);
    trace("  padded\t ".trim() + "|");
    trace("  left".ltrim() + "|" + "right  ".rtrim() + "|");
    trace("a.b.c".replace(".", "::"));
    trace(s.startsWith("Vis") + " " + s.endsWith("wer") + " " + s.contains("rel v"));
    trace("7".lpad("0", 3) + " " + "7".rpad("-", 4));
    trace(StringTools.hex(255) + " " + StringTools.hex(10, 4));
    trace(StringTools.isSpace(" x", 0) + " " + StringTools.isSpace(" x", 1));
    trace("<a href=\"x\">&</a>".htmlEscape(true));

    var buf = new StringBuf();
    buf.add("count=");
    buf.add(3);
    buf.addChar(59);
    buf.add(true);
    buf.addSub("abcdef", 2, 3);
    trace(buf.toString());
    trace(buf.length);
    var lines = new StringBuf();
    for (i in 0...5) {
      if (i > 0) lines.add(",");
      lines.add(i * i);
    }
    trace(lines.toString());
    var text = lines.toString();
    var reversed = "";
    for (i in 0...text.length) reversed = text.charAt(i) + reversed;
    trace(reversed);

    var bound = lower();
    trace(bound() + " " + [for (f in ["x", "yz"].map(function(t) return t.toUpperCase)) f()].join(","));
    var text:Dynamic = "bar";
    trace(Reflect.field(text, "length") + " " + Reflect.callMethod(text, Reflect.field(text, "indexOf"), ["r", 0]) + " "
      + Reflect.callMethod(text, Reflect.field(text, "charAt"), [1]) + " " + Reflect.field(text, "nothing"));
    trace(s.substr(0, -7) + "|" + s.substr(3, -9) + "|" + s.substr(0, -14) + "|" + s.substr(0, -99) + "|");
    trace(haxe.crypto.Base64.decode("aGk=").toString() + " " + haxe.crypto.Base64.decode("aGk").toString());
    trace("end");
  }
}
