package calyxa.orl;

import flash.display.DisplayObjectContainer;
import flash.display.InteractiveObject;
import flash.display.Sprite;

extern class FocusManager {
  @:flash.property static var alwaysEnableArrowKeys(get, set):Bool;
  @:flash.property static var disableFocusKeys(get, set):Bool;
  @:flash.property static var numFocusGroups(get, never):UInt;
  private static function get_alwaysEnableArrowKeys():Bool;
  private static function set_alwaysEnableArrowKeys(v:Bool):Bool;
  private static function get_disableFocusKeys():Bool;
  private static function set_disableFocusKeys(v:Bool):Bool;
  private static function get_numFocusGroups():UInt;
  static function moveFocus(keyToSimulate:String, startFromMovie:InteractiveObject = null, includeFocusEnabledObjects:Bool = false,
    controllerIdx:UInt = 0):InteractiveObject;
  static function findFocus(keyToSimulate:String, parentMovie:DisplayObjectContainer = null, loop:Bool = false,
    startFromMovie:InteractiveObject = null, includeFocusEnabledObjects:Bool = false, controllerIdx:UInt = 0):InteractiveObject;
  static function setFocus(obj:InteractiveObject, controllerIdx:UInt = 0):Void;
  static function getFocus(controllerIdx:UInt = 0):InteractiveObject;
  static function setFocusGroupMask(obj:InteractiveObject, mask:UInt):Void;
  static function getFocusGroupMask(obj:InteractiveObject):UInt;
  static function setControllerFocusGroup(controllerIdx:UInt, focusGroupIdx:UInt):Bool;
  static function getControllerFocusGroup(controllerIdx:UInt):UInt;
  static function getControllerMaskByFocusGroup(focusGroupIdx:UInt):UInt;
  static function getModalClip(controllerIdx:UInt = 0):Sprite;
  static function setModalClip(mc:Sprite, controllerIdx:UInt = 0):Void;
}
