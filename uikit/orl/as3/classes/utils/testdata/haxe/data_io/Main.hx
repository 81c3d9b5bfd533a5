// ByteArray through variables typed by the data interfaces: code typed IDataOutput or
// IDataInput names the members in the interface's namespace, and the byte array answers them,
// properties included; a class of the movie implementing IExternalizable answers its own.
import flash.utils.ByteArray;
import flash.utils.Endian;
import flash.utils.IDataInput;
import flash.utils.IDataOutput;
import flash.utils.IExternalizable;

class Box implements IExternalizable {
  public var v:Int = 0;

  public function new() {}

  public function writeExternal(output:IDataOutput):Void {
    output.writeShort(v);
  }

  public function readExternal(input:IDataInput):Void {
    v = input.readShort();
  }
}

class Main {
  static function main() {
    var bytes = new ByteArray();
    var out:IDataOutput = bytes;
    out.endian = Endian.LITTLE_ENDIAN;
    out.writeInt(-2);
    out.writeUTF("hi");
    out.writeBoolean(true);
    trace(bytes.length, bytes[0], bytes[3], out.endian, out.objectEncoding);

    var box = new Box();
    box.v = 300;
    var ext:IExternalizable = box;
    ext.writeExternal(out);
    trace(bytes.length, bytes[9], bytes[10]);

    bytes.position = 0;
    var input:IDataInput = bytes;
    trace(input.readInt(), input.readUTF(), input.readBoolean(), input.bytesAvailable);
    var back = new Box();
    ext = back;
    ext.readExternal(input);
    trace(back.v, input.bytesAvailable, input.endian);
  }
}
