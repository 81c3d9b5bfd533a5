package calyxa.orl;

extern class MouseCursorEvent extends flash.events.Event {
  static final CURSOR_CHANGE:String;
  @:flash.property var cursor(get, set):String;
  @:flash.property var mouseIdx(get, set):UInt;
  private function get_cursor():String;
  private function set_cursor(v:String):String;
  private function get_mouseIdx():UInt;
  private function set_mouseIdx(v:UInt):UInt;
}
