package calyxa.orl;

extern class IMEEventEx extends flash.events.Event {
  static final SET_CURRENT_INPUT_LANGUAGE:String;
  static final SET_SUPPORTED_LANGUAGES:String;
  static final SET_SUPPORTED_IMENAMES:String;
  static final SET_IMENAME:String;
  static final SET_CURRENT_LANGUAGE:String;
  static final REMOVE_STATUS_WINDOW:String;
  static final DISPLAY_STATUS_WINDOW:String;
  static final SET_CONVERSION_STATUS:String;
  @:flash.property var message(get, set):String;
  private function get_message():String;
  private function set_message(v:String):String;
}
