// ByteArray's members as scripts call them: byte orders, the held bytes beyond the length, text
// in its three character sets, zlib against Python's output, the errors and the guards against
// positions near 2^32.

#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// Drives ByteArray members by name through CallProperty, GetProperty and SetProperty, as scripts
// do, then checks raw bytes, position, length, held size, and the class or id of the pending
// error. Every call to Bytes puts a new array in held, and Call always acts on held, so each case
// starts from a known content. TakeErrorId and TakeErrorClass clear the error they report, which
// stops one expected error from being seen by the next check. ReadFixture loads zlib streams from
// the test data folder for byte-for-byte comparison with compress and uncompress. It returns an
// empty vector if the file cannot be opened.
std::vector<uint8_t> ReadFixture(const char* name) {
  std::ifstream in(std::string(VISTREL_TESTDATA_DIR) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class ByteArrayOpsTest : public Testing::VMTest {
 protected:
  // Both arrays are released before the VM is torn down.
  void TearDown() override {
    held.Reset();
    other.Reset();
    VMTest::TearDown();
  }
  ByteArrayInstance* Make(GcPtr<Object>& slot) {
    vm->MakeByteArray(slot);
    // Null when MakeByteArray left the slot empty or the object is not a ByteArrayInstance.
    return slot ? dynamic_cast<ByteArrayInstance*>(slot.Get()) : nullptr;
  }
  ByteArrayInstance* Bytes(std::vector<uint8_t> content) {
    ByteArrayInstance* b = Make(held);
    EXPECT_TRUE(b && b->AssignBytes(content.data(), content.size()));
    return b;
  }
  Value Call(const char* name, std::vector<Value> args = {}) {
    Value result;
    // With no arguments, data() may be null, but the count passed is then 0.
    held->CallProperty(Public(name), result, unsigned(args.size()), args.data());
    return result;
  }
  // Only the bytes up to the length; any held bytes beyond it are left out.
  std::vector<uint8_t> Content(ByteArrayInstance* b) { return std::vector<uint8_t>(b->GetData(), b->GetData() + b->GetLength()); }
  std::string Text(const Value& v) { return v.IsString() ? v.GetStringNode()->text : "<not a string>"; }
  // The name of the pending error's class ("" when none), cleared.
  std::string TakeErrorClass() {
    if (!vm->IsExceptionPending()) return "";
    const Value e = vm->GetException();
    vm->ClearException();
    // "?" when the thrown value is not an object.
    return e.IsObject() && e.GetObject() ? e.GetObject()->GetTraits()->GetName().ToCStr() : "?";
  }

  GcPtr<Object> held;
  GcPtr<Object> other;
};

TEST_F(ByteArrayOpsTest, NumbersInBothByteOrders) {
  ByteArrayInstance* b = Bytes({});
  ASSERT_TRUE(b);
  Call("writeInt", {Value(int32_t(1))});
  ASSERT_TRUE(held->SetProperty(Public("endian"), StrValue("littleEndian")));
  Call("writeInt", {Value(int32_t(1))});
  Call("writeShort", {Value(int32_t(-2))});
  Call("writeDouble", {Value(1.0)});
  // Traced: big-endian int 1 gives 00 00 00 01. Little-endian int 1 gives 01 00 00 00. Short -2 is
  // 0xFFFE, stored FE FF. Double 1.0 is 0x3FF0000000000000, stored low byte first, ending F0 3F.
  EXPECT_EQ(Content(b), (std::vector<uint8_t>{0, 0, 0, 1, 1, 0, 0, 0, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  b->SetPosition(4);
  EXPECT_EQ(Call("readInt").AsInt(), 1);
  EXPECT_EQ(Call("readShort").AsInt(), -2);
  EXPECT_EQ(Call("readDouble").AsNumber(), 1.0);
  ASSERT_TRUE(held->SetProperty(Public("endian"), StrValue("bigEndian")));
  b->SetPosition(0);
  EXPECT_EQ(Call("readUnsignedInt").AsUInt(), 1u);
  // Bytes 4 to 7 (01 00 00 00) read big-endian give 0x01000000.
  EXPECT_EQ(Call("readUnsignedInt").AsUInt(), 0x01000000u);
  Value order;
  EXPECT_TRUE(held->GetProperty(Public("endian"), order));
  EXPECT_EQ(Text(order), "bigEndian");

  // NaN is written as the one quiet NaN, whatever sign the arithmetic gave it.
  b->Clear();
  Call("writeDouble", {Value(-std::numeric_limits<double>::quiet_NaN())});
  Call("writeFloat", {Value(std::numeric_limits<double>::quiet_NaN())});
  // Endian is big again here, so the NaN double is 7F F8 then six zeros and the NaN float is 7F C0
  // 00 00.
  EXPECT_EQ(Content(b), (std::vector<uint8_t>{0x7F, 0xF8, 0, 0, 0, 0, 0, 0, 0x7F, 0xC0, 0, 0}));

  // Endian names are case sensitive, so "LittleEndian" gets ArgumentError 1508.
  held->SetProperty(Public("endian"), StrValue("LittleEndian"));
  EXPECT_EQ(TakeErrorId(&kArgumentErrorType), 1508);
  held->SetProperty(Public("objectEncoding"), Value(uint32_t(1)));
  EXPECT_EQ(TakeErrorId(&kRangeErrorType), 1058);
}

TEST_F(ByteArrayOpsTest, HeldBytesBeyondTheLength) {
  ByteArrayInstance* b = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  ASSERT_TRUE(b);
  // Cutting the length to 2 keeps all ten bytes held. bytesAvailable still reports 10 from
  // position 0, and readInt takes 01 02 03 04 from past the length.
  ASSERT_TRUE(held->SetProperty(Public("length"), Value(uint32_t(2))));
  Value got;
  EXPECT_TRUE(held->GetProperty(Public("bytesAvailable"), got));
  EXPECT_EQ(got.AsUInt(), 10u);
  EXPECT_EQ(Call("readInt").AsInt(), 0x01020304);
  // An index at or past the length reads as undefined, held or not.
  for (const int32_t index : {5, 2, 10, 1000}) {
    EXPECT_TRUE(held->GetProperty(Multiname(vm->GetPublicNamespace(), Value(index)), got)) << index;
    EXPECT_TRUE(got.IsUndefined()) << index;
  }
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_TRUE(held->GetProperty(Multiname(vm->GetPublicNamespace(), Value(int32_t(1))), got));
  EXPECT_EQ(got.AsUInt(), 2u);

  // An index write past the length grows it, zero filling.
  ASSERT_TRUE(held->SetProperty(Multiname(vm->GetPublicNamespace(), Value(int32_t(12))), Value(int32_t(0x1FF))));
  EXPECT_EQ(b->GetLength(), 13u);
  EXPECT_EQ(b->GetData()[12], 0xFF);
  EXPECT_EQ(b->GetData()[11], 0);

  // Position 100 on an empty array: one write makes 101 bytes, 100 of them zero.
  GcPtr<Object> fresh;
  ByteArrayInstance* e = Make(fresh);
  ASSERT_TRUE(e);
  fresh->SetProperty(Public("position"), Value(uint32_t(100)));
  Value result;
  Value arg(int32_t(7));
  fresh->CallProperty(Public("writeByte"), result, 1, &arg);
  // Writing at position 100 gives length 101, with bytes 0 to 99 zero and byte 100 set to 7.
  EXPECT_EQ(e->GetLength(), 101u);
  EXPECT_EQ(e->GetData()[99], 0);
  EXPECT_EQ(e->GetData()[100], 7);
}

TEST_F(ByteArrayOpsTest, ReadsPastTheEndRaiseEOFErrorAndKeepThePosition) {
  ByteArrayInstance* b = Bytes({1, 2, 3});
  ASSERT_TRUE(b);
  b->SetPosition(0);
  // Each read needs more than the three bytes; it fails with EOFError and leaves the position at
  // 0.
  for (const char* name : {"readInt", "readDouble", "readFloat", "readUTF"}) {
    SCOPED_TRACE(name);
    Call(name);
    EXPECT_EQ(TakeErrorClass(), "EOFError");
    EXPECT_EQ(b->GetPosition(), 0u);
  }
  Call("readUTFBytes", {Value(uint32_t(4))});
  EXPECT_EQ(TakeErrorClass(), "EOFError");
  // After those failures the bytes are still there: a short 0x0102, then 3, and then readByte
  // finds nothing left.
  EXPECT_EQ(Call("readShort").AsInt(), 0x0102);
  EXPECT_EQ(Call("readUnsignedByte").AsUInt(), 3u);
  Call("readByte");
  EXPECT_EQ(TakeErrorClass(), "EOFError");
}

TEST_F(ByteArrayOpsTest, TextInItsCharacterSets) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* text;
  };
  // toString: a byte-order mark picks UTF-16 in its order, a UTF-8 signature is skipped.
  const Case cases[] = {
      {{0xFF, 0xFE, 0x41, 0x00}, "A"},
      {{0xFE, 0xFF, 0x00, 0x41}, "A"},
      {{0xEF, 0xBB, 0xBF, 0x62}, "b"},
      {{0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE, 0x41}, "\xF0\x9F\x98\x80"},  // a pair, an odd byte left over
      {{0x61, 0xC3, 0xA9}, "a\xC3\xA9"},
  };
  // Bytes replaces held each time, so toString sees only the current case. In the pair case, units
  // D83D and DE00 join into one character, and the odd byte 41 is dropped.
  for (const Case& c : cases) {
    Bytes(c.bytes);
    EXPECT_EQ(Text(Call("toString")), c.text);
  }

  ByteArrayInstance* b = Bytes({0xEF, 0xBB, 0xBF});
  // The UTF-8 signature yields no text, yet the position still moves over all three bytes.
  EXPECT_EQ(Text(Call("readUTFBytes", {Value(uint32_t(3))})), "");
  EXPECT_EQ(b->GetPosition(), 3u);

  // UTF-16 is written low byte first in either order; characters past U+FFFF as a pair.
  b = Bytes({});
  held->SetProperty(Public("endian"), StrValue("bigEndian"));
  Call("writeMultiByte", {StrValue("a\xF0\x9F\x98\x80"), StrValue("unicode")});
  // "unicode" writes low byte first despite bigEndian: 'a' becomes 61 00, and the pair D83D DE00
  // becomes 3D D8 00 DE.
  EXPECT_EQ(Content(b), (std::vector<uint8_t>{0x61, 0x00, 0x3D, 0xD8, 0x00, 0xDE}));
  b->SetPosition(0);
  // A length of 100, beyond the 6 bytes present, still returns the full text and leaves the
  // position at the end, 6.
  EXPECT_EQ(Text(Call("readMultiByte", {Value(uint32_t(100)), StrValue("utf-16")})), "a\xF0\x9F\x98\x80");
  EXPECT_EQ(b->GetPosition(), 6u);
  b->SetPosition(0);
  EXPECT_EQ(Text(Call("readMultiByte", {Value(uint32_t(1)), StrValue("us-ascii")})), "a");

  // Only the character-set names accepted above work; "UTF-8" and "ascii" get TypeError 1508.
  Call("readMultiByte", {Value(uint32_t(1)), StrValue("UTF-8")});
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1508);
  Call("writeMultiByte", {StrValue("x"), StrValue("ascii")});
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1508);
  Call("writeUTFBytes", {Value::GetNull()});
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1507);

  // writeUTF and readUTF in both orders: the prefix follows the order.
  for (const char* order : {"bigEndian", "littleEndian"}) {
    b = Bytes({});
    held->SetProperty(Public("endian"), StrValue(order));
    Call("writeUTF", {StrValue("h\xC3\xA9")});
    const bool little = order[0] == 'l';
    // The two-byte prefix holds 3, one byte for 'h' and two for the accented letter, stored in the
    // array's byte order.
    EXPECT_EQ(Content(b), little ? (std::vector<uint8_t>{3, 0, 'h', 0xC3, 0xA9}) : (std::vector<uint8_t>{0, 3, 'h', 0xC3, 0xA9}));
    b->SetPosition(0);
    EXPECT_EQ(Text(Call("readUTF")), "h\xC3\xA9");
  }
  // 65536 bytes cannot fit a 16-bit length prefix, so writeUTF raises RangeError 1001.
  Call("writeUTF", {StrValue(std::string(65536, 'x').c_str())});
  EXPECT_EQ(TakeErrorId(&kRangeErrorType), 1001);
}

TEST_F(ByteArrayOpsTest, ReadBytesAndWriteBytesWithRanges) {
  ByteArrayInstance* b = Bytes({1, 2, 3, 4, 5});
  ASSERT_TRUE(b);
  ByteArrayInstance* target = Make(other);
  ASSERT_TRUE(target);
  b->SetPosition(1);
  // Arguments are target, offset 2 and length 3. Bytes 2, 3, 4 are copied from position 1 into
  // target offsets 2 to 4, with offsets 0 and 1 zero-filled. The target's position stays 0 and the
  // source's moves to 1+3=4.
  Call("readBytes", {Value(other.Get()), Value(uint32_t(2)), Value(uint32_t(3))});
  EXPECT_EQ(Content(target), (std::vector<uint8_t>{0, 0, 2, 3, 4}));
  EXPECT_EQ(target->GetPosition(), 0u);
  EXPECT_EQ(b->GetPosition(), 4u);
  // Only one byte is left at position 4, so asking for two fails and the position is kept.
  Call("readBytes", {Value(other.Get()), Value(uint32_t(0)), Value(uint32_t(2))});
  EXPECT_EQ(TakeErrorClass(), "EOFError");
  EXPECT_EQ(b->GetPosition(), 4u);

  // readBytes into itself: the source is read from where the position stood.
  b->SetPosition(3);
  Call("readBytes", {Value(held.Get()), Value(uint32_t(0)), Value(uint32_t(2))});
  // Bytes 4 and 5 from positions 3 and 4 overwrite offsets 0 and 1, and the position moves to 5.
  EXPECT_EQ(Content(b), (std::vector<uint8_t>{4, 5, 3, 4, 5}));
  EXPECT_EQ(b->GetPosition(), 5u);

  // writeBytes of the array into itself while it grows.
  b->SetPosition(5);
  // Length 0 means everything from the offset. The four bytes from offset 1 (5 3 4 5) are copied
  // as they were before the array grew, then appended.
  Call("writeBytes", {Value(held.Get()), Value(uint32_t(1)), Value(uint32_t(0))});
  EXPECT_EQ(Content(b), (std::vector<uint8_t>{4, 5, 3, 4, 5, 5, 3, 4, 5}));
  Call("writeBytes", {Value(other.Get()), Value(uint32_t(4)), Value(uint32_t(2))});
  // other has 5 bytes, and offset 4 plus length 2 passes its end, so writeBytes raises RangeError
  // 2006.
  EXPECT_EQ(TakeErrorId(&kRangeErrorType), 2006);
}

TEST_F(ByteArrayOpsTest, ZlibAgainstPythonsStreams) {
  const std::vector<uint8_t> level9 = ReadFixture("hello1000.z9");
  const std::vector<uint8_t> level6 = ReadFixture("hello1000.z6");
  ASSERT_FALSE(level9.empty());
  std::string hello;
  for (int i = 0; i < 1000; ++i) hello += "hello";
  const std::vector<uint8_t> plain(hello.begin(), hello.end());

  ByteArrayInstance* b = Bytes(plain);
  // compress packs the whole array despite position 17, then leaves the position at the new
  // length.
  b->SetPosition(17);
  Call("compress");
  EXPECT_EQ(Content(b), level9);
  EXPECT_EQ(b->GetPosition(), b->GetLength());
  // The packed bytes are all that is held: none of the plain text follows them.
  EXPECT_EQ(b->GetHeldSize(), level9.size());

  b = Bytes(level6);
  Call("uncompress");
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(Content(b), plain);
  EXPECT_EQ(b->GetPosition(), 0u);
  // Output shorter than its stream: the text alone, with nothing of the stream after it.
  const std::vector<uint8_t> test = {120, 218, 43, 73, 45, 46, 1, 0, 4, 93, 1, 193};
  b = Bytes(test);
  Call("uncompress");
  ASSERT_FALSE(vm->IsExceptionPending());
  // After the stream ends, the held buffer is trimmed to the 4 output bytes.
  EXPECT_EQ(b->GetHeldSize(), 4u);
  EXPECT_EQ(Text(Call("toString")), "test");
  EXPECT_EQ(Call("readUTFBytes", {Value(b->GetBytesAvailable())}).AsString().ToCStr(), std::string("test"));

  // A stream cut short: Error 1509, what inflated so far kept.
  std::vector<uint8_t> big(200000);
  // A deterministic, varied pattern, so the packed stream is long enough that cutting it loses
  // real data.
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t((i * 7919) >> 5);
  uLongf size = compressBound(uLong(big.size()));
  std::vector<uint8_t> packed(size);
  ASSERT_EQ(compress2(packed.data(), &size, big.data(), uLong(big.size()), 9), Z_OK);
  // Halving the stream drops its end, so inflation cannot finish.
  packed.resize(size / 2);
  b = Bytes(packed);
  Call("uncompress");
  EXPECT_EQ(TakeErrorId(&kErrorType), 1509);
  ASSERT_GT(b->GetLength(), 0u);
  EXPECT_LT(b->GetLength(), big.size());
  // Whatever was inflated before the cut matches the start of the original.
  EXPECT_EQ(0, std::memcmp(b->GetData(), big.data(), b->GetLength()));

  // Three bytes that are not a zlib stream also give 1509.
  b = Bytes({1, 2, 3});
  Call("uncompress");
  EXPECT_EQ(TakeErrorId(&kErrorType), 1509);

  // Output beyond the cap stops with 1509 instead of filling memory.
  b = Bytes(level6);
  // The 5000-byte text exceeds the 1000-byte cap given to the native Uncompress, which returns
  // false.
  EXPECT_FALSE(b->Uncompress(1000));
  EXPECT_EQ(TakeErrorId(&kErrorType), 1509);
  EXPECT_LE(b->GetLength(), 1000u);
}

TEST_F(ByteArrayOpsTest, PositionsNearTwoToThe32RaiseRangeErrorWithoutAllocating) {
  ByteArrayInstance* b = Bytes({});
  ASSERT_TRUE(b);
  // A 4-byte write this close to 2^32 is refused with RangeError 1506, and the checks below show
  // nothing was allocated.
  b->SetPosition(0xFFFFFFF0u);
  Call("writeInt", {Value(int32_t(1))});
  EXPECT_EQ(TakeErrorId(&kRangeErrorType), 1506);
  b->SetPosition(0xFFFFFFFFu);
  Call("writeDouble", {Value(1.0)});
  EXPECT_EQ(TakeErrorId(&kRangeErrorType), 1506);
  // Setting the length or storing by index near 2^32 is refused the same way.
  held->SetProperty(Public("length"), Value(uint32_t(0xFFFFFFFFu)));
  EXPECT_EQ(TakeErrorId(&kRangeErrorType), 1506);
  held->SetProperty(Multiname(vm->GetPublicNamespace(), Value(uint32_t(0xFFFFFFFEu))), Value(int32_t(1)));
  EXPECT_EQ(TakeErrorId(&kRangeErrorType), 1506);
  EXPECT_EQ(b->GetLength(), 0u);
  EXPECT_EQ(b->GetHeldSize(), 0u);
  // Reads at such a position are plain EOF.
  Call("readByte");
  EXPECT_EQ(TakeErrorClass(), "EOFError");
}

TEST_F(ByteArrayOpsTest, NativeOperationsForOtherClasses) {
  ByteArrayInstance* b = Bytes({9, 8, 7});
  ASSERT_TRUE(b);
  uint8_t out[3] = {};
  b->SetPosition(2);
  // CopyOut takes bytes from offset 0, not from position 2 (only one byte lies past 2), and leaves
  // the position at 0.
  EXPECT_TRUE(b->CopyOut(out, 3));
  EXPECT_EQ(out[2], 7);
  EXPECT_EQ(b->GetPosition(), 0u);
  // Asking for 4 of 3 bytes returns false with EOFError pending.
  EXPECT_FALSE(b->CopyOut(out, 4));
  EXPECT_EQ(TakeErrorClass(), "EOFError");
  Call("clear");
  // clear frees the held bytes as well as setting the length to 0.
  EXPECT_EQ(b->GetHeldSize(), 0u);
  EXPECT_EQ(b->GetLength(), 0u);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
