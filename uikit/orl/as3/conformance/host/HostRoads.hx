// The two roads out of a movie to its host, taken from a timer as a movie's handlers take them:
// fscommand with one and with two texts, and navigateToURL with a web address and with one of
// another scheme. The request is a plain object with a url, as URLRequest would carry it.
class HostRoads {
  static function main() {
    haxe.Timer.delay(function() {
      var fscommand:Dynamic = untyped __global__["flash.system.fscommand"];
      fscommand("quit");
      fscommand("title", "Vistrel");
      var navigate:Dynamic = untyped __global__["flash.net.navigateToURL"];
      navigate({url: "https://example.org/a?b=1"});
      navigate({url: "file:///etc/passwd"}, "_blank");
      trace("end");
    }, 0);
  }
}
