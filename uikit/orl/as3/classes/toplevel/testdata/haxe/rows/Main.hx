// Where ActionScript differs from JavaScript on purpose, and edges where the two agree (the empty
// text's last index, groups that took no part, positions past a two-byte character, "$&"): each
// row prints its name and the player's answer; expected.txt holds the answers the language gives.
import flash.utils.RegExp;

class Main {
  static function row(name:String, value:Dynamic) {
    flash.Lib.trace(name + ": " + value);
  }

  static function main() {
    var a:Dynamic = "a";
    row("localeCompare a c", a.localeCompare("c"));
    var abc:Dynamic = "abc";
    row("lastIndexOf empty", abc.lastIndexOf(""));
    row("lastIndexOf empty from 10", abc.lastIndexOf("", 10));
    row("lastIndexOf empty from Infinity", abc.lastIndexOf("", Math.POSITIVE_INFINITY));
    row("lastIndexOf empty from NaN", abc.lastIndexOf("", Math.NaN));
    var cab:Dynamic = "cab";
    row("lastIndexOf c from -Infinity in cab", cab.lastIndexOf("c", Math.NEGATIVE_INFINITY));
    var pieces:Array<String> = abc.split(new RegExp("x*"));
    row("split abc by x*", pieces.length + " [" + pieces.join("|") + "]");
    var digits:Dynamic = "a1b22";
    var matches:Array<Dynamic> = digits.match(new RegExp("\\d+", "g"));
    row("global match", matches.length + " " + Std.isOfType(matches[1], Array) + " " + matches[1][0] + "@" + matches[1].index);
    var z = new RegExp("z", "g");
    z.lastIndex = 2;
    row("failed global exec", z.exec("abc") + " lastIndex " + z.lastIndex);
    row("(a)|(b) on a", new RegExp("(a)|(b)").exec("a").length);
    var accented:Dynamic = "\u00e9x";
    row("exec index after e-acute", new RegExp("x").exec(accented).index);
    row("search after e-acute", accented.search(new RegExp("x")));
    row("replace with $&", abc.replace(new RegExp("b"), "[$&]"));
    row("unescape a%zzb", untyped __global__["unescape"]("a%zzb"));
    var math:Dynamic = untyped __global__["Math"];
    row("round 0.49999999999999994", math.round(0.49999999999999994));
    row("max of 9 and 10 as texts", math.max("9", "10"));
    var negativeZero = -1 / Math.POSITIVE_INFINITY;
    row("1 / max(0, -0)", 1 / math.max(0, negativeZero));
    row("1 / min(0, -0)", 1 / math.min(0, negativeZero));
    row("atan2(Infinity, NaN)", math.atan2(Math.POSITIVE_INFINITY, Math.NaN));
    var half:Dynamic = 0.5;
    var twoAndAHalf:Dynamic = 2.5;
    row("toFixed 0.5 0", half.toFixed(0));
    row("toFixed 2.5 0", twoAndAHalf.toFixed(0));
    flash.Lib.trace("end");
  }
}
