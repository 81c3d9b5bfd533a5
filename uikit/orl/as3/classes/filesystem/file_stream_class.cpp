// The script face of flash.filesystem.FileStream (its thunk table) and FileMode's constants.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/filesystem/file_class.h"
#include "uikit/orl/as3/classes/filesystem/file_stream.h"
#include "uikit/orl/as3/classes/net/file_reference.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

// Takes the stream out of the receiver. Anything that is not a FileStreamInstance, a null object
// included, raises TypeError 1034 and gives nullptr, so callers must test the result.
FileStreamInstance* StreamOfThis(VM& vm, const Value& thisValue) {
  auto* s = thisValue.IsObject() && thisValue.GetObject() ? dynamic_cast<FileStreamInstance*>(thisValue.GetObject()) : nullptr;
  if (!s) vm.ThrowTypeError(VM::Error(vm, 1034));
  return s;
}

// Defines the thunk that the method table points at for each NameBody. The Body runs only when the
// receiver is a stream, so every Body can take the stream by reference.
#define CALYXA_STREAM_THUNK(Name)                                                                                 \
  void Name(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) { \
    FileStreamInstance* s = StreamOfThis(vm, thisValue);                                                         \
    if (s) Name##Body(vm, *s, result, argc, argv);                                                               \
  }

// A missing argument gives 0. The result of the conversion is not checked.
uint32_t StreamUInt(unsigned argc, Value* argv, unsigned i) {
  uint32_t u = 0;
  if (i < argc) argv[i].ToUInt32(u);
  return u;
}

// Argument i as bytes. A missing argument, a null string, a null object or a failed conversion
// gives an empty std::string, so a missing mode or endian name reads the same as "".
std::string StreamText(VM& vm, unsigned argc, Value* argv, unsigned i) {
  ASString text = vm.GetBuiltin(0);
  if (i >= argc || argv[i].IsNullString() || argv[i].IsNullObject() || !argv[i].ToString(text)) return std::string();
  return std::string(text.ToCStr(), text.GetSize());
}

// Serves both open and openAsync. A null or non-File first argument reaches Open as a null file
// (the tests expect TypeError 1507). An absent or null-string mode becomes nullptr rather than "".
// Errors are raised inside Open, so its result is not needed here.
void OpenWith(VM& vm, FileStreamInstance& s, unsigned argc, Value* argv, bool async) {
  FileInstance* file = argc ? AsFile(argv[0]) : nullptr;
  const std::string mode = StreamText(vm, argc, argv, 1);
  s.Open(file, argc > 1 && !argv[1].IsNullString() ? mode.c_str() : nullptr, async);
}

void OpenBody(VM& vm, FileStreamInstance& s, Value&, unsigned argc, Value* argv) { OpenWith(vm, s, argc, argv, false); }
CALYXA_STREAM_THUNK(Open)
void OpenAsyncBody(VM& vm, FileStreamInstance& s, Value&, unsigned argc, Value* argv) { OpenWith(vm, s, argc, argv, true); }
CALYXA_STREAM_THUNK(OpenAsync)
void CloseBody(VM&, FileStreamInstance& s, Value&, unsigned, Value*) { s.Close(); }
CALYXA_STREAM_THUNK(Close)

void PositionGetBody(VM&, FileStreamInstance& s, Value& result, unsigned, Value*) { result.SetNumber(double(s.Position)); }
CALYXA_STREAM_THUNK(PositionGet)
void PositionSetBody(VM&, FileStreamInstance& s, Value&, unsigned argc, Value* argv) {
  double d = 0;
  if (argc) argv[0].ToNumber(d);
  const uint32_t position = uint32_t(DoubleToInt32(d));
  if (position >= uint32_t(s.Length)) {
    s.ThrowEOF();
    return;
  }
  s.Position = position;
}
CALYXA_STREAM_THUNK(PositionSet)
void BytesAvailableBody(VM&, FileStreamInstance& s, Value& result, unsigned, Value*) { result.SetUInt32(uint32_t(s.Length) - s.Position); }
CALYXA_STREAM_THUNK(BytesAvailable)
void EndianGetBody(VM& vm, FileStreamInstance& s, Value& result, unsigned, Value*) {
  // Endian 0 reads as bigEndian and any other value as littleEndian.
  result.AssignString(vm.MakeConstString(s.Endian ? "littleEndian" : "bigEndian"));
}
CALYXA_STREAM_THUNK(EndianGet)
void EndianSetBody(VM& vm, FileStreamInstance& s, Value&, unsigned argc, Value* argv) {
  const std::string text = StreamText(vm, argc, argv, 0);
  if (text == "bigEndian") {
    s.Endian = 0;
  } else if (text == "littleEndian") {
    s.Endian = 1;
  } else {
    vm.ThrowArgumentError(VM::Error(vm, 1508));
  }
}
CALYXA_STREAM_THUNK(EndianSet)
void ObjectEncodingGetBody(VM&, FileStreamInstance& s, Value& result, unsigned, Value*) { result.SetUInt32(s.ObjectEncoding); }
CALYXA_STREAM_THUNK(ObjectEncodingGet)
void ObjectEncodingSetBody(VM& vm, FileStreamInstance& s, Value&, unsigned argc, Value* argv) {
  // Only 0 and 3 are accepted, and a missing argument counts as 0. Any other value raises
  // RangeError 1058 and keeps the old value.
  const uint32_t e = StreamUInt(argc, argv, 0);
  if (e != 0 && e != 3) {
    vm.ThrowRangeError(VM::Error(vm, 1058));
    return;
  }
  s.ObjectEncoding = e;
}
CALYXA_STREAM_THUNK(ObjectEncodingSet)
// The stdio file layer cannot change a file's size: nothing changes.
void TruncateBody(VM&, FileStreamInstance&, Value&, unsigned, Value*) {}
CALYXA_STREAM_THUNK(Truncate)

// ---- reads ----

template <size_t N>
bool StreamRead(FileStreamInstance& s, uint8_t (&x)[N]) {
  // The array's size fixes the byte count. ReadOrdered hands the bytes back most significant first
  // whatever Endian is, which is why every decoder below assembles them high byte first. On
  // failure the error is already raised and the result stays untouched.
  return s.ReadOrdered(x, N);
}

void ReadBooleanBody(VM&, FileStreamInstance& s, Value& result, unsigned, Value*) {
  uint8_t x[1];
  // Any nonzero byte is true, so 0x02 reads as true.
  if (StreamRead(s, x)) result.SetBool(x[0] != 0);
}
CALYXA_STREAM_THUNK(ReadBoolean)
void ReadByteBody(VM&, FileStreamInstance& s, Value& result, unsigned, Value*) {
  uint8_t x[1];
  // The int8_t cast sign-extends: 0xFF gives -1, and 0x7F gives 127.
  if (StreamRead(s, x)) result.SetSInt32(int8_t(x[0]));
}
CALYXA_STREAM_THUNK(ReadByte)
void ReadUnsignedByteBody(VM&, FileStreamInstance& s, Value& result, unsigned, Value*) {
  uint8_t x[1];
  if (StreamRead(s, x)) result.SetUInt32(x[0]);
}
CALYXA_STREAM_THUNK(ReadUnsignedByte)
void ReadShortBody(VM&, FileStreamInstance& s, Value& result, unsigned, Value*) {
  uint8_t x[2];
  // Bytes FF FE make 0xFFFE, and the int16_t cast turns that into -2.
  if (StreamRead(s, x)) result.SetSInt32(int16_t((x[0] << 8) | x[1]));
}
CALYXA_STREAM_THUNK(ReadShort)
void ReadUnsignedShortBody(VM&, FileStreamInstance& s, Value& result, unsigned, Value*) {
  uint8_t x[2];
  if (StreamRead(s, x)) result.SetUInt32(uint32_t((x[0] << 8) | x[1]));
}
CALYXA_STREAM_THUNK(ReadUnsignedShort)
uint32_t Big32(const uint8_t* x) { return (uint32_t(x[0]) << 24) | (uint32_t(x[1]) << 16) | (uint32_t(x[2]) << 8) | x[3]; }
void ReadIntBody(VM&, FileStreamInstance& s, Value& result, unsigned, Value*) {
  uint8_t x[4];
  if (StreamRead(s, x)) result.SetSInt32(int32_t(Big32(x)));
}
CALYXA_STREAM_THUNK(ReadInt)
void ReadUnsignedIntBody(VM&, FileStreamInstance& s, Value& result, unsigned, Value*) {
  uint8_t x[4];
  if (StreamRead(s, x)) result.SetUInt32(Big32(x));
}
CALYXA_STREAM_THUNK(ReadUnsignedInt)
void ReadFloatBody(VM&, FileStreamInstance& s, Value& result, unsigned, Value*) {
  uint8_t x[4];
  // The bit pattern is copied into a float with memcpy and then widened. For example 3F 80 00 00
  // gives 1.0.
  if (!StreamRead(s, x)) return;
  const uint32_t v = Big32(x);
  float f;
  std::memcpy(&f, &v, 4);
  result.SetNumber(double(f));
}
CALYXA_STREAM_THUNK(ReadFloat)
void ReadDoubleBody(VM&, FileStreamInstance& s, Value& result, unsigned, Value*) {
  uint8_t x[8];
  if (!StreamRead(s, x)) return;
  uint64_t v = 0;
  // Folds the eight bytes in high to low, so the last byte ends up in the lowest eight bits before
  // the bits are copied into a double.
  for (uint8_t b : x) v = (v << 8) | b;
  double d;
  std::memcpy(&d, &v, 8);
  result.SetNumber(d);
}
CALYXA_STREAM_THUNK(ReadDouble)

void ReadUTFBytesBody(VM& vm, FileStreamInstance& s, Value& result, unsigned argc, Value* argv) {
  std::string text;
  // The count comes from argument 0, and a missing one gives 0. The result is set only when the
  // read succeeds.
  if (s.ReadUTFBytes(StreamUInt(argc, argv, 0), text)) result.AssignString(vm.MakeString(text.data(), text.size()));
}
CALYXA_STREAM_THUNK(ReadUTFBytes)
void ReadUTFBody(VM& vm, FileStreamInstance& s, Value& result, unsigned, Value*) {
  uint8_t x[2];
  // The two-byte length prefix goes through ReadOrdered, so it follows Endian. Under littleEndian
  // the file bytes 02 00 arrive as x = {00, 02}, giving a length of 2.
  if (!StreamRead(s, x)) return;
  std::string text;
  if (s.ReadUTFBytes(uint32_t((x[0] << 8) | x[1]), text)) result.AssignString(vm.MakeString(text.data(), text.size()));
}
CALYXA_STREAM_THUNK(ReadUTF)

void ReadMultiByteBody(VM& vm, FileStreamInstance& s, Value& result, unsigned argc, Value* argv) {
  const uint32_t n = StreamUInt(argc, argv, 0);
  if (!s.IsOpen()) {
    s.DispatchIOError("File is closed.");
    return;
  }
  if (s.Position >= uint32_t(s.Length)) {
    s.ThrowEOF();
    return;
  }
  if (n == 0) {
    result.AssignString(vm.GetBuiltin(0));
    return;
  }
  if (n > uint32_t(s.Length) - s.Position) {
    s.ThrowEOF();
    return;
  }
  const std::string name = StreamText(vm, argc, argv, 1);
  const CharSet set = CharSetOfName(name.c_str());
  if (set == CharSet::Utf8) {
    // Passes the same arguments on, so ReadUTFBytesBody reads the count from argument 0 again.
    ReadUTFBytesBody(vm, s, result, argc, argv);
    return;
  }
  if (set == CharSet::Unknown) {
    vm.ThrowTypeError(VM::Error(vm, 1508));
    return;
  }
  std::string bytes(n, '\0');
  if (!s.ReadRaw(reinterpret_cast<uint8_t*>(bytes.data()), n)) return;
  // For Ascii the bytes are taken as they are. Every other known set goes to TextFromUtf16.
  if (set == CharSet::Ascii) {
    result.AssignString(vm.MakeString(bytes.data(), bytes.size()));
  } else {
    result.AssignString(TextFromUtf16(vm, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true));
  }
}
CALYXA_STREAM_THUNK(ReadMultiByte)

void ReadBytesBody(VM& vm, FileStreamInstance& s, Value&, unsigned argc, Value* argv) {
  if (!s.IsOpen()) {
    s.DispatchIOError("File is closed.");
    return;
  }
  const uint32_t offset = StreamUInt(argc, argv, 1);
  uint32_t n = StreamUInt(argc, argv, 2);
  const uint32_t left = s.Position < uint32_t(s.Length) ? uint32_t(s.Length) - s.Position : 0;
  if (left == 0 || n > left) {
    s.ThrowEOF();
    return;
  }
  if (n == 0) n = left;
  // The target is checked only after the end-of-file test, so with nothing left a null target
  // raises EOFError rather than TypeError 1507.
  ByteArrayInstance* target = argc ? AsByteArray(argv[0]) : nullptr;
  if (!target) {
    vm.ThrowTypeError(VM::Error(vm, 1507));
    return;
  }
  // Writing starts at the given offset in the target. The bytes move in 1024-byte pieces, so 2500
  // bytes go as 1024, 1024 and 452. If a read or a target write fails, the loop stops and the
  // pieces already copied stay in the target.
  target->SetPosition(offset);
  uint8_t piece[1024];
  while (n > 0) {
    const uint32_t count = n < sizeof piece ? n : uint32_t(sizeof piece);
    if (!s.ReadRaw(piece, count) || !target->Write(piece, count)) return;
    n -= count;
  }
}
CALYXA_STREAM_THUNK(ReadBytes)

// ---- writes ----

void WriteBig(FileStreamInstance& s, uint64_t v, size_t n) {
  uint8_t x[8];
  for (size_t i = 0; i < n; ++i) x[n - 1 - i] = uint8_t(v >> (8 * i));
  s.WriteOrdered(x, n);
}

int32_t StreamInt(unsigned argc, Value* argv, unsigned i) {
  int32_t v = 0;
  if (i < argc) argv[i].ToInt32(v);
  return v;
}

double StreamNumber(unsigned argc, Value* argv, unsigned i) {
  double d = 0;
  if (i < argc) argv[i].ToNumber(d);
  return d;
}

void WriteBooleanBody(VM&, FileStreamInstance& s, Value&, unsigned argc, Value* argv) {
  // Writes one byte, 1 or 0; a missing argument writes 0. A single byte has no order, so it goes
  // straight to WriteRaw.
  const uint8_t b = argc && argv[0].ToBoolean() ? 1 : 0;
  s.WriteRaw(&b, 1);
}
CALYXA_STREAM_THUNK(WriteBoolean)
void WriteByteBody(VM&, FileStreamInstance& s, Value&, unsigned argc, Value* argv) { WriteBig(s, uint32_t(StreamInt(argc, argv, 0)), 1); }
CALYXA_STREAM_THUNK(WriteByte)
void WriteShortBody(VM&, FileStreamInstance& s, Value&, unsigned argc, Value* argv) { WriteBig(s, uint32_t(StreamInt(argc, argv, 0)), 2); }
CALYXA_STREAM_THUNK(WriteShort)
void WriteIntBody(VM&, FileStreamInstance& s, Value&, unsigned argc, Value* argv) { WriteBig(s, uint32_t(StreamInt(argc, argv, 0)), 4); }
CALYXA_STREAM_THUNK(WriteInt)
void WriteUnsignedIntBody(VM&, FileStreamInstance& s, Value&, unsigned argc, Value* argv) { WriteBig(s, StreamUInt(argc, argv, 0), 4); }
CALYXA_STREAM_THUNK(WriteUnsignedInt)
void WriteFloatBody(VM&, FileStreamInstance& s, Value&, unsigned argc, Value* argv) {
  // The double is narrowed to float first, and its bit pattern is written. For example 1.0 becomes
  // 3F 80 00 00 before the byte order is applied.
  const float f = float(StreamNumber(argc, argv, 0));
  uint32_t v;
  std::memcpy(&v, &f, 4);
  WriteBig(s, v, 4);
}
CALYXA_STREAM_THUNK(WriteFloat)
void WriteDoubleBody(VM&, FileStreamInstance& s, Value&, unsigned argc, Value* argv) {
  const double d = StreamNumber(argc, argv, 0);
  uint64_t v;
  std::memcpy(&v, &d, 8);
  WriteBig(s, v, 8);
}
CALYXA_STREAM_THUNK(WriteDouble)
void WriteUTFBytesBody(VM& vm, FileStreamInstance& s, Value&, unsigned argc, Value* argv) {
  // Writes the bytes of the text with no length prefix. A missing or null argument gives an empty
  // text.
  const std::string text = StreamText(vm, argc, argv, 0);
  s.WriteRaw(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
CALYXA_STREAM_THUNK(WriteUTFBytes)
void WriteUTFBody(VM& vm, FileStreamInstance& s, Value&, unsigned argc, Value* argv) {
  const std::string text = StreamText(vm, argc, argv, 0);
  // The prefix holds the length modulo 65536 and only that many bytes follow.
  const uint32_t length = uint32_t(text.size() % 65536);
  WriteBig(s, length, 2);
  // Skipped when writing the prefix raised an error, so a refused write does not also try the
  // body.
  if (!vm.IsExceptionPending()) s.WriteRaw(reinterpret_cast<const uint8_t*>(text.data()), length);
}
CALYXA_STREAM_THUNK(WriteUTF)
void WriteBytesBody(VM& vm, FileStreamInstance& s, Value&, unsigned argc, Value* argv) {
  // A missing or non-ByteArray source raises TypeError 1507.
  ByteArrayInstance* source = argc ? AsByteArray(argv[0]) : nullptr;
  if (!source) {
    vm.ThrowTypeError(VM::Error(vm, 1507));
    return;
  }
  uint32_t offset = StreamUInt(argc, argv, 1);
  // The offset is clamped to the source length. A count of 0, or one beyond what is available,
  // takes everything after the offset: a 10-byte source at offset 4 with a count of 0 writes 6
  // bytes. When the range is empty, nothing is written.
  if (offset > source->GetLength()) offset = source->GetLength();
  const uint32_t available = source->GetLength() - offset;
  uint32_t n = StreamUInt(argc, argv, 2);
  if (n == 0 || n > available) n = available;
  if (n) s.WriteRaw(source->GetData() + offset, n);
}
CALYXA_STREAM_THUNK(WriteBytes)
void WriteMultiByteBody(VM& vm, FileStreamInstance& s, Value&, unsigned argc, Value* argv) {
  const std::string name = StreamText(vm, argc, argv, 1);
  const CharSet set = CharSetOfName(name.c_str());
  ASString text = vm.GetBuiltin(0);
  // The text is used only when argument 0 is a non-null string. Anything else leaves the builtin
  // string in place.
  if (argc && argv[0].IsString() && !argv[0].IsNullString()) text = argv[0].AsString();
  if (set == CharSet::Utf8) {
    s.WriteRaw(reinterpret_cast<const uint8_t*>(text.ToCStr()), text.GetSize());
  } else if (set == CharSet::Utf16) {
    ArrayBuf<uint8_t> units;
    if (!AppendUtf16(units, text)) {
      vm.RaiseMemoryError();
      return;
    }
    s.WriteRaw(units.GetData(), units.GetSize());
  } else {
    vm.ThrowTypeError(VM::Error(vm, 1508));
  }
}
CALYXA_STREAM_THUNK(WriteMultiByte)

template <const char* Member>
void StreamStub(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  // readObject, writeObject and the readAhead accessors only log the class and member name; the
  // result is left untouched.
  LogInstanceStub(vm, "FileStream", Member);
}
// Named constexpr arrays with static storage, so they can be passed as template arguments. Each
// name gives StreamStub a separate instantiation.
constexpr char kReadObject[] = "readObject";
constexpr char kWriteObject[] = "writeObject";
constexpr char kReadAheadGet[] = "readAheadGet";
constexpr char kReadAheadSet[] = "readAheadSet";

// Each list begins with the result type (nullptr when there is none) and is followed by the
// argument types. For example kStreamMultiRead gives readMultiByte a String result from a uint and
// a String.
const ClassTypeRecord* const kStreamNone[1] = {nullptr};
const ClassTypeRecord* const kStreamNumber[2] = {&kNumberType, &kNumberType};
const ClassTypeRecord* const kStreamUInt[2] = {&kUIntType, &kUIntType};
const ClassTypeRecord* const kStreamString[2] = {&kStringType, &kStringType};
const ClassTypeRecord* const kStreamBoolean[2] = {&kBooleanType, &kBooleanType};
const ClassTypeRecord* const kStreamInt[2] = {&kIntType, &kIntType};
const ClassTypeRecord* const kStreamOpen[3] = {nullptr, &kFileType, &kStringType};
const ClassTypeRecord* const kStreamBytes[4] = {nullptr, &kByteArrayType, &kUIntType, &kUIntType};
const ClassTypeRecord* const kStreamStringFromUInt[2] = {&kStringType, &kUIntType};
const ClassTypeRecord* const kStreamMultiRead[3] = {&kStringType, &kUIntType, &kStringType};
const ClassTypeRecord* const kStreamMultiWrite[3] = {nullptr, &kStringType, &kStringType};
// In the calls below, the second and third values line up with the least and most argument counts:
// a getter takes none, a setter exactly one, and readBytes one to three.
constexpr uint32_t kStreamGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kStreamSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
constexpr uint32_t kStreamNoArgs = PackMethod(0, 0, 0);
constexpr uint32_t kStreamOneArg = PackMethod(0, 1, 1);
constexpr uint32_t kStreamAnyArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);

// A getter and a setter share one property name and differ only by their code. kFileStreamType
// takes its method count from the size of this table.
const MethodThunkEntry kFileStreamMethods[] = {
    {&Open, kStreamOpen, "open", nullptr, PackMethod(0, 2, 2), nullptr},
    {&OpenAsync, kStreamOpen, "openAsync", nullptr, PackMethod(0, 2, 2), nullptr},
    {&Close, kStreamNone, "close", nullptr, kStreamNoArgs, nullptr},
    {&PositionGet, kStreamNumber, "position", nullptr, kStreamGetter, nullptr},
    {&PositionSet, kStreamNumber, "position", nullptr, kStreamSetter, nullptr},
    {&BytesAvailable, kStreamUInt, "bytesAvailable", nullptr, kStreamGetter, nullptr},
    {&EndianGet, kStreamString, "endian", nullptr, kStreamGetter, nullptr},
    {&EndianSet, kStreamString, "endian", nullptr, kStreamSetter, nullptr},
    {&ObjectEncodingGet, kStreamUInt, "objectEncoding", nullptr, kStreamGetter, nullptr},
    {&ObjectEncodingSet, kStreamUInt, "objectEncoding", nullptr, kStreamSetter, nullptr},
    {&Truncate, kStreamNone, "truncate", nullptr, kStreamNoArgs, nullptr},
    {&ReadBoolean, kStreamBoolean, "readBoolean", nullptr, kStreamNoArgs, nullptr},
    {&ReadByte, kStreamInt, "readByte", nullptr, kStreamNoArgs, nullptr},
    {&ReadUnsignedByte, kStreamUInt, "readUnsignedByte", nullptr, kStreamNoArgs, nullptr},
    {&ReadShort, kStreamInt, "readShort", nullptr, kStreamNoArgs, nullptr},
    {&ReadUnsignedShort, kStreamUInt, "readUnsignedShort", nullptr, kStreamNoArgs, nullptr},
    {&ReadInt, kStreamInt, "readInt", nullptr, kStreamNoArgs, nullptr},
    {&ReadUnsignedInt, kStreamUInt, "readUnsignedInt", nullptr, kStreamNoArgs, nullptr},
    {&ReadFloat, kStreamNumber, "readFloat", nullptr, kStreamNoArgs, nullptr},
    {&ReadDouble, kStreamNumber, "readDouble", nullptr, kStreamNoArgs, nullptr},
    {&ReadBytes, kStreamBytes, "readBytes", nullptr, PackMethod(0, 1, 3), nullptr},
    {&ReadUTF, kStreamString, "readUTF", nullptr, kStreamNoArgs, nullptr},
    {&ReadUTFBytes, kStreamStringFromUInt, "readUTFBytes", nullptr, kStreamOneArg, nullptr},
    {&ReadMultiByte, kStreamMultiRead, "readMultiByte", nullptr, PackMethod(0, 2, 2), nullptr},
    {&WriteBoolean, kStreamBoolean, "writeBoolean", nullptr, kStreamOneArg, nullptr},
    {&WriteByte, kStreamInt, "writeByte", nullptr, kStreamOneArg, nullptr},
    {&WriteShort, kStreamInt, "writeShort", nullptr, kStreamOneArg, nullptr},
    {&WriteInt, kStreamInt, "writeInt", nullptr, kStreamOneArg, nullptr},
    {&WriteUnsignedInt, kStreamUInt, "writeUnsignedInt", nullptr, kStreamOneArg, nullptr},
    {&WriteFloat, kStreamNumber, "writeFloat", nullptr, kStreamOneArg, nullptr},
    {&WriteDouble, kStreamNumber, "writeDouble", nullptr, kStreamOneArg, nullptr},
    {&WriteBytes, kStreamBytes, "writeBytes", nullptr, PackMethod(0, 1, 3), nullptr},
    {&WriteUTF, kStreamString, "writeUTF", nullptr, kStreamOneArg, nullptr},
    {&WriteUTFBytes, kStreamString, "writeUTFBytes", nullptr, kStreamOneArg, nullptr},
    {&WriteMultiByte, kStreamMultiWrite, "writeMultiByte", nullptr, PackMethod(0, 2, 2), nullptr},
    {&StreamStub<kReadObject>, kUntypedArgs, "readObject", nullptr, kStreamAnyArgs, nullptr},
    {&StreamStub<kWriteObject>, kUntypedArgs, "writeObject", nullptr, kStreamAnyArgs, nullptr},
    {&StreamStub<kReadAheadGet>, kStreamNumber, "readAhead", nullptr, kStreamGetter, nullptr},
    {&StreamStub<kReadAheadSet>, kStreamNumber, "readAhead", nullptr, kStreamSetter, nullptr},
};

GcPtr<ClassTraits>& FileStreamFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // NativeInstanceTraits makes constructing a FileStream allocate a FileStreamInstance.
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<FileStreamInstance>>(out, vm, kFileStreamClassInfo, 0);
}

// The constant values are the mode strings that Open accepts.
constexpr StringConstant kFileModeConstants[] = {{"APPEND", "append"}, {"READ", "read"}, {"UPDATE", "update"}, {"WRITE", "write"}};
using FileModeClass = ConstantsClass<kFileModeConstants, std::size(kFileModeConstants)>;
constexpr FileModeClass::Members kFileModeMembers;

GcPtr<ClassTraits>& FileModeFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, FileModeClass>(out, vm, kFileModeClassInfo, 0);
}

}  // namespace

// Both read and write bytes as a ByteArray does: scripts test them as data streams.
const ClassTypeRecord* const kFileStreamInterfaces[] = {&kIDataInputType, &kIDataOutputType, nullptr};

// Records the instance size, EventDispatcher as the base and the nullptr-terminated list of
// interfaces.
const ClassTypeRecord kFileStreamType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(FileStreamInstance)), 0, 0,
                                         uint16_t(std::size(kFileStreamMethods)), 0, "FileStream", "flash.filesystem",
                                         &kEventDispatcherType, kFileStreamInterfaces};
const ClassInfoRecord kFileStreamClassInfo = {&kFileStreamType, &FileStreamFactory, nullptr, nullptr, kFileStreamMethods, nullptr};

const ClassTypeRecord kFileModeType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final, 64, 0,
                                       uint16_t(std::size(kFileModeConstants)), 0, 0, "FileMode", "flash.filesystem",
                                       &kObjectType, kNoInterfaces};
// FileMode provides its constants in the members slot, where FileStream provides a method table in
// another slot.
const ClassInfoRecord kFileModeClassInfo = {&kFileModeType, &FileModeFactory, nullptr, kFileModeMembers.entries, nullptr, nullptr};

}  // namespace Calyxa::Orl::AS3
