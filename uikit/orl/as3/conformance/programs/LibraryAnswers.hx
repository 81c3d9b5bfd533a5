// LibraryAnswers: answers of the library classes that scripts rely on as documented. XML's
// elements() lists elements only, a read past a ByteArray's end raises EOFError 2030, describeType
// names library classes with "::" as getQualifiedClassName does, and Socket and FileStream are
// data streams (IDataInput, IDataOutput). haxe's interpreter has no flash package: each expected
// text follows its trace in a "// =" comment, from which LibraryAnswers.expected.txt is written.
import flash.errors.EOFError;
import flash.utils.ByteArray;
import flash.utils.IDataInput;
import flash.utils.IDataOutput;
import flash.xml.XML;

class LibraryAnswers {
  static function describe(v:Dynamic):Dynamic {
    return untyped __global__["flash.utils.describeType"](v);
  }

  static function definition(name:String):Dynamic {
    return untyped __global__["flash.utils.getDefinitionByName"](name);
  }

  static function main() {
    var x = new XML("<a>t<b><c/>u</b><d>e</d></a>");
    trace(x.children().length() + " " + x.elements().length() + " " + x.elements("*").length() + " " + x.elements("d").length()); // = 3 2 2 1
    trace(x.children().elements().length() + " " + x.elements().elements().length()); // = 1 1
    trace(x.elements("d").toXMLString()); // = <d>e</d>

    var bytes = new ByteArray();
    bytes.writeByte(1);
    bytes.position = 0;
    for (read in [function() bytes.readInt(), function() bytes.readUTFBytes(2), function() bytes.readDouble()]) {
      try {
        read();
        trace("no error");
      } catch (e:EOFError) {
        trace("EOFError " + e.errorID + " " + bytes.position); // = EOFError 2030 0
      }
    }

    var d:Dynamic = describe(bytes);
    trace(d.attribute("name").toString() + " " + d.attribute("base").toString()); // = flash.utils::ByteArray Object
    var interfaces = [];
    var list:Dynamic = d.child("implementsInterface");
    for (i in 0...list.length()) interfaces.push(list[i].attribute("type").toString());
    interfaces.sort(Reflect.compare);
    trace(interfaces.join(" ")); // = flash.utils::IDataInput flash.utils::IDataOutput
    trace(describe(ByteArray).attribute("name").toString()); // = flash.utils::ByteArray
    var sprite:Dynamic = describe(new flash.display.Sprite());
    trace(sprite.attribute("base").toString() + " " + sprite.child("extendsClass")[0].attribute("type").toString()); // = flash.display::DisplayObjectContainer flash.display::DisplayObjectContainer
    trace(untyped __global__["flash.utils.getQualifiedClassName"](bytes)); // = flash.utils::ByteArray

    var socket = new flash.net.Socket();
    trace(Std.isOfType(socket, IDataInput) + " " + Std.isOfType(socket, IDataOutput)); // = true true
    var input:IDataInput = socket;
    trace(Std.string(input.endian)); // = bigEndian
    var stream:Dynamic = Type.createInstance(definition("flash.filesystem.FileStream"), []);
    trace(Std.isOfType(stream, IDataInput) + " " + Std.isOfType(stream, IDataOutput)); // = true true
    trace(Std.isOfType(new flash.events.EventDispatcher(), IDataInput)); // = false
    trace("end");
  }
}
