// The movie a host's input-method service serves in the IME bridge's test: two input fields, a
// language-bar object that listens for two of its four messages and a status-window object that
// listens for one of its four; each message heard is traced with what its event carries.
import flash.display.Sprite;
import flash.events.Event;
import flash.text.TextField;
import flash.text.TextFieldType;

class ImeHost {
  public static var field:TextField;
  public static var other:TextField;
  public static var langBar:Sprite;
  public static var statusWindow:Sprite;

  static function main() {
    field = new TextField();
    field.type = TextFieldType.INPUT;
    flash.Lib.current.addChild(field);
    other = new TextField();
    other.type = TextFieldType.INPUT;
    other.x = 200;
    flash.Lib.current.addChild(other);
    langBar = new Sprite();
    statusWindow = new Sprite();
    flash.Lib.current.addChild(langBar);
    flash.Lib.current.addChild(statusWindow);
    var heard = function(e:Event) {
      trace("heard " + e.type + " " + Reflect.field(e, "message") + " " + Type.getClassName(Type.getClass(e)) + " "
        + e.bubbles + " " + e.cancelable + " " + (e.target == langBar ? "langBar" : e.target == statusWindow ? "statusWindow" : "other"));
    };
    langBar.addEventListener("SetIMEName", heard);
    langBar.addEventListener("SetSupportedLanguages", heard);
    statusWindow.addEventListener("DisplayStatusWindow", heard);
    trace("ready");
  }
}
