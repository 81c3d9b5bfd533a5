// Typed defaults: a variable declared with a class (Array, Object, Date, Function, XML, a Vector,
// Sprite, a class of the program) and no initialiser reads null, whose typeof is "object", as one
// declared String does; Int, UInt, Float and Bool read 0, 0, NaN and false, and an untyped one
// reads undefined. So in statics, in instance fields and in locals a closure captures. haxe's
// interpreter has no flash classes: TypedDefaults.expected.txt is written from the ActionScript 3
// reference (an edit that moves lines must renumber it).
import flash.display.Sprite;
import flash.utils.Object;
import flash.xml.XML;

class Gadget {
  public function new() {}
}

class Shelf {
  public var list:Array<Int>;
  public var object:Object;
  public var date:Date;
  public var call:Void->Void;
  public var xml:XML;
  public var vector:flash.Vector<Int>;
  public var sprite:Sprite;
  public var gadget:Gadget;
  public var text:String;
  public var any:Dynamic;

  public static var sList:Array<Int>;
  public static var sObject:Object;
  public static var sDate:Date;
  public static var sCall:Void->Void;
  public static var sXml:XML;
  public static var sVector:flash.Vector<Int>;
  public static var sSprite:Sprite;
  public static var sGadget:Gadget;
  public static var sText:String;
  public static var sAny:Dynamic;

  public function new() {}
}

class TypedDefaults {
  static function show(what:String, v:Dynamic) {
    trace(what + ": " + untyped __typeof__(v));
  }

  static function captured() {
    var list:Array<Int>;
    var sprite:Sprite;
    var gadget:Gadget;
    var count:Int;
    var ratio:Float;
    var on:Bool;
    var any:Dynamic;
    var read = function() {
      show("local Array", list);
      show("local Sprite", sprite);
      show("local Gadget", gadget);
      trace("local numbers: " + count + " " + ratio + " " + on);
      show("local untyped", any);
    };
    read();
    list = [];
  }

  static function main() {
    var s = new Shelf();
    show("field Array", s.list);
    show("field Object", s.object);
    show("field Date", s.date);
    show("field Function", s.call);
    show("field XML", s.xml);
    show("field Vector", s.vector);
    show("field Sprite", s.sprite);
    show("field Gadget", s.gadget);
    show("field String", s.text);
    show("field untyped", s.any);
    show("static Array", Shelf.sList);
    show("static Object", Shelf.sObject);
    show("static Date", Shelf.sDate);
    show("static Function", Shelf.sCall);
    show("static XML", Shelf.sXml);
    show("static Vector", Shelf.sVector);
    show("static Sprite", Shelf.sSprite);
    show("static Gadget", Shelf.sGadget);
    show("static String", Shelf.sText);
    show("static untyped", Shelf.sAny);
    captured();
    trace("end");
  }
}
