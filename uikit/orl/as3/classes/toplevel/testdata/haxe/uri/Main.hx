// The URI functions on random texts of UTF-16 units, against Python's urllib.parse.quote (see
// expected.py, whose output the movie reads its inputs from).
class Main {
  static function call(name:String, text:String):String {
    try {
      var f:Dynamic = switch (name) {
        case "encodeURI": untyped __global__["encodeURI"];
        case "decodeURI": untyped __global__["decodeURI"];
        case "encodeURIComponent": untyped __global__["encodeURIComponent"];
        default: untyped __global__["decodeURIComponent"];
      }
      return f(text);
    } catch (e:Dynamic) {
      return "error " + e.errorID;
    }
  }

  static function main() {
    for (line in Model.text().split("\n")) {
      var fields = line.split(" ");
      if (fields[0] == "units") {
        var text = "";
        for (i in 1...fields.length) if (fields[i] != "") text += String.fromCharCode(Std.parseInt("0x" + fields[i]));
        flash.Lib.trace(line);
        var component = call("encodeURIComponent", text);
        var uri = call("encodeURI", text);
        flash.Lib.trace("component " + component);
        flash.Lib.trace("uri " + uri);
        if (StringTools.startsWith(component, "error ")) {
          flash.Lib.trace("back - -");
        } else {
          flash.Lib.trace("back " + (call("decodeURIComponent", component) == text) + " " + (call("decodeURI", uri) == text));
        }
      } else if (fields[0] == "decode") {
        flash.Lib.trace("decode " + fields[1] + " " + call("decodeURIComponent", fields[1]));
      }
    }
  }
}
