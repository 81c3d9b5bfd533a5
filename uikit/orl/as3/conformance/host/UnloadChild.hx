// The movie LoaderUnload loads twice. Its haxe classes resolve in the loading movie's domain
// first (flash.Lib among them), so the loader, not this movie, makes its root clip listen.
class UnloadChild {
  static function main() {
    flash.Lib.trace("child ran");
  }
}
