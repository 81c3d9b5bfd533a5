package calyxa.orl;

extern class MouseEventEx extends flash.events.MouseEvent {
  static final LEFT_BUTTON:UInt;
  static final RIGHT_BUTTON:UInt;
  static final MIDDLE_BUTTON:UInt;
  @:flash.property var mouseIdx(get, set):UInt;
  @:flash.property var buttonIdx(get, set):UInt;
  @:flash.property var nestingIdx(get, set):UInt;
  private function get_mouseIdx():UInt;
  private function set_mouseIdx(v:UInt):UInt;
  private function get_buttonIdx():UInt;
  private function set_buttonIdx(v:UInt):UInt;
  private function get_nestingIdx():UInt;
  private function set_nestingIdx(v:UInt):UInt;
}
