package calyxa.orl;

extern class IMEEx extends flash.events.EventDispatcher {
  static function getIMECandidateListStyle():IMECandidateListStyle;
  static function setIMECandidateListStyle(style:IMECandidateListStyle):Void;
  static function SendLangBarMessage(mc:flash.display.Sprite, command:String, param:String):Void;
  static function GetOSVersion():String;
  static function GetCompositionString():String;
}
