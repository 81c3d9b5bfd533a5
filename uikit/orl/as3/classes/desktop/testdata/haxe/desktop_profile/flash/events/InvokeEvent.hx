package flash.events;

extern class InvokeEvent extends Event {
  static final INVOKE:String;
  @:flash.property var arguments(get, never):Array<Dynamic>;
  private function get_arguments():Array<Dynamic>;
  function new(type:String, bubbles:Bool = false, cancelable:Bool = false):Void;
}
