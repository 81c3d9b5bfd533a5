package flash.html;

extern class HTMLWindowCreateOptions {
  function new():Void;
  var fullscreen:Bool;
  var height:Float;
  var scrollBarsVisible:Bool;
  var toolBarVisible:Bool;
  var x:Float;
}
