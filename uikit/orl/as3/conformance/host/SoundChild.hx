// A movie SoundHost loads: its own defined sound ChildBeep (SoundChild.asset.py), which its class
// finds in this movie, not in the one that loaded it.
@:bind class ChildBeep extends flash.media.Sound {}

class SoundChild {
  static function main() {
    trace("child beep " + new ChildBeep().length);
  }
}
