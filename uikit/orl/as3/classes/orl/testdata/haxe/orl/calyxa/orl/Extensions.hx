package calyxa.orl;

// The kit's extension switch and queries, written from the kit's member table.
extern class Extensions {
  static final EDGEAA_INHERIT:UInt;
  static final EDGEAA_ON:UInt;
  static final EDGEAA_OFF:UInt;
  static final EDGEAA_DISABLE:UInt;
  @:flash.property static var enabled(get, set):Bool;
  @:flash.property static var noInvisibleAdvance(get, set):Bool;
  @:flash.property static var numControllers(get, never):UInt;
  @:flash.property static var visibleRect(get, never):flash.geom.Rectangle;
  @:flash.property static var isCalyxa(get, never):Bool;
  @:flash.property static var disableBlockingBitmapDataAPI(get, set):Bool;
  private static function get_enabled():Bool;
  private static function set_enabled(v:Bool):Bool;
  private static function get_noInvisibleAdvance():Bool;
  private static function set_noInvisibleAdvance(v:Bool):Bool;
  private static function get_numControllers():UInt;
  private static function get_visibleRect():flash.geom.Rectangle;
  private static function get_isCalyxa():Bool;
  private static function get_disableBlockingBitmapDataAPI():Bool;
  private static function set_disableBlockingBitmapDataAPI(v:Bool):Bool;
  static function getTopMostEntity(x:Float, y:Float, testAll:Bool = true):flash.display.DisplayObject;
  static function getMouseTopMostEntity(testAll:Bool = true, mouseIndex:UInt = 0):flash.display.DisplayObject;
  static function setMouseCursorType(cursor:String, mouseIndex:UInt = 0):Void;
  static function getMouseCursorType(mouseIndex:UInt = 0):String;
  static function getEdgeAAMode(dispObj:flash.display.DisplayObject):UInt;
  static function setEdgeAAMode(dispObj:flash.display.DisplayObject, mode:UInt):Void;
}
