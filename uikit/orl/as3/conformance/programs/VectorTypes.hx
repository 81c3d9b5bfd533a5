// Vector types: a vector is a Vector.<Object> only when it was made one; vectors of int, uint,
// Number, String, a class, or of any type (Vector.<*>) are not. Every vector of objects is a
// Vector.<*>. haxe's interpreter has no flash.Vector: VectorTypes.expected.txt is written from the
// ActionScript 3 reference (an edit that moves lines must renumber it).
import flash.Vector;
import flash.display.Sprite;
import flash.utils.Object;

class VectorTypes {
  // haxe writes Vector<Dynamic> as Vector.<Object>: Vector.<*> is found by its name.
  static var anything:Dynamic = untyped __global__["flash.utils.getDefinitionByName"]("__AS3__.vec::Vector.<*>");

  static function show(what:String, v:Dynamic) {
    var objects:Class<Vector<Object>> = Vector.typeReference();
    trace(what + ": " + Std.isOfType(v, objects) + " " + Std.isOfType(v, anything));
  }

  static function main() {
    show("Vector.<Object>", new Vector<Object>());
    show("Vector.<Sprite>", new Vector<Sprite>());
    show("Vector.<String>", new Vector<String>());
    var ints:Vector<Int> = new Vector<Int>();
    var objects:Class<Vector<Object>> = Vector.typeReference();
    trace("Vector.<int> is Vector.<Object>: " + Std.isOfType(ints, objects));
    trace("Vector.<uint> is Vector.<Object>: " + Std.isOfType(new Vector<UInt>(), objects));
    trace("Vector.<Number> is Vector.<Object>: " + Std.isOfType(new Vector<Float>(), objects));
    trace("Vector.<*> is Vector.<Object>: " + Std.isOfType(Type.createInstance(anything, []), objects));
    trace("end");
  }
}
