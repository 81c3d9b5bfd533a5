package flash.events;

extern class HTMLUncaughtScriptExceptionEvent extends Event {
  static final UNCAUGHT_SCRIPT_EXCEPTION:Dynamic;
  var exceptionValue:Dynamic;
  var stackTrace:Array<Dynamic>;
  function new(exceptionValue:Dynamic):Void;
}
