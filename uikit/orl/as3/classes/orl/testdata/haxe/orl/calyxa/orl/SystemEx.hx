package calyxa.orl;

extern class SystemEx {
  static final REPORT_SHORT_FILENAMES:UInt;
  static final REPORT_NO_CIRCULAR_REFERENCES:UInt;
  static final REPORT_SUPPRESS_OVERALL_STATS:UInt;
  static final REPORT_ONLY_ANON_OBJ_ADDRESSES:UInt;
  @:flash.property static var actionVerbose(get, set):Bool;
  private static function get_actionVerbose():Bool;
  private static function set_actionVerbose(v:Bool):Bool;
  static function setBackgroundAlpha(alpha:Float):Void;
  static function getStackTrace():String;
  static function getCodeFileName():String;
  static function getCodeFileNames():Array<Dynamic>;
  static function describeType(o:Dynamic):String;
  static function printObjectsReport(runGC:Bool = true, reportFlags:UInt = 11, fileName:String = null):Void;
}
