// Strings beyond ASCII (all within the Basic Multilingual Plane, where every target counts one
// character per code point): lengths, codes, searching, cutting, case, splitting and building, and
// EReg over such texts, whose match positions count characters on every target.
class TextUnicode {
  static function main() {
    var s = "héllo wörld";
    trace(s.length + " " + s.charCodeAt(1) + " " + s.charAt(7) + " " + (s.charCodeAt(11) == null));
    trace(s.indexOf("ö") + " " + s.indexOf("l", 3) + " " + s.lastIndexOf("l") + " " + s.lastIndexOf("l", 8));
    trace(s.toUpperCase() + " " + "ÀÉÎÕÜ".toLowerCase() + " " + "Ωμέγα".toUpperCase());
    trace(s.substr(-5, 3) + "|" + s.substr(3, 100) + "|" + s.substring(-2, 3) + "|" + s.substring(9, 4));
    trace("été".split("").join("-") + " " + "a€b€€c".split("€").length + " " + "".split(",").length);
    trace(String.fromCharCode(233) + String.fromCharCode(0x20ac) + String.fromCharCode(0x65e5) + " " + "€".charCodeAt(0));
    trace("naïve café" < "naïve cafë");
    var b = new StringBuf();
    for (c in ["α", "β", "γ"]) b.add(c + c.charCodeAt(0));
    b.addChar(0x263a);
    trace(b.toString() + " " + b.length);
    var word = ~/([a-zé]+)-([a-zé]+)/;
    trace(word.match("ô été-bébé y") + " " + word.matched(1) + " " + word.matched(2));
    trace(word.matchedLeft() + "|" + word.matchedRight());
    trace(word.matchedPos().pos + " " + word.matchedPos().len);
    trace(~/é+/g.replace("cafée été", "e") + " " + ~/ö/.replace("wörld wörld", "o"));
    trace(~/\s*€\s*/g.split("1 € 2€3 €4").join("+"));
    var other = ~/[^a-z ]+/;
    trace(~/[üßö]/g.split("grüße aus köln").join("_") + " " + other.match("grüße") + " " + other.matched(0));
    trace(StringTools.replace("a·b·c", "·", "") + " " + StringTools.startsWith("été", "é") + " " + StringTools.endsWith("été", "té"));
    trace("end");
  }
}
