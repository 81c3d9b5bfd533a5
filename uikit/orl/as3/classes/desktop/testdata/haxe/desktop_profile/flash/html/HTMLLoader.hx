package flash.html;

extern class HTMLLoader extends flash.display.Sprite {
  function new():Void;
  @:flash.property var location(get, never):String;
  @:flash.property var loaded(get, never):Bool;
  private function get_location():String;
  private function get_loaded():Bool;
  function loadString(htmlContent:String):Void;
}
