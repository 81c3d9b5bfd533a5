package flash.events;

extern class NativeDragEvent extends MouseEvent {
  static final NATIVE_DRAG_DROP:String;
  var dropAction:String;
  var clipboard:Dynamic;
}
