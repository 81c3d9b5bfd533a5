// writeObject and readObject through the player: classes registered by alias (one
// externalizable), an anonymous object, a cycle and shared strings. The hex lines are those of
// ../../amf3_model.py (a codec written from the published format) for the same values.
import flash.utils.ByteArray;
import flash.utils.IDataInput;
import flash.utils.IDataOutput;
import flash.utils.IExternalizable;

class Pt {
  public var x:Float;
  public var y:Float;

  public function new() {
    x = 0;
    y = 0;
  }
}

class Ext implements IExternalizable {
  public var v:Int;

  public function new() {
    v = 0;
  }

  // Through the interfaces' own names, which the byte array answers.
  public function writeExternal(output:IDataOutput):Void {
    output.writeInt(v * 2);
  }

  public function readExternal(input:IDataInput):Void {
    v = input.readInt();
  }
}

class Main {
  static function hex(b:ByteArray):String {
    var s = "";
    for (i in 0...b.length) s += StringTools.hex(b[i], 2);
    return s.toLowerCase();
  }

  static function roundTrip(value:Dynamic):Dynamic {
    var b = new ByteArray();
    b.writeObject(value);
    trace(hex(b));
    b.position = 0;
    return b.readObject();
  }

  static function main() {
    var register:Dynamic = untyped __global__["flash.net.registerClassAlias"];
    register("pt", Pt);
    register("ext", Ext);

    var p = new Pt();
    p.x = 1.5;
    p.y = -2;
    var q:Dynamic = roundTrip(p);
    trace(Std.isOfType(q, Pt), q.x, q.y);

    var e = new Ext();
    e.v = 21;
    var f:Dynamic = roundTrip(e);
    trace(Std.isOfType(f, Ext), f.v);

    var pair:Dynamic = roundTrip(["ab", "ab", 268435455, 268435456, -1]);
    trace(pair[0], pair[1], pair[2], pair[3], pair[4]);

    var o:Dynamic = {};
    o.self = o;
    var back:Dynamic = roundTrip(o);
    trace(back.self == back);
  }
}
