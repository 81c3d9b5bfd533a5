package calyxa.orl;

import flash.display.DisplayObject;

extern class DisplayObjectEx {
  static function disableBatching(o:DisplayObject, b:Bool):Void;
  static function isBatchingDisabled(o:DisplayObject):Bool;
  static function setRendererString(o:DisplayObject, s:String):Void;
  static function getRendererString(o:DisplayObject):String;
  static function setRendererFloat(o:DisplayObject, f:Float):Void;
  static function getRendererFloat(o:DisplayObject):Float;
}
