// The script face of flash.utils.ByteArray (its thunk tables and class object), flash.utils.Endian
// and the data interfaces IDataInput, IDataOutput and IExternalizable.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/sys_file.h"
#include "uikit/orl/as3/classes/filesystem/script_paths.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/classes/utils/amf3.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>
#include <iterator>
#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

// The class object keeps defaultObjectEncoding after its Class part.
class ByteArrayClass : public Class {
 public:
  explicit ByteArrayClass(ClassTraits* traits) : Class(traits) {}
  // Each new instance copies this value into its flags through ByteArrayDefaultEncoding. It starts
  // at 3, and the class-side setter stores only what IsKnownEncoding accepts, so it always holds 0
  // or 3.
  uint32_t defaultObjectEncoding = 3;
};

// Returns null for a non-object and for any object that is not this class object, so the
// class-side accessors do nothing on another receiver.
ByteArrayClass* ByteArrayClassOf(const Value& v) {
  return v.IsObject() && v.GetObject() ? dynamic_cast<ByteArrayClass*>(v.GetObject()) : nullptr;
}

// The byte array a method runs on: TypeError 1034 for any other receiver.
ByteArrayInstance* ByteArrayOfThis(VM& vm, const Value& thisValue) {
  // AsByteArray rejects class objects, so a method called on the ByteArray class itself, rather
  // than on an instance, also gets null here.
  ByteArrayInstance* bytes = AsByteArray(thisValue);
  // A null return reaches every thunk, which returns at once with the TypeError pending and the
  // result left untouched.
  if (!bytes) vm.ThrowTypeError(VM::Error(vm, 1034));
  return bytes;
}

// Only encodings 0 and 3 pass. The instance and class setters raise RangeError 1058 for any other
// value and keep the encoding they held.
bool IsKnownEncoding(uint32_t encoding) { return encoding == 0 || encoding == 3; }

// Defines the thunk Name, which resolves the receiver and forwards to NameBody. For example,
// CALYXA_BYTES_THUNK(Clear) defines Clear, which calls ClearBody. The void casts only quiet
// unused-parameter warnings, since many bodies ignore their arguments.
#define CALYXA_BYTES_THUNK(Name)                                                                                      \
  void Name(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {     \
    (void)result, (void)argc, (void)argv;                                                                            \
    ByteArrayInstance* bytes = ByteArrayOfThis(vm, thisValue);                                                       \
    if (!bytes) return;                                                                                              \
    Name##Body(vm, *bytes, result, argc, argv);                                                                      \
  }

// No conversion happens here: an argument stored as any kind other than UInt, or a missing one,
// reads as 0. For example, position = 5 arriving as a UInt gives 5, and no argument gives 0.
uint32_t UIntArg(unsigned argc, Value* argv, unsigned i) { return i < argc && argv[i].GetKind() == Value::Kind_UInt ? argv[i].AsUInt() : 0; }
// Same rule as UIntArg for the Int kind: any other kind, or a missing argument, gives 0.
int32_t IntArg(unsigned argc, Value* argv, unsigned i) { return i < argc && argv[i].GetKind() == Value::Kind_Int ? argv[i].AsInt() : 0; }
// Unlike the two above, this converts any kind through ToNumber. Its result is not checked, so d
// starting at 0 is what a missing argument yields.
double NumberArg(unsigned argc, Value* argv, unsigned i) {
  double d = 0;
  if (i < argc) argv[i].ToNumber(d);
  return d;
}

// ---- accessors ----

void BytesAvailableBody(VM&, ByteArrayInstance& b, Value& result, unsigned, Value*) { result.SetUInt32(b.GetBytesAvailable()); }
// Counts held bytes past the position, not bytes below the length. After length shrinks to 4 on an
// array holding 10 bytes, position 0 still reports 10.
CALYXA_BYTES_THUNK(BytesAvailable)

void EndianGetBody(VM& vm, ByteArrayInstance& b, Value& result, unsigned, Value*) {
  // These two texts are the ones EndianSet compares and the ones the Endian constants hold
  // (EndianClass constructor), so a value read here can be assigned back.
  result.AssignString(vm.MakeConstString(b.IsLittleEndian() ? "littleEndian" : "bigEndian"));
}
CALYXA_BYTES_THUNK(EndianGet)

void EndianSetBody(VM& vm, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) {
  // A missing, non-string or null argument becomes the empty text. That matches neither name, so
  // it reaches the ArgumentError 1508 branch and leaves the byte order as it was.
  const char* text = argc && argv[0].IsString() && !argv[0].IsNullString() ? argv[0].GetStringNode()->text : "";
  if (std::strcmp(text, "bigEndian") == 0) {
    b.SetLittleEndian(false);
  } else if (std::strcmp(text, "littleEndian") == 0) {
    b.SetLittleEndian(true);
  } else {
    vm.ThrowArgumentError(VM::Error(vm, 1508));
  }
}
CALYXA_BYTES_THUNK(EndianSet)

void LengthGetBody(VM&, ByteArrayInstance& b, Value& result, unsigned, Value*) { result.SetUInt32(b.GetLength()); }
CALYXA_BYTES_THUNK(LengthGet)
void LengthSetBody(VM&, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) { b.SetLength(UIntArg(argc, argv, 0)); }
// SetLength only ever grows the held bytes. Shrinking the length keeps them, and a failure has
// already raised its error and changed nothing.
CALYXA_BYTES_THUNK(LengthSet)
void PositionGetBody(VM&, ByteArrayInstance& b, Value& result, unsigned, Value*) { result.SetUInt32(b.GetPosition()); }
CALYXA_BYTES_THUNK(PositionGet)
void PositionSetBody(VM&, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) { b.SetPosition(UIntArg(argc, argv, 0)); }
// Any position is stored as given, even one past the held bytes. Reads there raise EOFError,
// bytesAvailable reports 0, and the next write grows the held bytes, zero filled, up to it.
CALYXA_BYTES_THUNK(PositionSet)
void ObjectEncodingGetBody(VM&, ByteArrayInstance& b, Value& result, unsigned, Value*) { result.SetUInt32(b.GetObjectEncoding()); }
CALYXA_BYTES_THUNK(ObjectEncodingGet)
void ObjectEncodingSetBody(VM& vm, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) {
  const uint32_t encoding = UIntArg(argc, argv, 0);
  if (!IsKnownEncoding(encoding)) {
    // Checked before anything is stored, so a rejected value leaves the instance's encoding bits
    // unchanged.
    vm.ThrowRangeError(VM::Error(vm, 1058));
    return;
  }
  b.SetObjectEncoding(encoding);
}
CALYXA_BYTES_THUNK(ObjectEncodingSet)

// ---- whole-array operations ----

void ClearBody(VM&, ByteArrayInstance& b, Value&, unsigned, Value*) { b.Clear(); }
// Frees the storage, unlike length = 0, which keeps every held byte readable through the reads and
// toString.
CALYXA_BYTES_THUNK(Clear)
void CompressBody(VM&, ByteArrayInstance& b, Value&, unsigned, Value*) { b.Compress(); }
// The false return is dropped: Compress has already raised its error before returning it.
CALYXA_BYTES_THUNK(Compress)
void UncompressBody(VM&, ByteArrayInstance& b, Value&, unsigned, Value*) { b.Uncompress(); }
// The table lets uncompress take any arguments, but none is read, so the default cap
// kMaxUncompressedLength always applies.
CALYXA_BYTES_THUNK(Uncompress)
void ToStringBody(VM&, ByteArrayInstance& b, Value& result, unsigned, Value*) { result.AssignString(b.ToText()); }
// ToText reads every held byte, not just those below the length, so bytes kept after a length
// shrink still appear.
CALYXA_BYTES_THUNK(ToString)

// ---- typed reads ----

template <size_t N>
bool ReadBig(ByteArrayInstance& b, uint8_t (&out)[N]) {
  // N is the array's size. The bytes come out most significant first whatever the array's byte
  // order, so every caller assembles from out[0] downward.
  return b.ReadOrdered(out, N);
}

void ReadBooleanBody(VM&, ByteArrayInstance& b, Value& result, unsigned, Value*) {
  uint8_t v = 0;
  // On a failed read the result stays untouched and the EOFError is left pending. Any nonzero byte
  // reads as true.
  if (b.Read(&v, 1)) result.SetBool(v != 0);
}
CALYXA_BYTES_THUNK(ReadBoolean)
void ReadByteBody(VM&, ByteArrayInstance& b, Value& result, unsigned, Value*) {
  uint8_t v = 0;
  // The signed cast turns byte 0xFF into -1 and 0x80 into -128.
  if (b.Read(&v, 1)) result.SetSInt32(int8_t(v));
}
CALYXA_BYTES_THUNK(ReadByte)
void ReadUnsignedByteBody(VM&, ByteArrayInstance& b, Value& result, unsigned, Value*) {
  uint8_t v = 0;
  if (b.Read(&v, 1)) result.SetUInt32(v);
}
CALYXA_BYTES_THUNK(ReadUnsignedByte)

bool Read16(ByteArrayInstance& b, uint16_t& v) {
  uint8_t x[2];
  if (!ReadBig(b, x)) return false;
  // Bytes 0x12 0x34 give 0x1234. On a little-endian array the stored order was 34 12, and
  // ReadOrdered has already reversed it.
  v = uint16_t((x[0] << 8) | x[1]);
  return true;
}
bool Read32(ByteArrayInstance& b, uint32_t& v) {
  uint8_t x[4];
  if (!ReadBig(b, x)) return false;
  // Bytes 0x00 0x00 0x01 0x02 give 258. The cast to uint32_t before each shift keeps x[0] from
  // shifting as a signed int.
  v = (uint32_t(x[0]) << 24) | (uint32_t(x[1]) << 16) | (uint32_t(x[2]) << 8) | x[3];
  return true;
}

void ReadShortBody(VM&, ByteArrayInstance& b, Value& result, unsigned, Value*) {
  uint16_t v = 0;
  // The signed cast maps 0xFFFE to -2. readUnsignedShort keeps the same bits as 65534.
  if (Read16(b, v)) result.SetSInt32(int16_t(v));
}
CALYXA_BYTES_THUNK(ReadShort)
void ReadUnsignedShortBody(VM&, ByteArrayInstance& b, Value& result, unsigned, Value*) {
  uint16_t v = 0;
  if (Read16(b, v)) result.SetUInt32(v);
}
CALYXA_BYTES_THUNK(ReadUnsignedShort)
void ReadIntBody(VM&, ByteArrayInstance& b, Value& result, unsigned, Value*) {
  uint32_t v = 0;
  // 0xFFFFFFFF becomes -1 here and stays 4294967295 in readUnsignedInt.
  if (Read32(b, v)) result.SetSInt32(int32_t(v));
}
CALYXA_BYTES_THUNK(ReadInt)
void ReadUnsignedIntBody(VM&, ByteArrayInstance& b, Value& result, unsigned, Value*) {
  uint32_t v = 0;
  if (Read32(b, v)) result.SetUInt32(v);
}
CALYXA_BYTES_THUNK(ReadUnsignedInt)
void ReadFloatBody(VM&, ByteArrayInstance& b, Value& result, unsigned, Value*) {
  uint32_t v = 0;
  if (!Read32(b, v)) return;
  float f;
  // The 32 bits are reinterpreted as an IEEE single: 0x3F800000 reads as 1.0, then widens exactly
  // to double.
  std::memcpy(&f, &v, 4);
  result.SetNumber(double(f));
}
CALYXA_BYTES_THUNK(ReadFloat)
void ReadDoubleBody(VM&, ByteArrayInstance& b, Value& result, unsigned, Value*) {
  uint8_t x[8];
  if (!ReadBig(b, x)) return;
  uint64_t v = 0;
  // Shifts the eight bytes in most significant first, so 3F F0 00 00 00 00 00 00 assembles to the
  // bits of 1.0.
  for (uint8_t byte : x) v = (v << 8) | byte;
  double d;
  std::memcpy(&d, &v, 8);
  result.SetNumber(d);
}
CALYXA_BYTES_THUNK(ReadDouble)

void ReadBytesBody(VM&, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) {
  // A missing or non-ByteArray first argument returns without raising anything and without moving
  // either position.
  ByteArrayInstance* target = argc ? AsByteArray(argv[0]) : nullptr;
  if (!target) return;
  const uint32_t offset = UIntArg(argc, argv, 1);
  uint32_t n = UIntArg(argc, argv, 2);
  const uint32_t available = b.GetBytesAvailable();
  // Checked against held bytes past the position, not the length, before any default is applied.
  // An explicit n larger than that raises EOFError with nothing copied.
  if (n > available) {
    ThrowEOFError(b.GetVM());
    return;
  }
  // n = 0 means everything left: at position 4 with 10 bytes held, 6 bytes are copied.
  if (n == 0) n = available;
  // The target's own position is kept; the write step runs at the offset. The target may be
  // this very array: the source position is taken first.
  const uint32_t from = b.GetPosition();
  const uint32_t targetPosition = target->GetPosition();
  // Write consumes the target's position, so the offset is set there. When the target is this same
  // array, Write remaps a source pointer into its own bytes after growing them.
  target->SetPosition(offset);
  // With n = 0 the source pointer is null, and Write then copies nothing but still grows the
  // target to the offset.
  const bool written = target->Write(n ? b.GetData() + from : nullptr, n);
  const uint32_t end = target->GetPosition();
  // The saved target position comes back unless it lay beyond the written end. For example, saved
  // 100, offset 0 and 10 bytes make the position 10.
  target->SetPosition(targetPosition > end && written ? end : targetPosition);
  // The source position advances only when the write succeeded. On failure the error is pending
  // and both arrays keep their positions.
  if (written) b.SetPosition(from + n);
}
CALYXA_BYTES_THUNK(ReadBytes)

void ReadUTFBody(VM& vm, ByteArrayInstance& b, Value& result, unsigned, Value*) {
  // A string that has not fully arrived leaves the position before its length, so that a reader
  // waiting for more bytes can try again.
  const uint32_t start = b.GetPosition();
  uint16_t n = 0;
  // The 16-bit prefix limits the string to 65535 bytes. A failed Read raises EOFError and does not
  // move the position.
  if (!Read16(b, n)) return;
  ASString text = vm.GetBuiltin(0);
  // ReadUTFBytes checks the n bytes against the held size and skips a leading UTF-8 signature.
  if (b.ReadUTFBytes(n, text)) {
    result.AssignString(text);
  } else {
    // Only the body failed, so resetting to start also unreads the two length bytes.
    b.SetPosition(start);
  }
}
CALYXA_BYTES_THUNK(ReadUTF)
void ReadUTFBytesBody(VM& vm, ByteArrayInstance& b, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  // The count comes from UIntArg, so an argument of any kind other than UInt reads zero bytes.
  if (b.ReadUTFBytes(UIntArg(argc, argv, 0), text)) result.AssignString(text);
}
CALYXA_BYTES_THUNK(ReadUTFBytes)

const char* StringArg(unsigned argc, Value* argv, unsigned i) {
  // Yields null for a missing, non-string or null argument, and CharSetOfName maps null to
  // Unknown.
  return i < argc && argv[i].IsString() && !argv[i].IsNullString() ? static_cast<const char*>(argv[i].GetStringNode()->text) : nullptr;
}

void ReadMultiByteBody(VM& vm, ByteArrayInstance& b, Value& result, unsigned argc, Value* argv) {
  const uint32_t n = UIntArg(argc, argv, 0);
  const CharSet set = CharSetOfName(StringArg(argc, argv, 1));
  // An unknown name raises TypeError 1508 before anything is read, so the position stays put.
  if (set == CharSet::Unknown) {
    vm.ThrowTypeError(VM::Error(vm, 1508));
    return;
  }
  if (set == CharSet::Utf8) {
    // UTF-8 names take the readUTFBytes path, which measures against held bytes and raises
    // EOFError. The other sets below clamp to the length instead.
    ReadUTFBytesBody(vm, b, result, argc, argv);
    return;
  }
  // Zero when the position is at or past the length. Length 10, position 7 and n 5 give count 3,
  // with no error.
  const uint32_t left = b.GetPosition() < b.GetLength() ? b.GetLength() - b.GetPosition() : 0;
  const uint32_t count = n < left ? n : left;
  // When count is 0, no pointer is formed from the data, which may be null for an empty array.
  const uint8_t* at = count ? b.GetData() + b.GetPosition() : reinterpret_cast<const uint8_t*>("");
  if (set == CharSet::Ascii) {
    // The bytes become the string unchanged, with no check that they stay below 0x80.
    result.AssignString(ASString(vm.GetStringManager()->CreateString(reinterpret_cast<const char*>(at), count)));
  } else {
    // Read low byte first whatever the array's endian setting. An odd last byte is dropped from
    // the text but still counted in the position move below.
    result.AssignString(TextFromUtf16(vm, at, count, true));
  }
  // Moves past count bytes, including an odd trailing byte that TextFromUtf16 dropped.
  b.SetPosition(b.GetPosition() + count);
}
CALYXA_BYTES_THUNK(ReadMultiByte)

// ---- typed writes ----

// Every NaN is written as the one quiet NaN with the sign clear, whatever bits the arithmetic
// that made it left (x86 makes negative ones), so that the bytes do not depend on the machine.
constexpr uint32_t kQuietFloatNaN = 0x7FC00000u;
// The double form of the quiet NaN described above: exponent all ones, top mantissa bit set, sign
// clear.
constexpr uint64_t kQuietDoubleNaN = 0x7FF8000000000000ull;

void WriteBig32(ByteArrayInstance& b, uint32_t v) {
  const uint8_t x[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  // WriteOrdered's result is dropped: on failure its error is already raised and the array is
  // unchanged.
  b.WriteOrdered(x, 4);
}
void WriteBig16(ByteArrayInstance& b, uint32_t v) {
  const uint8_t x[2] = {uint8_t(v >> 8), uint8_t(v)};
  b.WriteOrdered(x, 2);
}

void WriteBooleanBody(VM&, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) {
  // Any argument is converted through ToBoolean, and a missing one writes 0.
  const uint8_t v = argc && argv[0].ToBoolean() ? 1 : 0;
  b.Write(&v, 1);
}
CALYXA_BYTES_THUNK(WriteBoolean)
void WriteByteBody(VM&, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) {
  // Keeps the low 8 bits: -1 writes 0xFF and 300 writes 44.
  const uint8_t v = uint8_t(IntArg(argc, argv, 0));
  b.Write(&v, 1);
}
CALYXA_BYTES_THUNK(WriteByte)
void WriteShortBody(VM&, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) { WriteBig16(b, uint32_t(IntArg(argc, argv, 0))); }
// WriteBig16 keeps the low 16 bits: 70000 writes 0x1170 and -1 writes 0xFFFF.
CALYXA_BYTES_THUNK(WriteShort)
void WriteIntBody(VM&, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) { WriteBig32(b, uint32_t(IntArg(argc, argv, 0))); }
CALYXA_BYTES_THUNK(WriteInt)
void WriteUnsignedIntBody(VM&, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) { WriteBig32(b, UIntArg(argc, argv, 0)); }
CALYXA_BYTES_THUNK(WriteUnsignedInt)
void WriteFloatBody(VM&, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) {
  // Narrowing to float rounds, so 0.1 written here and read back by readFloat is no longer exactly
  // 0.1.
  const float f = float(NumberArg(argc, argv, 0));
  uint32_t v = kQuietFloatNaN;
  // f == f is false only for NaN, which keeps the canonical bits set above.
  if (f == f) std::memcpy(&v, &f, 4);
  WriteBig32(b, v);
}
CALYXA_BYTES_THUNK(WriteFloat)
void WriteDoubleBody(VM&, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) {
  const double d = NumberArg(argc, argv, 0);
  uint64_t v = kQuietDoubleNaN;
  // The same NaN test as writeFloat, on the full double.
  if (d == d) std::memcpy(&v, &d, 8);
  uint8_t x[8];
  // Fills x from its last element, least significant byte first, giving the most-significant-first
  // layout WriteOrdered expects.
  for (int i = 7; i >= 0; --i, v >>= 8) x[i] = uint8_t(v);
  b.WriteOrdered(x, 8);
}
CALYXA_BYTES_THUNK(WriteDouble)

void WriteBytesBody(VM& vm, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) {
  ByteArrayInstance* source = argc ? AsByteArray(argv[0]) : nullptr;
  if (!source) return;
  uint32_t offset = UIntArg(argc, argv, 1);
  uint32_t n = UIntArg(argc, argv, 2);
  // Clamping the offset keeps the subtraction below from wrapping: offset 20 on a 10-byte source
  // counts as offset 10.
  if (offset > source->GetLength()) offset = source->GetLength();
  const uint32_t available = source->GetLength() - offset;
  if (n == 0) n = available;
  // Source length 10, offset 4: n = 0 copies 6 bytes, and n = 8 raises RangeError 2006 with
  // nothing written.
  if (n > available) {
    vm.ThrowRangeError(VM::Error(vm, 2006));
    return;
  }
  // The source range lies below the source's length. The source may be this same array, which
  // Write handles by re-finding the pointer after growing.
  if (n) b.Write(source->GetData() + offset, n);
}
CALYXA_BYTES_THUNK(WriteBytes)

void WriteUTFBody(VM& vm, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (argc && !argv[0].IsNullString() && argv[0].IsString()) text = argv[0].AsString();
  // The size counts UTF-8 bytes, not characters. 65536 or more cannot fit the 16-bit prefix, so
  // RangeError 1001 is raised before anything is written.
  if (text.GetSize() >= 65536) {
    vm.ThrowRangeError(VM::Error(vm, 1001));
    return;
  }
  WriteBig16(b, text.GetSize());
  // If writing the prefix failed, its error is pending and the body is skipped, so no text is
  // written without its prefix.
  if (!vm.IsExceptionPending()) b.Write(text.ToCStr(), text.GetSize());
}
CALYXA_BYTES_THUNK(WriteUTF)

void WriteUTFBytesBody(VM& vm, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) {
  // Missing, undefined and both kinds of null raise TypeError 1507. Any other value is converted
  // through ToString, so numbers write their text form.
  if (!argc || argv[0].IsUndefined() || argv[0].IsNullObject() || argv[0].IsNullString()) {
    vm.ThrowTypeError(VM::Error(vm, 1507));
    return;
  }
  ASString text = vm.GetBuiltin(0);
  // A failed conversion leaves its error pending and writes nothing.
  if (!argv[0].ToString(text)) return;
  b.Write(text.ToCStr(), text.GetSize());
}
CALYXA_BYTES_THUNK(WriteUTFBytes)

void WriteMultiByteBody(VM& vm, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) {
  // Only names in the UTF-8 and UTF-16 lists write. Every other name raises TypeError 1508 after
  // nothing is written.
  const CharSet set = CharSetOfName(StringArg(argc, argv, 1));
  ASString text = vm.GetBuiltin(0);
  if (argc && argv[0].IsString() && !argv[0].IsNullString()) text = argv[0].AsString();
  if (set == CharSet::Utf8) {
    b.Write(text.ToCStr(), text.GetSize());
  } else if (set == CharSet::Utf16) {
    ArrayBuf<uint8_t> units;
    if (!AppendUtf16(units, text)) {
      vm.RaiseMemoryError();
      return;
    }
    // The units are written low byte first whatever the array's endian setting, with no byte-order
    // mark.
    b.Write(units.GetData(), units.GetSize());
  } else {
    vm.ThrowTypeError(VM::Error(vm, 1508));
  }
}
CALYXA_BYTES_THUNK(WriteMultiByte)

// ---- objects ----

void ReadObjectBody(VM&, ByteArrayInstance& b, Value& result, unsigned, Value*) {
  Value read;
  // The result is set only on success. Amf3Read consumes bytes from the array's position.
  if (Amf3Read(b, read)) result = read;
}
CALYXA_BYTES_THUNK(ReadObject)
void WriteObjectBody(VM&, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) {
  // A missing argument writes a default-constructed Value.
  Amf3Write(b, argc ? argv[0] : Value());
}
CALYXA_BYTES_THUNK(WriteObject)

// ---- files ----

// The native path of a script's file name, relative to the folder of the movie loaded last;
// TypeError 1507 for null. False, with nothing raised, for a name outside that folder.
bool FileOfName(VM& vm, unsigned argc, Value* argv, std::string& path) {
  const char* name = StringArg(argc, argv, 0);
  if (!name) {
    vm.ThrowTypeError(VM::Error(vm, 1507));
    return false;
  }
  // Resolution is against the folder of the last loaded movie, so the same name may reach a
  // different file once another movie loads.
  return ResolveScriptFile(LastLoadedMovieFolder(vm), name, path);
}

void WriteFileBody(VM& vm, ByteArrayInstance& b, Value&, unsigned argc, Value* argv) {
  std::string path;
  if (!FileOfName(vm, argc, argv, path)) {
    // FileOfName may already have raised TypeError 1507 for a null name. That error is kept, and
    // only a name outside the folder gets Error 1501.
    if (!vm.IsExceptionPending()) vm.ThrowError(VM::Error(vm, 1501));
    return;
  }
  auto* file = new SysFile(path.c_str(), File::Open_ReadWrite | File::Open_Create);
  const int32_t length = int32_t(b.GetLength());
  // Writes length bytes, not every held byte. A short write or a failed Flush counts as failure,
  // and an empty array skips Write but still needs the flush.
  const bool written = file->IsValid() && (length == 0 || file->Write(b.GetData(), length) == length) && file->Flush();
  file->Close();
  // The file is closed and released on every path before any error is raised.
  file->Release();
  if (!written) vm.ThrowError(VM::Error(vm, 1501));
}
CALYXA_BYTES_THUNK(WriteFile)

void ReadFile(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  std::string path;
  // false with no error pending means a name outside the folder, which still yields an empty array
  // below.
  const bool inside = FileOfName(vm, argc, argv, path);
  if (vm.IsExceptionPending()) return;
  GcPtr<Object> made;
  // If no array could be made, the thunk returns with the result untouched.
  vm.MakeByteArray(made);
  auto* bytes = made ? dynamic_cast<ByteArrayInstance*>(made.Get()) : nullptr;
  if (!bytes) return;
  // A name outside the movie's folder reads as a file that did not open: empty.
  if (inside) {
    auto* file = new SysFile(path.c_str(), File::Open_Read | File::Open_Buffered);
    // A file that did not open reads as size 0, giving an empty array rather than an error.
    const int64_t size = file->IsValid() ? file->LGetLength() : 0;
    // Sizes of 2^31 - 1 bytes or more raise RangeError 1125 before any byte is read.
    if (size >= 2147483647) {
      vm.ThrowRangeError(VM::Error(vm, 1125));
    } else {
      uint8_t piece[1024];
      // Copies in 1024-byte pieces: a 2500-byte file takes 1024, 1024 and 452. A short read or a
      // failed Write stops the loop, and only a Write failure leaves an error pending.
      for (int64_t left = size; left > 0;) {
        const int32_t got = file->Read(piece, int32_t(left < 1024 ? left : 1024));
        if (got <= 0 || !bytes->Write(piece, size_t(got))) break;
        left -= got;
      }
    }
    file->Close();
    file->Release();
    if (vm.IsExceptionPending()) return;
  }
  // Each Write moved the position to the end, so it is reset to let the script read from the first
  // byte.
  bytes->SetPosition(0);
  result.AssignObject(bytes);
}

// ---- class side ----

void DefaultEncodingGet(const MethodThunkEntry&, VM&, const Value& thisValue, Value& result, unsigned, Value*) {
  // On any other receiver the result stays untouched and nothing is raised.
  if (ByteArrayClass* c = ByteArrayClassOf(thisValue)) result.SetUInt32(c->defaultObjectEncoding);
}

void DefaultEncodingSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  const uint32_t encoding = UIntArg(argc, argv, 0);
  if (!IsKnownEncoding(encoding)) {
    vm.ThrowRangeError(VM::Error(vm, 1058));
    return;
  }
  // A known encoding is stored only when the receiver is the ByteArray class object, and is
  // silently ignored otherwise.
  if (ByteArrayClass* c = ByteArrayClassOf(thisValue)) c->defaultObjectEncoding = encoding;
}

// ---- tables ----

const ClassTypeRecord* const kNone[1] = {nullptr};
// In the pattern of the entries below, element 0 is the member's result type and the following
// elements are its argument types, with null where a member has no declared result.
const ClassTypeRecord* const kUIntResult[2] = {&kUIntType, &kUIntType};
const ClassTypeRecord* const kStringResult[2] = {&kStringType, &kStringType};
const ClassTypeRecord* const kIntResult[1] = {&kIntType};
const ClassTypeRecord* const kNumberResult[1] = {&kNumberType};
const ClassTypeRecord* const kBooleanResult[1] = {&kBooleanType};
const ClassTypeRecord* const kIntArg[2] = {nullptr, &kIntType};
const ClassTypeRecord* const kUIntArgT[2] = {nullptr, &kUIntType};
const ClassTypeRecord* const kNumberArg[2] = {nullptr, &kNumberType};
const ClassTypeRecord* const kBooleanArg[2] = {nullptr, &kBooleanType};
const ClassTypeRecord* const kStringArg[2] = {nullptr, &kStringType};
const ClassTypeRecord* const kStringFromUInt[2] = {&kStringType, &kUIntType};
const ClassTypeRecord* const kMultiByteRead[3] = {&kStringType, &kUIntType, &kStringType};
const ClassTypeRecord* const kMultiByteWrite[3] = {nullptr, &kStringType, &kStringType};
const ClassTypeRecord* const kBytesRange[4] = {nullptr, &kByteArrayType, &kUIntType, &kUIntType};
const ClassTypeRecord* const kReadFileArgs[2] = {&kByteArrayType, &kStringType};

// The setter packs counts 1 and 1, and kOneArg does the same for ordinary methods, matching their
// single argument. readBytes, with one to three arguments, packs 1 and 3.
constexpr uint32_t kGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
constexpr uint32_t kNoArgs = PackMethod(0, 0, 0);
constexpr uint32_t kOneArg = PackMethod(0, 1, 1);
// Uses kMaxArgsAny as the upper count, which is how compress and uncompress accept any arguments.
constexpr uint32_t kAnyArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);

// A getter and its setter share one name and differ only in their packed code. deflate and inflate
// are bound to NotImplementedThunk rather than to a body.
const MethodThunkEntry kByteArrayMethods[] = {
    {&BytesAvailable, kUIntResult, "bytesAvailable", nullptr, kGetter, nullptr},
    {&EndianGet, kStringResult, "endian", nullptr, kGetter, nullptr},
    {&EndianSet, kStringResult, "endian", nullptr, kSetter, nullptr},
    {&LengthGet, kUIntResult, "length", nullptr, kGetter, nullptr},
    {&LengthSet, kUIntResult, "length", nullptr, kSetter, nullptr},
    {&ObjectEncodingGet, kUIntResult, "objectEncoding", nullptr, kGetter, nullptr},
    {&ObjectEncodingSet, kUIntResult, "objectEncoding", nullptr, kSetter, nullptr},
    {&PositionGet, kUIntResult, "position", nullptr, kGetter, nullptr},
    {&PositionSet, kUIntResult, "position", nullptr, kSetter, nullptr},
    {&Clear, kNone, "clear", nullptr, kNoArgs, nullptr},
    {&Compress, kUntypedArgs, "compress", nullptr, kAnyArgs, nullptr},
    {&Uncompress, kUntypedArgs, "uncompress", nullptr, kAnyArgs, nullptr},
    {&NotImplementedThunk, kNone, "deflate", nullptr, kNoArgs, nullptr},
    {&NotImplementedThunk, kNone, "inflate", nullptr, kNoArgs, nullptr},
    {&ReadBoolean, kBooleanResult, "readBoolean", nullptr, kNoArgs, nullptr},
    {&ReadByte, kIntResult, "readByte", nullptr, kNoArgs, nullptr},
    {&ReadUnsignedByte, kUIntResult, "readUnsignedByte", nullptr, kNoArgs, nullptr},
    {&ReadShort, kIntResult, "readShort", nullptr, kNoArgs, nullptr},
    {&ReadUnsignedShort, kUIntResult, "readUnsignedShort", nullptr, kNoArgs, nullptr},
    {&ReadInt, kIntResult, "readInt", nullptr, kNoArgs, nullptr},
    {&ReadUnsignedInt, kUIntResult, "readUnsignedInt", nullptr, kNoArgs, nullptr},
    {&ReadFloat, kNumberResult, "readFloat", nullptr, kNoArgs, nullptr},
    {&ReadDouble, kNumberResult, "readDouble", nullptr, kNoArgs, nullptr},
    {&ReadBytes, kBytesRange, "readBytes", nullptr, PackMethod(0, 1, 3), nullptr},
    {&ReadUTF, kStringResult, "readUTF", nullptr, kNoArgs, nullptr},
    {&ReadUTFBytes, kStringFromUInt, "readUTFBytes", nullptr, kOneArg, nullptr},
    {&ReadMultiByte, kMultiByteRead, "readMultiByte", nullptr, PackMethod(0, 2, 2), nullptr},
    {&ReadObject, kNone, "readObject", nullptr, kNoArgs, nullptr},
    {&ToString, kStringResult, "toString", nullptr, kNoArgs, nullptr},
    {&WriteBoolean, kBooleanArg, "writeBoolean", nullptr, kOneArg, nullptr},
    {&WriteByte, kIntArg, "writeByte", nullptr, kOneArg, nullptr},
    {&WriteShort, kIntArg, "writeShort", nullptr, kOneArg, nullptr},
    {&WriteInt, kIntArg, "writeInt", nullptr, kOneArg, nullptr},
    {&WriteUnsignedInt, kUIntArgT, "writeUnsignedInt", nullptr, kOneArg, nullptr},
    {&WriteFloat, kNumberArg, "writeFloat", nullptr, kOneArg, nullptr},
    {&WriteDouble, kNumberArg, "writeDouble", nullptr, kOneArg, nullptr},
    {&WriteBytes, kBytesRange, "writeBytes", nullptr, PackMethod(0, 1, 3), nullptr},
    {&WriteUTF, kStringArg, "writeUTF", nullptr, kOneArg, nullptr},
    {&WriteUTFBytes, kUntypedArgs, "writeUTFBytes", nullptr, kOneArg, nullptr},
    {&WriteMultiByte, kMultiByteWrite, "writeMultiByte", nullptr, PackMethod(0, 2, 2), nullptr},
    {&WriteObject, kUntypedArgs, "writeObject", nullptr, kOneArg, nullptr},
    {&WriteFile, kStringArg, "writeFile", nullptr, kOneArg, nullptr},
};

// Members of the class object: defaultObjectEncoding acts on ByteArrayClass, and readFile builds a
// new array, so neither needs an instance receiver.
const MethodThunkEntry kByteArrayClassMethods[] = {
    {&DefaultEncodingGet, kUIntResult, "defaultObjectEncoding", nullptr, kGetter, nullptr},
    {&DefaultEncodingSet, kUIntResult, "defaultObjectEncoding", nullptr, kSetter, nullptr},
    {&ReadFile, kReadFileArgs, "readFile", nullptr, kOneArg, nullptr},
};

// ByteArrayClass as the class object gives defaultObjectEncoding its storage.
// NativeInstanceTraits<ByteArrayInstance> makes instances that AsByteArray's dynamic_cast
// recognises.
GcPtr<ClassTraits>& ByteArrayFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<ByteArrayInstance>, ByteArrayClass>(
      out, vm, kByteArrayClassInfo, Traits::Type_ByteArray);
}

// ---- Endian ----

constexpr unsigned kEndianConstants = sizeof(Class);

class EndianClass : public Class {
 public:
  explicit EndianClass(ClassTraits* traits) : Class(traits) {
    // The constants live directly after the Class part, where the BIG_ENDIAN and LITTLE_ENDIAN
    // member slots point.
    auto* texts = reinterpret_cast<const char**>(reinterpret_cast<char*>(this) + kEndianConstants);
    texts[0] = "bigEndian";
    texts[1] = "littleEndian";
  }
};

// The second slot sits 8 bytes past the first, the width of one text pointer on a target with
// 8-byte pointers, matching texts[1] above.
const MemberSlotEntry kEndianMembers[] = {
    {"BIG_ENDIAN", nullptr, PackMember(kEndianConstants, Storage_Const, true)},
    {"LITTLE_ENDIAN", nullptr, PackMember(kEndianConstants + 8, Storage_Const, true)},
};

GcPtr<ClassTraits>& EndianFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // Endian passes 0 where ByteArray passes Traits::Type_ByteArray.
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, EndianClass>(out, vm, kEndianClassInfo, 0);
}

// ---- the interfaces: every member reaches the implementing class, never these bodies ----

// Code typed by an interface names its members in the interface's own namespace; the VM lets an
// implementing class answer those names with its public members (InstanceTraits::AddInterfaces).
constexpr char kIDataInputNs[] = "flash.utils:IDataInput";
constexpr char kIDataOutputNs[] = "flash.utils:IDataOutput";
constexpr char kIExternalizableNs[] = "flash.utils:IExternalizable";
// NS_Public in these packings marks the members public, so an implementing class's public members
// can answer the interface names.
constexpr uint32_t kInterfaceGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0, false, 0, NS_Public);
constexpr uint32_t kInterfaceSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1, false, 0, NS_Public);
constexpr uint32_t kInterfaceMethod = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true, 0, NS_Public);

// Each interface member is bound to NotImplementedThunk under the interface's namespace with
// untyped arguments. Getters and setters keep the packed codes that tell them apart.
#define CALYXA_INTERFACE_MEMBER(ns, name) {&NotImplementedThunk, kUntypedArgs, name, ns, kInterfaceMethod, nullptr}
#define CALYXA_INTERFACE_GETTER(ns, name) {&NotImplementedThunk, kUntypedArgs, name, ns, kInterfaceGetter, nullptr}
#define CALYXA_INTERFACE_SETTER(ns, name) {&NotImplementedThunk, kUntypedArgs, name, ns, kInterfaceSetter, nullptr}
#define CALYXA_INPUT(name) CALYXA_INTERFACE_MEMBER(kIDataInputNs, name)
#define CALYXA_OUTPUT(name) CALYXA_INTERFACE_MEMBER(kIDataOutputNs, name)

// The readable side of ByteArray: bytesAvailable, endian, objectEncoding and the read methods,
// each named as in kByteArrayMethods.
const MethodThunkEntry kIDataInputMethods[] = {
    CALYXA_INTERFACE_GETTER(kIDataInputNs, "bytesAvailable"),
    CALYXA_INTERFACE_GETTER(kIDataInputNs, "endian"),         CALYXA_INTERFACE_SETTER(kIDataInputNs, "endian"),
    CALYXA_INTERFACE_GETTER(kIDataInputNs, "objectEncoding"), CALYXA_INTERFACE_SETTER(kIDataInputNs, "objectEncoding"),
    CALYXA_INPUT("readBoolean"),      CALYXA_INPUT("readByte"),
    CALYXA_INPUT("readBytes"),        CALYXA_INPUT("readDouble"),
    CALYXA_INPUT("readFloat"),        CALYXA_INPUT("readInt"),
    CALYXA_INPUT("readMultiByte"),    CALYXA_INPUT("readObject"),
    CALYXA_INPUT("readShort"),        CALYXA_INPUT("readUnsignedByte"),
    CALYXA_INPUT("readUnsignedInt"),  CALYXA_INPUT("readUnsignedShort"),
    CALYXA_INPUT("readUTF"),          CALYXA_INPUT("readUTFBytes"),
};

// The writable side of ByteArray. It has no bytesAvailable, and otherwise mirrors the input table
// with the write methods.
const MethodThunkEntry kIDataOutputMethods[] = {
    CALYXA_INTERFACE_GETTER(kIDataOutputNs, "endian"),         CALYXA_INTERFACE_SETTER(kIDataOutputNs, "endian"),
    CALYXA_INTERFACE_GETTER(kIDataOutputNs, "objectEncoding"), CALYXA_INTERFACE_SETTER(kIDataOutputNs, "objectEncoding"),
    CALYXA_OUTPUT("writeBoolean"),   CALYXA_OUTPUT("writeByte"),
    CALYXA_OUTPUT("writeBytes"),     CALYXA_OUTPUT("writeDouble"),
    CALYXA_OUTPUT("writeFloat"),     CALYXA_OUTPUT("writeInt"),
    CALYXA_OUTPUT("writeMultiByte"), CALYXA_OUTPUT("writeObject"),
    CALYXA_OUTPUT("writeShort"),     CALYXA_OUTPUT("writeUnsignedInt"),
    CALYXA_OUTPUT("writeUTF"),       CALYXA_OUTPUT("writeUTFBytes"),
};

// ByteArray does not list this interface, so these names are answered only by classes that declare
// it.
const MethodThunkEntry kIExternalizableMethods[] = {
    CALYXA_INTERFACE_MEMBER(kIExternalizableNs, "readExternal"),
    CALYXA_INTERFACE_MEMBER(kIExternalizableNs, "writeExternal"),
};
#undef CALYXA_INPUT
#undef CALYXA_OUTPUT
#undef CALYXA_INTERFACE_GETTER
#undef CALYXA_INTERFACE_SETTER
#undef CALYXA_INTERFACE_MEMBER

// ByteArray declares IDataInput and IDataOutput. The trailing null ends the list.
const ClassTypeRecord* const kByteArrayInterfaces[] = {&kIDataInputType, &kIDataOutputType, nullptr};

// Interface records carry the present flag together with the interface flag.
constexpr uint32_t kInterface = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Interface;

}  // namespace

// The encoding falls back to 3 when there are no traits, no class yet, or a class that is not
// ByteArrayClass.
uint32_t ByteArrayDefaultEncoding(InstanceTraits* traits) {
  Class* c = traits ? traits->GetClass() : nullptr;
  auto* byteArrayClass = c ? dynamic_cast<ByteArrayClass*>(c) : nullptr;
  return byteArrayClass ? byteArrayClass->defaultObjectEncoding : 3;
}

// The member counts come from std::size of the tables, so adding a table entry updates the
// record's counts.
const ClassTypeRecord kByteArrayType = {ClassTypeRecord::Flag_Present,
                                        sizeof(ByteArrayInstance),
                                        uint16_t(std::size(kByteArrayClassMethods)),
                                        0,
                                        uint16_t(std::size(kByteArrayMethods)),
                                        0,
                                        "ByteArray",
                                        "flash.utils",
                                        &kObjectType,
                                        kByteArrayInterfaces};
const ClassInfoRecord kByteArrayClassInfo = {&kByteArrayType, &ByteArrayFactory, kByteArrayClassMethods, nullptr,
                                             kByteArrayMethods, nullptr};

// Endian is final, so no script class can extend it, and it declares only its two constant
// members.
const ClassTypeRecord kEndianType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final,
                                     64,
                                     0,
                                     uint16_t(std::size(kEndianMembers)),
                                     0,
                                     0,
                                     "Endian",
                                     "flash.utils",
                                     &kObjectType,
                                     kNoInterfaces};
const ClassInfoRecord kEndianClassInfo = {&kEndianType, &EndianFactory, nullptr, kEndianMembers, nullptr, nullptr};

// Each interface record is built by CanonicalFactory from its own ClassInfoRecord, with only its
// method table as members.
const ClassTypeRecord kIDataInputType = {kInterface, 64, 0, 0, uint16_t(std::size(kIDataInputMethods)), 0,
                                         "IDataInput", "flash.utils", &kObjectType, kNoInterfaces};
const ClassInfoRecord kIDataInputClassInfo = {&kIDataInputType, &CanonicalFactory<kIDataInputClassInfo>, nullptr, nullptr,
                                              kIDataInputMethods, nullptr};
const ClassTypeRecord kIDataOutputType = {kInterface, 64, 0, 0, uint16_t(std::size(kIDataOutputMethods)), 0,
                                          "IDataOutput", "flash.utils", &kObjectType, kNoInterfaces};
const ClassInfoRecord kIDataOutputClassInfo = {&kIDataOutputType, &CanonicalFactory<kIDataOutputClassInfo>, nullptr, nullptr,
                                               kIDataOutputMethods, nullptr};
const ClassTypeRecord kIExternalizableType = {kInterface, 64, 0, 0, uint16_t(std::size(kIExternalizableMethods)), 0,
                                              "IExternalizable", "flash.utils", &kObjectType, kNoInterfaces};
const ClassInfoRecord kIExternalizableClassInfo = {&kIExternalizableType, &CanonicalFactory<kIExternalizableClassInfo>,
                                                   nullptr, nullptr, kIExternalizableMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
