// Texts built by appending, as scripts build logs and CSV lines: older versions of a growing text
// kept and read back, two texts grown from one left side, built texts equal to literals and used
// as map keys and field names, and characters beyond ASCII read by index after appends. BMP
// characters only, so that every target counts the same characters.
class StringBuilding {
  static function main() {
    var s = "";
    var kept = [];
    for (i in 0...40) {
      s += "piece" + i + ";";
      if (i % 7 == 0) kept.push(s);
    }
    trace(s.length + " " + s.substr(s.length - 9));
    for (k in kept) trace(k.length + " " + k.substr(k.length - 8) + " " + k.charCodeAt(k.length - 2));
    trace(kept[1] == s.substr(0, kept[1].length));

    var base = kept[3] + "!";
    var x = base + "x";
    var y = base + "y";
    trace(x.substr(x.length - 3) + " " + y.substr(y.length - 3) + " " + base.substr(base.length - 2));
    trace(x == y + "" || x.length == y.length);

    var b = new StringBuf();
    for (part in ["long", "Key", "Name", "For", "The", "Map"]) b.add(part);
    var key = b.toString();
    trace(key == "longKeyNameForTheMap");
    var m = new haxe.ds.StringMap<Int>();
    m.set("longKeyNameForTheMap", 7);
    trace(m.get(key) + " " + m.exists(key + ""));
    var o:Dynamic = {};
    Reflect.setField(o, key, 3);
    trace(Reflect.field(o, "longKeyNameForTheMap") + " " + Reflect.fields(o).join(","));

    var t = "abcdefghijklmnop";
    t += "\u00E9\u20AC";
    var before = t;
    t += "z";
    var codes = [];
    for (i in 0...t.length) codes.push(t.charCodeAt(i));
    trace(codes.join(","));
    trace(before.length + " " + before.charCodeAt(before.length - 1) + " " + before.charCodeAt(16));
    trace(t.indexOf("\u20ACz") + " " + before.lastIndexOf("\u00E9") + " " + t.toUpperCase().substr(14));
    // An older version read by character once every newer one is gone.
    var grown = "abcdefghijklmnop\u00E9" + Std.string(kept.length);
    var older = grown;
    grown += "yz";
    grown = "";
    trace(older.charAt(17) + older.charAt(16) + older.charAt(0) + " " + older.length + grown);
    var line = new StringBuf();
    for (i in 0...200) {
      line.add(i);
      line.addChar(i % 3 == 0 ? 0x20AC : 44);
    }
    var csv = line.toString();
    trace(csv.length + " " + csv.charCodeAt(2) + " " + csv.charCodeAt(csv.length - 1) + " " + csv.split("\u20AC").length);
    trace("end");
  }
}
