/*
 * Round-trip tests for ZnxFieldStream. A writer fills a file with fields of every value type and
 * shape, closes it, and a reader with the same status reopens the file and checks each field in
 * the order it was written. The first test does this for four forms: binary at two versions,
 * ASCII, and encrypted binary, with compression and version-7 mode on. The second test writes long
 * lists of numbers at an older version, in both binary and ASCII, and reads them back one at a
 * time, in runs, and mixed. Within a block, reads follow write order, each OpenField is paired
 * with CloseField and each EnterBlock with LeaveBlock.
 */
#include "sdk/io/native/znx_field_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"

namespace {

// One file layout under test: binary or ASCII, encrypted or not, the version written into the
// header, and the flag passed as the second constructor argument to both writer and reader.
struct Form {
  const char* label;
  bool binary;
  bool encrypted;
  int32_t version;
  bool wide;
};

// Only binary7400 passes false for wide. The one ASCII form is not encrypted, so encryption is
// tested only together with binary.
const Form kForms[] = {
    {"binary7400", true, false, 7400, false},
    {"binary7500", true, false, 7500, true},
    {"ascii7500", false, false, 7500, true},
    {"encrypted7500", true, true, 7500, true},
};

// Values step by a quarter from -3.0, e.g. Ramp(3) is -3.0, -2.75, -2.5. Quarters are exact in
// binary floating point, so arrays read back can be compared with EXPECT_EQ without a tolerance.
std::vector<double> Ramp(int n) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = i * 0.25 - 3.0;
  return v;
}

// Every value type once, plus the shapes of fields that matter: repeats, blocks, empty blocks.
void WriteEverything(ZnxFieldStream& w) {
  // Each scalar write pairs with a Read...Field of the same name in CheckEverything. The values
  // sit near their type's limits, e.g. 65000 for unsigned short and 4000000000 above INT32_MAX, so
  // a wrong width or signedness on read would show.
  w.WriteCharField("Char", 'q');
  w.WriteCharField("Quote", '"');
  w.WriteBoolField("Bool", true);
  w.WriteByteField("Byte", -7);
  w.WriteUnsignedByteField("UByte", 250);
  w.WriteShortField("Short", -30000);
  w.WriteUnsignedShortField("UShort", 65000);
  w.WriteIntField("Int", -123456789);
  w.WriteUIntField("UInt", 4000000000u);
  w.WriteInt64Field("Int64", -1234567890123456789LL);
  w.WriteUInt64Field("UInt64", 18000000000000000000ULL);
  w.WriteFloatField("Float", 1.5f);
  w.WriteDoubleField("Double", 0.1);
  w.WriteStringField("Name", "Model::Cube");
  w.WriteStringField("Nested", "A::B::C");
  // Quotes, a newline, a carriage return and a literal entity text exercise the ASCII form's
  // escaping. CheckEverything expects the entity back unchanged only in binary.
  w.WriteStringField("Escapes", "say \"hi\"\nnow\r&quot;");
  w.WriteStringField("Empty", "");
  // Includes zero and the two highest byte values; the reader checks length 5 and raw[3] == 0xFE.
  const uint8_t raw[5] = {0, 1, 2, 0xFE, 0xFF};
  w.WriteRawField("Raw", raw, 5);
  w.WriteTimeField("Time", ZnxTime(ZnxTime::kOneSecond * 3));
  // A field holding three values of different types, which the reader must take in this order with
  // ReadInt, ReadString, ReadDouble.
  w.BeginField("Multi");
  w.WriteInt(1);
  w.WriteString("two");
  w.WriteDouble(3.5);
  w.EndField();
  // Three occurrences whose names differ only in case; the reader counts them under one name.
  w.WriteIntField("Repeat", 1);
  w.WriteIntField("repeat", 2);
  w.WriteIntField("Repeat", 3);
  // A field may hold values and then a block. Parent has the text "p" before its block, while
  // Deeper has a block and no values, giving two levels of nesting.
  w.BeginField("Parent");
  w.WriteString("p");
  w.BeginBlock();
  w.WriteIntField("Child", 42);
  w.BeginField("Deeper");
  w.BeginBlock();
  w.WriteStringField("Leaf", "leaf");
  w.EndBlock();
  w.EndField();
  w.EndBlock();
  w.EndField();
  // A block with no fields, which the reader must still report through HasBlock and be able to
  // enter.
  w.BeginField("EmptyBlock");
  w.BeginBlock();
  w.EndBlock();
  w.EndField();

  const bool bools[3] = {true, false, true};
  const int8_t chars[3] = {-1, 0, 1};
  const uint8_t uchars[3] = {0, 128, 255};
  const int16_t shorts[3] = {-300, 0, 300};
  const uint16_t ushorts[2] = {1, 65535};
  const int32_t ints[4] = {-1, 0, 1, 2147483647};
  const uint32_t uints[2] = {0, 4294967295u};
  const float floats[3] = {0.5f, -2.25f, 1e-3f};
  const int64_t longs[2] = {-9000000000LL, 9000000000LL};
  const uint64_t ulongs[1] = {18446744073709551615ULL};
  std::vector<double> doubles = Ramp(300);  // big enough to be compressed
  // Comma expressions keep each begin, write and end on one line. Each array sits alone in its own
  // field, so the reader opens the field and reads one array value.
  w.BeginField("Bools"), w.WriteBoolArray(3, bools), w.EndField();
  w.BeginField("Chars"), w.WriteCharArray(3, chars), w.EndField();
  w.BeginField("UChars"), w.WriteUnsignedCharArray(3, uchars), w.EndField();
  w.BeginField("Shorts"), w.WriteShortArray(3, shorts), w.EndField();
  w.BeginField("UShorts"), w.WriteUnsignedShortArray(2, ushorts), w.EndField();
  w.BeginField("Ints"), w.WriteIntArray(2, ints, 2), w.EndField();
  w.BeginField("UInts"), w.WriteUnsignedIntArray(2, uints), w.EndField();
  w.BeginField("Floats"), w.WriteFloatArray(3, floats), w.EndField();
  w.BeginField("Doubles"), w.WriteDoubleArray(300, doubles.data()), w.EndField();
  w.BeginField("Longs"), w.WriteInt64Array(2, longs), w.EndField();
  w.BeginField("ULongs"), w.WriteUnsignedInt64Array(1, ulongs), w.EndField();
  // An array followed by a scalar in one field. This lets the reader check that an array read
  // moves the cursor by one value and that a mistyped array read does not move it.
  w.BeginField("ArrayThenInt");
  w.WriteDoubleArray(3, doubles.data());
  w.WriteInt(77);
  w.EndField();
}

// Copies n elements starting at p so arrays can be compared with EXPECT_EQ. With n == 0 the vector
// is empty whatever p points to.
template <typename T>
std::vector<T> AsVector(const T* p, int32_t n) {
  return std::vector<T>(p, p + n);
}

// Reads one array value and copies it out.
template <typename T>
std::vector<T> Take(const T* (ZnxFieldStream::*read)(int32_t*, char), ZnxFieldStream& r) {
  int32_t n = 0;
  // Passing 0 as the type char leaves the array's expected tag to the read method's own default.
  const T* p = (r.*read)(&n, 0);
  return AsVector(p, n);
}

// Reads back everything WriteEverything wrote, in the same order. Repeated names are read by
// occurrence, and values within a field are read by cursor.
void CheckEverything(ZnxFieldStream& r) {
  EXPECT_EQ(r.ReadCharField("Char"), 'q');
  EXPECT_EQ(r.ReadCharField("Quote"), '"');
  EXPECT_TRUE(r.ReadBoolField("Bool"));
  EXPECT_EQ(r.ReadByteField("Byte"), -7);
  EXPECT_EQ(r.ReadUnsignedByteField("UByte"), 250);
  EXPECT_EQ(r.ReadShortField("Short"), -30000);
  EXPECT_EQ(r.ReadUnsignedShortField("UShort"), 65000);
  EXPECT_EQ(r.ReadIntField("Int"), -123456789);
  EXPECT_EQ(r.ReadUIntField("UInt"), 4000000000u);
  EXPECT_EQ(r.ReadInt64Field("Int64"), -1234567890123456789LL);
  EXPECT_EQ(r.ReadUInt64Field("UInt64"), 18000000000000000000ULL);
  EXPECT_EQ(r.ReadFloatField("Float"), 1.5f);
  EXPECT_EQ(r.ReadDoubleField("Double"), 0.1);
  EXPECT_STREQ(r.ReadStringField("Name"), "Model::Cube");
  EXPECT_STREQ(r.ReadStringField("Nested"), "A::B::C");
  // The escapes exist only in the ASCII form, where a literal "&quot;" turns into a quote.
  EXPECT_STREQ(r.ReadStringField("Escapes"), r.IsBinary() ? "say \"hi\"\nnow\r&quot;" : "say \"hi\"\nnow\r\"");
  // The field exists, so its empty text comes back rather than the default.
  EXPECT_STREQ(r.ReadStringField("Empty", "default"), "");
  int32_t length = 0;
  const uint8_t* raw = static_cast<const uint8_t*>(r.ReadRawField("Raw", &length));
  // ASSERT rather than EXPECT: if the length is wrong, raw may be null and raw[3] must not be
  // read.
  ASSERT_EQ(length, 5);
  EXPECT_EQ(raw[3], 0xFE);
  EXPECT_EQ(r.ReadTimeField("Time").Get(), ZnxTime::kOneSecond * 3);
  ASSERT_TRUE(r.OpenField("Multi"));
  // The count covers all three values whatever their types; after all three are read, none remain.
  EXPECT_EQ(r.GetValueCount(), 3);
  EXPECT_EQ(r.ReadInt(), 1);
  EXPECT_STREQ(r.ReadString(), "two");
  EXPECT_EQ(r.ReadDouble(), 3.5);
  EXPECT_EQ(r.GetRemainingValueCount(), 0);
  r.CloseField();
  // Names that differ only in case are one field, read in file order, then the default.
  EXPECT_EQ(r.GetFieldCount("REPEAT"), 3);
  EXPECT_EQ(r.ReadIntField("Repeat", -1), 1);
  EXPECT_EQ(r.ReadIntField("Repeat", -1), 2);
  EXPECT_EQ(r.ReadIntField("Repeat", -1), 3);
  EXPECT_EQ(r.ReadIntField("Repeat", -1), -1);
  ASSERT_TRUE(r.OpenField("Parent"));
  EXPECT_STREQ(r.ReadString(), "p");
  // The value "p" is read first, then the block is entered and its fields are read by name. Each
  // LeaveBlock and CloseField unwinds one level, in reverse order of entry.
  ASSERT_TRUE(r.HasBlock());
  ASSERT_TRUE(r.EnterBlock());
  EXPECT_EQ(r.ReadIntField("Child"), 42);
  ASSERT_TRUE(r.OpenField("Deeper"));
  ASSERT_TRUE(r.EnterBlock());
  EXPECT_STREQ(r.ReadStringField("Leaf"), "leaf");
  EXPECT_TRUE(r.LeaveBlock());
  r.CloseField();
  EXPECT_TRUE(r.LeaveBlock());
  r.CloseField();
  ASSERT_TRUE(r.OpenField("EmptyBlock"));
  EXPECT_TRUE(r.HasBlock());
  ASSERT_TRUE(r.EnterBlock());
  // Entering an empty block succeeds, and the block lists no field names.
  EXPECT_EQ(r.GetFieldNameCount(), 0);
  r.LeaveBlock();
  r.CloseField();

  int32_t n = 0;
  ASSERT_TRUE(r.OpenField("Bools"));
  // The returned pointer is copied into a vector before CloseField, as Take does for the other
  // arrays.
  const bool* bools = r.ReadBoolArray(&n);
  EXPECT_EQ(AsVector(bools, n), (std::vector<bool>{true, false, true}));
  r.CloseField();
  ASSERT_TRUE(r.OpenField("Chars"));
  EXPECT_EQ(Take(&ZnxFieldStream::ReadCharArray, r), (std::vector<int8_t>{-1, 0, 1}));
  r.CloseField();
  ASSERT_TRUE(r.OpenField("UChars"));
  EXPECT_EQ(Take(&ZnxFieldStream::ReadUnsignedCharArray, r), (std::vector<uint8_t>{0, 128, 255}));
  r.CloseField();
  ASSERT_TRUE(r.OpenField("Shorts"));
  EXPECT_EQ(Take(&ZnxFieldStream::ReadShortArray, r), (std::vector<int16_t>{-300, 0, 300}));
  r.CloseField();
  ASSERT_TRUE(r.OpenField("UShorts"));
  EXPECT_EQ(Take(&ZnxFieldStream::ReadUnsignedShortArray, r), (std::vector<uint16_t>{1, 65535}));
  r.CloseField();
  ASSERT_TRUE(r.OpenField("Ints"));
  EXPECT_EQ(Take(&ZnxFieldStream::ReadIntArray, r), (std::vector<int32_t>{-1, 0, 1, 2147483647}));
  r.CloseField();
  ASSERT_TRUE(r.OpenField("UInts"));
  EXPECT_EQ(Take(&ZnxFieldStream::ReadUnsignedIntArray, r), (std::vector<uint32_t>{0, 4294967295u}));
  r.CloseField();
  ASSERT_TRUE(r.OpenField("Floats"));
  EXPECT_EQ(Take(&ZnxFieldStream::ReadFloatArray, r), (std::vector<float>{0.5f, -2.25f, 1e-3f}));
  r.CloseField();
  ASSERT_TRUE(r.OpenField("Doubles"));
  EXPECT_EQ(Take(&ZnxFieldStream::ReadDoubleArray, r), Ramp(300));
  r.CloseField();
  ASSERT_TRUE(r.OpenField("Longs"));
  EXPECT_EQ(Take(&ZnxFieldStream::ReadInt64Array, r), (std::vector<int64_t>{-9000000000LL, 9000000000LL}));
  r.CloseField();
  ASSERT_TRUE(r.OpenField("ULongs"));
  EXPECT_EQ(Take(&ZnxFieldStream::ReadUnsignedInt64Array, r), (std::vector<uint64_t>{18446744073709551615ULL}));
  r.CloseField();
  ASSERT_TRUE(r.OpenField("ArrayThenInt"));
  if (r.IsBinary()) {
    // The wrong element type leaves the cursor where it was (ASCII arrays carry no type).
    r.ReadIntArray(&n);
    EXPECT_EQ(n, 0);
  }
  // The first three Ramp values are -3.0, -2.75 and -2.5, so index 2 is -2.5. The ReadInt that
  // follows gets 77 only if the array read advanced the cursor by exactly one value.
  EXPECT_EQ(r.ReadDoubleArray(&n)[2], -2.5);
  EXPECT_EQ(r.ReadInt(), 77);
  r.CloseField();
}

// Each form writes its own file in the test folder, and SCOPED_TRACE names the form in any
// failure.
TEST(ZnxFieldStreamTest, RoundTripsEveryValueTypeInEveryForm) {
  ZnxTestFolder folder;
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.label);
    std::string path = folder.Sub(std::string(form.label) + ".znx");
    ZnxStatus status;
    {
      // The writer lives in this inner scope so that, after Close, it is destroyed before the
      // reader opens the same path.
      ZnxFieldStream w(&status, form.wide);
      w.SetVersion7Mode(true);
      // Compression is turned on for every form. The reader below sets only version-7 mode.
      w.SetCompression(true);
      ZnxFileHeaderInfo info;
      // Only the file version is set. The creator text and time stamp checked after opening are
      // filled in by the writer itself.
      info.mFileVersion = form.version;
      ASSERT_TRUE(w.CreateFileWithHeader(path.c_str(), nullptr, form.binary, form.encrypted, &info))
          << status.GetErrorString();
      WriteEverything(w);
      EXPECT_FALSE(status.Error()) << status.GetErrorString();
      EXPECT_TRUE(w.Close());
    }
    ZnxFieldStream r(&status, form.wide);
    r.SetVersion7Mode(true);
    ZnxFileHeaderInfo info;
    // The reader fills the same header-info type from the file it opens.
    ASSERT_TRUE(r.OpenFile(path.c_str(), nullptr, false, true, &info)) << status.GetErrorString();
    EXPECT_EQ(r.IsBinary(), form.binary);
    EXPECT_EQ(r.IsEncrypted(), form.encrypted);
    EXPECT_EQ(r.GetFileVersion(), form.version);
    EXPECT_TRUE(info.mTimeStampPresent);
    EXPECT_STREQ(info.mCreator.CStr(), "ZNX SDK/ZNX Plugins version 2017.1");
    CheckEverything(r);
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
  }
}

}  // namespace

namespace {

// The older layouts store each number of a mesh as a value of its own: long lists of one type
// keep no offsets, and read the same one by one and in runs, beside a list of mixed types.
TEST(FieldStreamValueLists, LongListsOfOneTypeReadAsAnyOther) {
  // One path is reused: each pass of the loop overwrites the file with the other form.
  ZnxTestFolder folder;
  const std::string path = folder.Sub("lists.znx");
  const int32_t n = 3000;
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "ASCII");
    {
      ZnxStatus status;
      ZnxFieldStream w(&status, false);
      ZnxFileHeaderInfo info;
      // Version 5800 with no version-7 mode, unlike the first test.
      info.mFileVersion = 5800;
      ASSERT_TRUE(w.CreateFileWithHeader(path.c_str(), nullptr, binary, false, &info));
      w.BeginField("Doubles");
      // Every seventh value, starting at i == 0, is 1e-310. That is below the reader's flush
      // threshold, so it must come back as 0.0.
      for (int32_t i = 0; i < n; ++i) w.WriteDouble(i % 7 == 0 ? 1e-310 : i * 0.5);
      w.EndField();
      w.BeginField("Ints");
      // Every fifth value, i == 0 included, is negated, so signed values appear inside the run.
      for (int32_t i = 0; i < n; ++i) w.WriteInt(i % 5 == 0 ? -i : i);
      w.EndField();
      w.BeginField("Mixed");
      for (int32_t i = 0; i < n; ++i) {
        // Odd positions hold ints and even positions hold doubles, so the list is not of one type
        // and must be read value by value.
        if (i % 2) w.WriteInt(i); else w.WriteDouble(i + 0.5);
      }
      w.EndField();
      ASSERT_TRUE(w.Close());
    }
    ZnxStatus status;
    ZnxFieldStream r(&status, false);
    ASSERT_TRUE(r.OpenFile(path.c_str())) << status.GetErrorString();
    ASSERT_TRUE(r.OpenField("Doubles"));
    EXPECT_EQ(r.GetValueCount(), n);
    // The first value is i == 0, written as 1e-310, so it reads as 0.0.
    EXPECT_EQ(r.ReadDouble(), 0.0);
    std::vector<double> doubles(n + 2, -1.0);
    // Asks for one more value than remain. n - 1 slots come from the list, slots n - 1 and n get
    // 0.0 from reads past the end, and doubles[n + 1] keeps -1.0.
    r.ReadDoubles(doubles.data(), n + 1);
    // Denormals read as 0, in a run as one by one.
    for (int32_t i = 1; i < n; ++i) ASSERT_EQ(doubles[i - 1], i % 7 == 0 ? 0.0 : i * 0.5) << i;
    EXPECT_EQ(doubles[n - 1], 0.0) << "past the values";
    EXPECT_EQ(doubles[n], 0.0);
    r.CloseField();
    ASSERT_TRUE(r.OpenField("Ints"));
    std::vector<int32_t> ints(n);
    // Binary values carry an 'I' type tag; ASCII values are plain texts, reported as 'S'.
    EXPECT_EQ(r.GetValueType(), binary ? 'I' : 'S');
    // Reading one value first makes the run that follows start at cursor 1, not at the start of
    // the list.
    ints[0] = r.ReadInt();
    r.ReadInts(ints.data() + 1, n - 1);
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(ints[i], i % 5 == 0 ? -i : i) << i;
    r.CloseField();
    ASSERT_TRUE(r.OpenField("Mixed"));
    for (int32_t i = 0; i < n; ++i) {
      if (i % 2) {
        ASSERT_EQ(r.ReadInt(), i);
      } else {
        ASSERT_EQ(r.ReadDouble(), i + 0.5);
      }
    }
    r.CloseField();
    // Closes the reader before the next pass rewrites the same file.
    r.Close();
  }
}

}  // namespace
