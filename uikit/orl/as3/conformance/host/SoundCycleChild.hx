// A movie UnloadCycles loads and then unloads while its own defined sound (CycleBeep,
// SoundCycleChild.asset.py) plays: it keeps the Sound and its channel, and listens for the end.
import flash.events.Event;
import flash.media.Sound;
import flash.media.SoundChannel;

@:bind class CycleBeep extends Sound {}

class SoundCycleChild {
  static var beep:Sound;
  static var channel:SoundChannel;

  static function main() {
    beep = new CycleBeep();
    channel = beep.play();
    channel.addEventListener(Event.SOUND_COMPLETE, function(_) flash.Lib.trace("child heard its end " + beep.length));
    flash.Lib.trace("child plays " + beep.length);
  }
}
