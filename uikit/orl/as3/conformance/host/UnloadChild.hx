// The movie LoaderUnload loads twice. Its haxe classes resolve in the loading movie's domain
// first (flash.Lib among them), so the loader, not this movie, makes its root clip listen; and
// flash.Lib.current is the loading movie's clip, whose stage this movie's own function hears.
// Its script also leaves what only its definition's unloading takes away: an interval that
// ticks, a registered font, and a sprite it made itself that listens for enterFrame.
import flash.display.Sprite;
import flash.events.Event;

@:font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "a-z") class UnloadChildFont extends flash.text.Font {}

class UnloadChild {
  // Each run's sprite stays reachable, so that only the unloading takes it from the root.
  static var made:Array<Sprite>;

  static function main() {
    flash.Lib.trace("child ran");
    flash.Lib.current.stage.addEventListener("ping", function(e) flash.Lib.trace("child heard ping"));
    untyped __global__["flash.utils.setInterval"](function() flash.Lib.trace("child tick"), 20);
    flash.text.Font.registerFont(UnloadChildFont);
    if (made == null) made = [];
    var sprite = new Sprite();
    sprite.addEventListener(Event.ENTER_FRAME, function(e) {});
    made.push(sprite);
  }
}
