// flash.ui.Keyboard and KeyLocation as a script reads them: the navigation keys the component
// framework maps, the ends of the ranges, the names and private-use characters of function keys,
// and the lock keys before the host reported any.
import flash.ui.KeyLocation;
import flash.ui.Keyboard;

class Main {
  static function main() {
    trace("nav", Keyboard.UP, Keyboard.DOWN, Keyboard.LEFT, Keyboard.RIGHT, Keyboard.ENTER, Keyboard.SPACE,
      Keyboard.BACKSPACE, Keyboard.TAB, Keyboard.HOME, Keyboard.END, Keyboard.PAGE_UP, Keyboard.PAGE_DOWN, Keyboard.ESCAPE);
    trace("ranges", Keyboard.A, Keyboard.Z, Keyboard.NUMBER_0, Keyboard.NUMBER_9, Keyboard.NUMPAD_0, Keyboard.NUMPAD_9,
      Keyboard.F1, Keyboard.F13, Keyboard.F15);
    trace("others", Keyboard.NUMPAD_ENTER, Keyboard.NUMPAD_DIVIDE, Keyboard.SEMICOLON, Keyboard.QUOTE, Keyboard.COMMAND,
      Keyboard.NUMPAD, Keyboard.INSERT, Keyboard.DELETE);
    trace("names", Keyboard.KEYNAME_PRINTSCREEN, Keyboard.KEYNAME_F35, Keyboard.KEYNAME_SYSTEM, Keyboard.KEYNAME_MODESWITCH);
    trace("chars", StringTools.hex(Keyboard.STRING_UPARROW.charCodeAt(0)), StringTools.hex(Keyboard.STRING_F1.charCodeAt(0)),
      StringTools.hex(Keyboard.STRING_F35.charCodeAt(0)), StringTools.hex(Keyboard.STRING_MODESWITCH.charCodeAt(0)),
      Keyboard.STRING_F35.length);
    trace("rest", Keyboard.CharCodeStrings == null, Keyboard.capsLock, Keyboard.numLock, Keyboard.isAccessible());
    trace("locations", KeyLocation.STANDARD, KeyLocation.LEFT, KeyLocation.RIGHT, KeyLocation.NUM_PAD);
    // The lock keys change only through the keys the host delivers.
    var caps = false, num = false;
    flash.Lib.current.addEventListener(flash.events.Event.ENTER_FRAME, function(_) {
      if (Keyboard.capsLock == caps && Keyboard.numLock == num) return;
      caps = Keyboard.capsLock;
      num = Keyboard.numLock;
      trace("locks", caps, num);
    });
  }
}
