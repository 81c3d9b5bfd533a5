package calyxa.orl;

import flash.display.InteractiveObject;

extern class InteractiveObjectEx extends DisplayObjectEx {
  static function setHitTestDisable(o:InteractiveObject, f:Bool):Void;
  static function getHitTestDisable(o:InteractiveObject):Bool;
  static function setTopmostLevel(o:InteractiveObject, f:Bool):Void;
  static function getTopmostLevel(o:InteractiveObject):Bool;
}
