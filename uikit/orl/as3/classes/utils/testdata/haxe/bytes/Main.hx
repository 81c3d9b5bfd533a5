// Bytes as haxe programs meet them: haxe.io's Bytes, BytesOutput, BytesInput and BytesBuffer,
// which the movie target builds on flash.utils.ByteArray (little-endian by default, big-endian
// on request). Both byte orders; 8- to 32-bit integers; floats and doubles with NaN, -0,
// infinities and subnormals; UTF-8 beyond U+FFFF; sub, blit, compare, fill and toHex.
import haxe.io.Bytes;
import haxe.io.BytesBuffer;
import haxe.io.BytesInput;
import haxe.io.BytesOutput;

class Main {
  static function hex(b:Bytes):String {
    return b.toHex();
  }

  static function number(f:Float):String {
    if (Math.isNaN(f)) return "NaN";
    if (f == 0 && 1 / f < 0) return "-0";
    return Std.string(f);
  }

  static function orders(bigEndian:Bool) {
    var o = new BytesOutput();
    o.bigEndian = bigEndian;
    o.writeByte(0xFE);
    o.writeInt8(-2);
    o.writeInt16(-12345);
    o.writeUInt16(54321);
    o.writeInt24(-1234567);
    o.writeUInt24(0xABCDEF);
    o.writeInt32(0x12345678);
    o.writeInt32(-2);
    o.writeFloat(1.5);
    o.writeFloat(-0.0);
    o.writeDouble(Math.PI);
    o.writeDouble(5e-324);
    o.writeDouble(Math.NEGATIVE_INFINITY);
    o.writeDouble(Math.NaN);
    var b = o.getBytes();
    trace((bigEndian ? "big " : "little ") + b.length + " " + hex(b));
    var i = new BytesInput(b);
    i.bigEndian = bigEndian;
    var parts = [
      Std.string(i.readByte()), Std.string(i.readInt8()), Std.string(i.readInt16()), Std.string(i.readUInt16()),
      Std.string(i.readInt24()), Std.string(i.readUInt24()), Std.string(i.readInt32()), Std.string(i.readInt32()),
      number(i.readFloat()), number(i.readFloat()), number(i.readDouble()), number(i.readDouble()),
      number(i.readDouble()), number(i.readDouble())
    ];
    trace(parts.join(" "));
    try {
      i.readByte();
      trace("read past the end");
    } catch (e:haxe.io.Eof) {
      trace("eof");
    }
  }

  static function main() {
    orders(false);
    orders(true);

    // Text: UTF-8 beyond U+FFFF and back, by byte length.
    var s = "a\u00e9\u20ac\u{1F600}z";
    var t = Bytes.ofString(s);
    trace(t.length + " " + hex(t) + " " + (t.toString() == s) + " " + t.getString(1, 2));

    // Single bytes, sub, blit, fill, compare.
    var b = Bytes.alloc(8);
    for (k in 0...8) b.set(k, k * 37);
    trace(hex(b) + " " + b.get(7) + " " + hex(b.sub(2, 3)));
    b.blit(1, b, 0, 5);
    trace(hex(b));
    b.fill(6, 2, 0xAA);
    trace(hex(b));
    var x = Bytes.ofHex("0102ff");
    var y = Bytes.ofHex("0102");
    var z = Bytes.ofHex("0103");
    trace(x.compare(y) > 0, y.compare(x) < 0, x.compare(z) < 0, x.compare(Bytes.ofHex("0102ff")) == 0);

    // Typed access at positions, little-endian as haxe.io.Bytes defines it.
    var c = Bytes.alloc(16);
    c.setInt32(0, -559038737);
    c.setUInt16(4, 0xBEEF);
    c.setFloat(6, 0.1);
    c.setDouble(8, -1.0e300);
    trace(hex(c) + " " + c.getInt32(0) + " " + c.getUInt16(4) + " " + number(c.getDouble(8)));

    // A buffer grown piece by piece.
    var buf = new BytesBuffer();
    buf.addByte(1);
    buf.addString("hi");
    buf.addInt32(258);
    buf.addDouble(2.5);
    buf.addBytes(Bytes.ofHex("a0b0c0"), 1, 2);
    var all = buf.getBytes();
    trace(all.length + " " + hex(all));

    // Strings read back with readString and readLine.
    var lines = new BytesInput(Bytes.ofString("first\nsecond\u00e9\nlast"));
    trace(lines.readLine() + "|" + lines.readLine() + "|" + lines.readString(4));
  }
}
