package calyxa.orl;

extern class GamePadAnalogEvent extends flash.events.Event {
  static final CHANGE:String;
  @:flash.property var code(get, set):UInt;
  @:flash.property var controllerIdx(get, set):UInt;
  @:flash.property var xvalue(get, set):Float;
  @:flash.property var yvalue(get, set):Float;
  function new(type:String, bubbles:Bool = false, cancelable:Bool = false, code:UInt = 0, controllerIdx:UInt = 0,
    xvalue:Float = 0, yvalue:Float = 0):Void;
  private function get_code():UInt;
  private function set_code(v:UInt):UInt;
  private function get_controllerIdx():UInt;
  private function set_controllerIdx(v:UInt):UInt;
  private function get_xvalue():Float;
  private function set_xvalue(v:Float):Float;
  private function get_yvalue():Float;
  private function set_yvalue(v:Float):Float;
}
