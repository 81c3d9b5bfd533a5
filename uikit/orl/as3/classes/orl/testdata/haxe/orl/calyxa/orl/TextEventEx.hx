package calyxa.orl;

extern class TextEventEx extends flash.events.TextEvent {
  static final LINK_MOUSE_OVER:String;
  static final LINK_MOUSE_OUT:String;
  @:flash.property var controllerIdx(get, set):UInt;
  @:flash.property var buttonIdx(get, set):UInt;
  private function get_controllerIdx():UInt;
  private function set_controllerIdx(v:UInt):UInt;
  private function get_buttonIdx():UInt;
  private function set_buttonIdx(v:UInt):UInt;
}
