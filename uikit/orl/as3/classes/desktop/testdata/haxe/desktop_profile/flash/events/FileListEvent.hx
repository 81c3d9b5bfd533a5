package flash.events;

extern class FileListEvent extends Event {
  static final DIRECTORY_LISTING:String;
  var files:Array<Dynamic>;
  function new(type:String, bubbles:Bool = false, cancelable:Bool = false, files:Array<Dynamic> = null):Void;
}
