// The top-level text functions a movie reaches: URI encoding through StringTools, and the
// player's own escape, unescape, URI codecs and isXMLName called by name. Haxe's interpreter has
// no such functions, so there the last argument, the text the player must give, stands in.
using StringTools;

class TopLevelText {
  static function player(name:String, arg:String, expected:String):String {
    #if flash
    try {
      var f:Dynamic = switch (name) {
        case "escape": untyped __global__["escape"];
        case "unescape": untyped __global__["unescape"];
        case "decodeURI": untyped __global__["decodeURI"];
        case "decodeURIComponent": untyped __global__["decodeURIComponent"];
        case "encodeURI": untyped __global__["encodeURI"];
        case "encodeURIComponent": untyped __global__["encodeURIComponent"];
        case "isXMLName": untyped __global__["isXMLName"];
        case "parseInt": untyped __global__["parseInt"];
        default: untyped __global__["parseFloat"];
      }
      return Std.string(f(arg));
    } catch (e:Dynamic) {
      return "error " + e.errorID;
    }
    #else
    return expected;
    #end
  }

  static function main() {
    trace("a b/\u00e9?x=1".urlEncode());
    trace("a%20b%2F%C3%A9".urlDecode());
    trace("100% sure".urlEncode());
    trace(player("escape", "\u00e9\u20ac @*_+-./", "%E9%u20AC%20@*_+-./"));
    trace(player("unescape", "%u0041%E9|a%zzb", "A\u00e9|a"));
    trace(player("decodeURI", "%2F%41%3b", "%2FA%3b"));
    trace(player("decodeURIComponent", "%2F%41%E2%82%AC", "/A\u20ac"));
    trace(player("encodeURI", "a /b#c\u00e9", "a%20/b#c%C3%A9"));
    trace(player("encodeURIComponent", "a /b#c", "a%20%2Fb%23c"));
    trace(player("decodeURIComponent", "%C3%41", "error 1052"));
    trace(player("decodeURIComponent", "%EF%BF%BD", "error 1052"));
    trace(player("isXMLName", "_a.b-c", "true") + " " + player("isXMLName", "a:b", "false"));
    trace(player("parseInt", "0x1F", "31") + " " + player("parseFloat", "3.5e2abc", "350"));
    trace("end");
  }
}
