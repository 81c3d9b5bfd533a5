// The movie LoaderUnload loads twice. Its haxe classes resolve in the loading movie's domain
// first (flash.Lib among them), so the loader, not this movie, makes its root clip listen; and
// flash.Lib.current is the loading movie's clip, whose stage this movie's own function hears.
class UnloadChild {
  static function main() {
    flash.Lib.trace("child ran");
    flash.Lib.current.stage.addEventListener("ping", function(e) flash.Lib.trace("child heard ping"));
  }
}
