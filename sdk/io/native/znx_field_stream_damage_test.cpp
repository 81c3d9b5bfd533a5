// Damaged and hand-made native files: the reader must refuse them with a status, never crash,
// loop or allocate what the file cannot hold.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_container.h"

namespace {

// Assembles a binary file by hand, independently of the writer.
class Builder {
 public:
  explicit Builder(bool wide, uint32_t magicVersion = 7400) : mWide(wide) {
    mBytes.assign(ZnxNativeContainer::kMagic, ZnxNativeContainer::kMagic + 20);
    mBytes.push_back('\0');
    mBytes.push_back('\x1a');
    mBytes.push_back('\0');
    Append(&magicVersion, 4);
  }

  // A record with values and no block; returns its start.
  size_t Record(const std::string& name, const std::string& list, uint64_t valueCount) {
    size_t start = mBytes.size();
    uint64_t end = start + HeaderSize() + name.size() + list.size();
    Header(end, valueCount, list.size(), name);
    mBytes.insert(mBytes.end(), list.begin(), list.end());
    return start;
  }
  // Opens a record with a block; close it with EndBlock.
  void Begin(const std::string& name, const std::string& list = "", uint64_t valueCount = 0) {
    mOpen.push_back(mBytes.size());
    Header(0, valueCount, list.size(), name);
    mBytes.insert(mBytes.end(), list.begin(), list.end());
  }
  void EndBlock() {
    Null();
    size_t start = mOpen.back();
    mOpen.pop_back();
    Patch(start, mBytes.size());
  }
  void Null() { mBytes.insert(mBytes.end(), HeaderSize(), '\0'); }
  void Raw(const std::string& bytes) { mBytes.insert(mBytes.end(), bytes.begin(), bytes.end()); }
  // Overwrites a record's end offset.
  void Patch(size_t start, uint64_t end) {
    if (mWide) std::memcpy(&mBytes[start], &end, 8);
    else {
      uint32_t e = static_cast<uint32_t>(end);
      std::memcpy(&mBytes[start], &e, 4);
    }
  }
  std::string Bytes() const { return std::string(mBytes.begin(), mBytes.end()); }
  size_t Size() const { return mBytes.size(); }

 private:
  size_t HeaderSize() const { return mWide ? 25 : 13; }
  void Append(const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    mBytes.insert(mBytes.end(), c, c + n);
  }
  void Number(uint64_t v) {
    if (mWide) Append(&v, 8);
    else {
      uint32_t n = static_cast<uint32_t>(v);
      Append(&n, 4);
    }
  }
  void Header(uint64_t end, uint64_t count, uint64_t length, const std::string& name) {
    Number(end);
    Number(count);
    Number(length);
    mBytes.push_back(static_cast<char>(name.size()));
    mBytes.insert(mBytes.end(), name.begin(), name.end());
  }

  bool mWide;
  std::vector<char> mBytes;
  std::vector<size_t> mOpen;
};

std::string Int(int32_t v) {
  std::string s = "I";
  s.append(reinterpret_cast<const char*>(&v), 4);
  return s;
}
std::string ArrayValue(char type, uint32_t count, uint32_t encoding, const std::string& stored) {
  std::string s(1, type);
  uint32_t header[3] = {count, encoding, static_cast<uint32_t>(stored.size())};
  s.append(reinterpret_cast<const char*>(header), 12);
  return s + stored;
}
std::string Deflate(const std::string& bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
  out.resize(size);
  return out;
}

// A file of one section without authenticity records: header extension, then fields.
Builder Minimal(uint32_t version = 7400) {
  Builder b(false, version);
  b.Begin("ZNXHeaderExtension");
  b.Record("ZNXHeaderVersion", Int(1003), 1);
  b.Record("ZNXVersion", Int(static_cast<int32_t>(version)), 1);
  b.EndBlock();
  return b;
}

struct Opened {
  ZnxStatus status;
  ZnxFieldStream stream{&status, false};
  bool ok = false;
  explicit Opened(const std::string& bytes, bool v7 = true) {
    stream.SetVersion7Mode(v7);
    ok = stream.OpenMemory(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
};

TEST(ZnxFieldStreamDamageTest, MinimalFileOpensAndReads) {
  Builder b = Minimal();
  b.Record("Answer", Int(42), 1);
  b.Record("Bare", "", 0);
  b.Record("CountZero", Int(9), 0);  // a list with no counted values is skipped
  b.Null();
  Opened f(b.Bytes());
  ASSERT_TRUE(f.ok) << f.status.GetErrorString();
  EXPECT_EQ(f.stream.GetFileVersion(), 7400);
  EXPECT_EQ(f.stream.GetSectionCount(), 1);
  EXPECT_EQ(f.stream.ReadIntField("Answer"), 42);
  ASSERT_TRUE(f.stream.OpenField("Bare"));
  EXPECT_EQ(f.stream.GetValueCount(), 0);
  EXPECT_FALSE(f.stream.HasBlock());
  f.stream.CloseField();
  ASSERT_TRUE(f.stream.OpenField("CountZero"));
  EXPECT_EQ(f.stream.GetValueCount(), 0);
}

TEST(ZnxFieldStreamDamageTest, DamagedRecordsAreCorruptFiles) {
  struct Case {
    const char* label;
    std::string list;
    uint64_t valueCount;
  };
  const Case cases[] = {
      {"unknown type byte", "X1234", 1},
      {"value count beyond the list", Int(1), 3},
      {"string length past the list", "S\xff\xff\x00\x00" "abc", 1},
      {"array stored length past the list", std::string("d\x01\0\0\0\0\0\0\0\xff\xff\0\0", 13), 1},
      {"type byte at the list's end", Int(1), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Builder b = Minimal();
    b.Record("Bad", c.list, c.valueCount);
    b.Null();
    Opened f(b.Bytes());
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.status.GetCode(), ZnxStatus::InvalidFile);
    EXPECT_NE(f.status.GetMessage().Find("File is corrupted"), -1);
  }
}

TEST(ZnxFieldStreamDamageTest, BrokenEndOffsetChainsAreRefused) {
  struct Case {
    const char* label;
    int64_t delta;  // added to the first record's true end offset
  };
  const Case cases[] = {{"points at itself", -1000000}, {"runs backwards", -30}, {"past the file", 1 << 20},
                        {"inside its own header", -20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Builder b = Minimal();
    size_t first = b.Record("A", Int(1), 1);
    b.Record("B", Int(2), 1);
    b.Null();
    uint64_t trueEnd = first + 13 + 1 + 5;
    int64_t end = static_cast<int64_t>(trueEnd) + c.delta;
    b.Patch(first, end < static_cast<int64_t>(first) ? first : static_cast<uint64_t>(end));
    Opened f(b.Bytes());
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.status.GetCode(), ZnxStatus::InvalidFile);
  }
}

TEST(ZnxFieldStreamDamageTest, NestedBlockMustStayInsideItsRecord) {
  Builder b = Minimal();
  b.Begin("Outer");
  size_t inner = b.Size();
  b.Record("Inner", Int(5), 1);
  b.EndBlock();
  b.Null();
  std::string good = b.Bytes();
  {
    Opened f(good);
    ASSERT_TRUE(f.ok);
    ASSERT_TRUE(f.stream.OpenField("Outer"));
    ASSERT_TRUE(f.stream.EnterBlock());
    EXPECT_EQ(f.stream.ReadIntField("Inner"), 5);
  }
  // The child's end offset points past its parent's end; the section still parses (the child
  // is only looked at when entered), but entering refuses it.
  b.Patch(inner, good.size() - 13);
  Opened f(b.Bytes());
  ASSERT_TRUE(f.ok) << f.status.GetErrorString();
  ASSERT_TRUE(f.stream.OpenField("Outer"));
  EXPECT_FALSE(f.stream.EnterBlock());
  EXPECT_EQ(f.status.GetCode(), ZnxStatus::InvalidFile);
}

// A file opened for reading only parses a small block in one pass over one copy of its bytes,
// where memory is parsed in two; both must refuse the same damaged nested records.
TEST(ZnxFieldStreamDamageTest, DamagedNestedRecordsAreRefusedFromFilesAsFromMemory) {
  struct Case {
    const char* label;
    std::string list;
    uint64_t valueCount;
    int64_t endDelta;  // added to the nested record's true end offset
    bool closed;       // the nested block ends with its null record
    bool entered;
  };
  const Case cases[] = {
      {"sound", Int(5), 1, 0, true, true},
      {"unknown type byte", "X1234", 1, 0, true, false},
      {"value count beyond the list", Int(5), 3, 0, true, false},
      {"string length past the list", "S\xff\xff\x00\x00" "abc", 1, 0, true, false},
      {"end runs backwards", Int(5), 1, -3, true, false},
      {"end past its parent's", Int(5), 1, 40, true, false},
      {"no null record", Int(5), 1, 0, false, false},
  };
  ZnxTestFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Builder b = Minimal();
    const size_t outer = b.Size();
    b.Begin("Outer");
    const size_t inner = b.Record("Inner", c.list, c.valueCount);
    b.Patch(inner, static_cast<uint64_t>(static_cast<int64_t>(b.Size()) + c.endDelta));
    if (c.closed) {
      b.EndBlock();
    } else {
      b.Patch(outer, b.Size());
    }
    b.Record("After", Int(9), 1);
    b.Null();
    const std::string path = folder.WriteFile("nested.znx", b.Bytes());
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(fromFile ? "file" : "memory");
      ZnxStatus status;
      ZnxFieldStream r(&status, false);
      r.SetVersion7Mode(true);
      ASSERT_TRUE(fromFile ? r.OpenFile(path.c_str(), nullptr, false, true, nullptr)
                           : r.OpenMemory(b.Bytes().data(), static_cast<int64_t>(b.Size())))
          << status.GetErrorString();
      ASSERT_TRUE(r.OpenField("Outer"));
      ASSERT_EQ(r.EnterBlock(), c.entered);
      if (c.entered) {
        EXPECT_EQ(r.ReadIntField("Inner"), 5);
        EXPECT_TRUE(r.LeaveBlock());
      } else {
        EXPECT_EQ(status.GetCode(), ZnxStatus::InvalidFile);
        EXPECT_NE(status.GetMessage().Find("File is corrupted"), -1);
      }
      r.CloseField();
      EXPECT_EQ(r.ReadIntField("After"), 9);
    }
  }
}

TEST(ZnxFieldStreamDamageTest, DeepNestingIsRefusedWithAStatus) {
  Builder b = Minimal();
  const int kDepth = 260;
  for (int i = 0; i < kDepth; ++i) b.Begin("N");
  for (int i = 0; i < kDepth; ++i) b.EndBlock();
  b.Null();
  Opened f(b.Bytes());
  ASSERT_TRUE(f.ok);
  int entered = 0;
  while (f.stream.OpenField("N") && f.stream.EnterBlock()) ++entered;
  EXPECT_LT(entered, kDepth);
  EXPECT_EQ(f.status.GetCode(), ZnxStatus::InvalidFile);
}

// Blocks nest at most 200 deep, the section's own block counted: 199 nested fields enter
// whole, a 200th is refused.
TEST(ZnxFieldStreamDamageTest, NestingStopsAtTwoHundredBlocks) {
  const struct {
    int blocks;  // the section's block and the nested ones
    int entered;
    bool refused;
  } cases[] = {{200, 199, false}, {201, 199, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocks);
    Builder b = Minimal();
    const int nested = c.blocks - 1;
    for (int i = 0; i < nested; ++i) b.Begin("N");
    for (int i = 0; i < nested; ++i) b.EndBlock();
    b.Null();
    Opened f(b.Bytes());
    ASSERT_TRUE(f.ok);
    int entered = 0;
    while (f.stream.OpenField("N") && f.stream.EnterBlock()) ++entered;
    EXPECT_EQ(entered, c.entered);
    EXPECT_EQ(f.status.GetCode() == ZnxStatus::InvalidFile, c.refused) << f.status.GetErrorString();
  }
}

TEST(ZnxFieldStreamDamageTest, ArraysThatDoNotDecodeReadEmpty) {
  std::string eight(8 * 128, '\0');
  for (size_t i = 0; i < eight.size(); i += 8) eight[i] = static_cast<char>(i / 8);
  std::string packed = Deflate(eight);
  std::string big(1 << 20, '\0');
  struct Case {
    const char* label;
    std::string value;
    int32_t expected;
  };
  const Case cases[] = {
      {"good raw array", ArrayValue('d', 128, 0, eight), 128},
      {"good compressed array", ArrayValue('d', 128, 1, packed), 128},
      {"raw length disagrees with the count", ArrayValue('d', 127, 0, eight), 0},
      {"count zero", ArrayValue('d', 0, 0, ""), 0},
      {"encoding 2", ArrayValue('d', 128, 2, eight), 0},
      {"encoding word with high bytes", ArrayValue('d', 128, 0x100, eight), 128},
      {"inflates to too few bytes", ArrayValue('d', 129, 1, packed), 0},
      {"inflates to too many bytes", ArrayValue('d', 127, 1, packed), 0},
      {"trailing garbage after the stream", ArrayValue('d', 128, 1, packed + "junk"), 0},
      {"cut short", ArrayValue('d', 128, 1, packed.substr(0, packed.size() - 4)), 0},
      {"not zlib at all", ArrayValue('d', 128, 1, std::string(40, 'z')), 0},
      // A million bytes of zeros deflate to about a kilobyte; a count claiming far more than
      // that could ever inflate to is refused before anything is allocated.
      {"declared size beyond any inflation", ArrayValue('d', 0x3fffffff, 1, Deflate(big)), 0},
      {"count beyond the entry limit", ArrayValue('d', 0x40000001, 1, packed), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Builder b = Minimal();
    b.Record("Arr", c.value + Int(7), 2);
    b.Null();
    Opened f(b.Bytes());
    ASSERT_TRUE(f.ok) << f.status.GetErrorString();
    ASSERT_TRUE(f.stream.OpenField("Arr"));
    int32_t n = -1;
    const double* d = f.stream.ReadDoubleArray(&n);
    EXPECT_EQ(n, c.expected);
    if (n == 128) {
      EXPECT_EQ(d[0], 0.0);
    }
    // The value after the array is always found.
    EXPECT_EQ(f.stream.ReadInt(), 7);
    EXPECT_FALSE(f.status.Error());
  }
}

// An array placed in the caller's memory passes the same checks, and its room is asked for
// only once the count is checked: a count that no check allows never reaches an allocation.
TEST(ZnxFieldStreamDamageTest, PlacedArraysAskForRoomOnlyOnceChecked) {
  std::string eight(8 * 128, '\0');
  for (size_t i = 0; i < eight.size(); i += 8) eight[i] = static_cast<char>(i / 8);
  const std::string packed = Deflate(eight);
  struct Room {
    std::vector<double> values;
    int64_t asked = -1;
    bool refuse = false;
    static void* Take(void* context, int64_t count) {
      auto* room = static_cast<Room*>(context);
      room->asked = count;
      if (room->refuse) return nullptr;
      room->values.assign(static_cast<size_t>(count), 0.0);
      return room->values.data();
    }
  };
  const struct {
    const char* label;
    std::string value;
    bool refuse;
    int32_t expected;
    int64_t asked;
  } cases[] = {
      {"good raw array", ArrayValue('d', 128, 0, eight), false, 128, 128},
      {"good compressed array", ArrayValue('d', 128, 1, packed), false, 128, 128},
      {"room refused", ArrayValue('d', 128, 1, packed), true, 0, 128},
      {"raw length disagrees with the count", ArrayValue('d', 127, 0, eight), false, 0, -1},
      {"encoding 2", ArrayValue('d', 128, 2, eight), false, 0, -1},
      {"inflates to too few bytes", ArrayValue('d', 129, 1, packed), false, 0, 129},
      {"cut short", ArrayValue('d', 128, 1, packed.substr(0, packed.size() - 4)), false, 0, 128},
      {"declared size beyond any inflation", ArrayValue('d', 0x3fffffff, 1, packed), false, 0, -1},
      {"count beyond the entry limit", ArrayValue('d', 0x40000001, 1, packed), false, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Builder b = Minimal();
    b.Record("Arr", c.value + Int(7), 2);
    b.Null();
    Opened f(b.Bytes());
    ASSERT_TRUE(f.ok) << f.status.GetErrorString();
    ASSERT_TRUE(f.stream.OpenField("Arr"));
    Room room;
    room.refuse = c.refuse;
    int32_t n = -1;
    const double* placed = f.stream.PlaceDoubleArray(&n, &Room::Take, &room);
    EXPECT_EQ(n, c.expected);
    EXPECT_EQ(room.asked, c.asked);
    if (c.expected > 0) {
      EXPECT_EQ(placed, room.values.data());
      EXPECT_EQ(std::memcmp(placed, eight.data(), eight.size()), 0);
    } else {
      EXPECT_EQ(placed, nullptr);
    }
    EXPECT_EQ(f.stream.ReadInt(), 7);
    EXPECT_FALSE(f.status.Error());
  }
}

TEST(ZnxFieldStreamDamageTest, TruncatedFilesNeverCrash) {
  ZnxStatus status;
  ZnxFieldStream w(&status, false);
  w.SetVersion7Mode(true);
  w.SetCompression(true);
  void* block = ZnxMalloc(1);
  ZnxFileHeaderInfo info;
  info.mFileVersion = 7400;
  ASSERT_TRUE(w.CreateMemory(block, 0, nullptr, true, false, &info));
  std::vector<double> values(400, 1.25);
  w.BeginField("Model");
  w.WriteString("Model::Cube");
  w.BeginBlock();
  w.BeginField("Vertices");
  w.WriteDoubleArray(400, values.data());
  w.EndField();
  w.WriteIntField("Count", 400);
  w.EndBlock();
  w.EndField();
  void* out = nullptr;
  int64_t size = 0;
  ASSERT_TRUE(w.Close(&out, &size));
  std::string whole(static_cast<const char*>(out), static_cast<size_t>(size));
  ZnxFree(out);
  {
    Opened f(whole);
    ASSERT_TRUE(f.ok) << f.status.GetErrorString();
  }
  for (size_t cut = 0; cut < whole.size(); cut += 7) {
    Opened f(whole.substr(0, cut));
    if (!f.ok) {
      EXPECT_TRUE(f.status.GetCode() == ZnxStatus::InvalidFile || f.status.GetCode() == ZnxStatus::UnknownError ||
                  f.status.GetCode() == ZnxStatus::Success)
          << cut;
      continue;
    }
    // Whatever opened reads without trouble.
    if (f.stream.OpenField("Model") && f.stream.EnterBlock()) {
      int32_t n = 0;
      if (f.stream.OpenField("Vertices")) f.stream.ReadDoubleArray(&n);
    }
  }
}

}  // namespace

namespace {

TEST(ZnxFieldStreamDamageTest, AsciiBlockPositionsComeOnlyFromBraces) {
  const std::string text =
      "; ZNX 6.1.0 project file\n"
      "A: 1 0@\n"
      "B: 2 {\n"
      "\tC: 3\n"
      "}\n"
      "D: 4 {\n"
      "\tE: 5\n";
  Opened f(text, false);
  ASSERT_TRUE(f.ok) << f.status.GetErrorString();
  ASSERT_TRUE(f.stream.OpenField("A"));
  EXPECT_FALSE(f.stream.HasBlock());  // a number and "@" in the text is not a block
  f.stream.CloseField();
  ASSERT_TRUE(f.stream.OpenField("B"));
  ASSERT_TRUE(f.stream.EnterBlock());
  EXPECT_EQ(f.stream.ReadIntField("C"), 3);
  f.stream.LeaveBlock();
  f.stream.CloseField();
  // A block that never closes cannot be entered.
  ASSERT_TRUE(f.stream.OpenField("D"));
  EXPECT_FALSE(f.stream.EnterBlock());
  EXPECT_EQ(f.status.GetCode(), ZnxStatus::InvalidFile);
}

}  // namespace

namespace {

// Compressed arrays inflate within the file's budget: a small file cannot make the reader ask
// for gigabytes. Two arrays that each fit but not together fail the second, with the status.
TEST(ZnxFieldStreamDamageTest, CompressedArraysStayWithinTheInflateBudget) {
  ZnxStatus status;
  ZnxFieldStream w(&status, false);
  w.SetVersion7Mode(true);
  w.SetCompression(true);
  void* block = ZnxMalloc(1);
  ZnxFileHeaderInfo info;
  info.mFileVersion = 7400;
  ASSERT_TRUE(w.CreateMemory(block, 0, nullptr, true, false, &info));
  const std::vector<double> zeros(1 << 16, 0.0);  // 512 KiB that deflate to a few hundred bytes
  for (const char* name : {"First", "Second"}) {
    w.BeginField(name);
    w.WriteDoubleArray(int32_t(zeros.size()), zeros.data());
    w.EndField();
  }
  void* out = nullptr;
  int64_t size = 0;
  ASSERT_TRUE(w.Close(&out, &size));
  const std::string whole(static_cast<const char*>(out), static_cast<size_t>(size));
  ZnxFree(out);
  ASSERT_LT(whole.size(), zeros.size() * sizeof(double) / 64) << "the arrays are compressed";

  {
    Opened f(whole);
    ASSERT_TRUE(f.ok) << f.status.GetErrorString();
    // A small file gets the floor of the budget, 64 MiB; both arrays fit.
    EXPECT_EQ(f.stream.GetArrayBudget(), int64_t(64) << 20);
    int32_t n = 0;
    ASSERT_TRUE(f.stream.OpenField("First"));
    f.stream.ReadDoubleArray(&n);
    EXPECT_EQ(n, int32_t(zeros.size()));
  }
  Opened f(whole);
  ASSERT_TRUE(f.ok) << f.status.GetErrorString();
  f.stream.SetInflatedArrayCap(int64_t(zeros.size() * sizeof(double)) * 3 / 2);
  int32_t n = 0;
  ASSERT_TRUE(f.stream.OpenField("First"));
  f.stream.ReadDoubleArray(&n);
  EXPECT_EQ(n, int32_t(zeros.size()));
  f.stream.CloseField();
  EXPECT_FALSE(f.status.Error());
  ASSERT_TRUE(f.stream.OpenField("Second"));
  f.stream.ReadDoubleArray(&n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(f.status.GetCode(), ZnxStatus::InvalidFile);
  EXPECT_NE(std::string(f.status.GetErrorString()).find("inflate to more than"), std::string::npos)
      << f.status.GetErrorString();
}

}  // namespace

namespace {

// The fields and values of the block a stream is in, as "Name=[a|b]" lines in name order.
std::string AsciiBlockFields(ZnxFieldStream& stream) {
  std::string listed;
  for (int32_t i = 0; i < stream.GetFieldNameCount(); ++i) {
    const std::string name = stream.GetFieldName(i);
    for (int32_t k = 0; k < stream.GetFieldCount(name.c_str()); ++k) {
      if (!stream.OpenField(name.c_str())) return listed + "(not opened: " + name + ")";
      listed += name + "=[";
      for (int32_t v = 0, count = stream.GetValueCount(); v < count; ++v) {
        listed += (v ? "|" : "") + std::string(stream.ReadString());
      }
      listed += "]\n";
      stream.CloseField();
    }
  }
  return listed;
}

// Where a line of an ASCII block splits into names and values, for the bytes that separate
// them: blanks and indentation, bytes from 128, zero bytes, '@', quotes and commas. Each text
// is read at the top of a file and inside a block.
TEST(ZnxFieldStreamDamageTest, AsciiLinesSplitIntoNamesAndValues) {
  const struct {
    const char* what;
    std::string lines;
    const char* fields;
  } cases[] = {
      {"indentation of blanks and tabs, a blank line, CR LF", " \t \tA: 1, 2\r\n \t\r\n\t\tB: x\r\n",
       "A=[1|2]\nB=[x]\n"},
      {"bytes from 128 and zero bytes part values", std::string("A: 1\x80" "2\xff 3\0" "4\n", 13),
       "A=[1|2|3|4]\n"},
      {"a number before '@' that is no brace is no value", "A: 7@ 8\n", "A=[8]\n"},
      {"a quoted name", "\"Quoted Name\": 5\n", "Quoted Name=[5]\n"},
      {"a name of two words", "Two Words: 3\n", "Two Words=[3]\n"},
      {"a word before a quote, a comma or '@' is a value", "A: x \"q\", y ,z w @\n", "A=[x|q|y|z|w]\n"},
      {"a quote left open ends at the line's end", "A: \"abc\nB: 1\n", "A=[abc]\nB=[1]\n"},
      {"comment lines and braces in them", "\t; a comment { with a brace\nA: 1 ; not a comment\n",
       "A=[1|;|not|a|comment]\n"},
      {"braces in quotes, in a block of its own", "A: \"x{y\" 1\nB: {\n\tC: \"}\" 2\n\t; }\n\t\tD: 3\n}\nE: 4\n",
       "A=[x{y|1]\nB=[]\nE=[4]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      Opened f("; ZNX 6.1.0 project file\n" + c.lines, false);
      ASSERT_TRUE(f.ok) << f.status.GetErrorString();
      EXPECT_EQ(AsciiBlockFields(f.stream), c.fields);
    }
    Opened f("; ZNX 6.1.0 project file\nOuter: {\n" + c.lines + "}\n", false);
    ASSERT_TRUE(f.ok) << f.status.GetErrorString();
    ASSERT_TRUE(f.stream.OpenField("Outer"));
    ASSERT_TRUE(f.stream.EnterBlock());
    EXPECT_EQ(AsciiBlockFields(f.stream), c.fields);
  }
}

}  // namespace

namespace {

// An ASCII file longer than the 64 KiB its blocks are read by, from a file and from memory:
// blocks that run over the pieces' ends read whole, and nested blocks past the first piece
// are found where they are.
TEST(ZnxFieldStreamDamageTest, AsciiBlocksLongerThanOneReadPieceReadWhole) {
  std::string text = "; ZNX 6.1.0 project file\nBig: {\n";
  constexpr int kLines = 12000;  // about 140 KB
  for (int i = 0; i < kLines; ++i) {
    text += "\tV: " + std::to_string(i) + ", \"a text of some length\"\n";
    if (i % 1000 == 999) text += "\tInner: {\n\t\tW: " + std::to_string(i) + "\n\t}\n";
  }
  text += "}\nAfter: 1\n";
  ZnxTestFolder folder;
  const std::string path = folder.WriteFile("long.znx", text);
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "file" : "memory");
    ZnxStatus status;
    ZnxFieldStream r(&status, false);
    r.SetVersion7Mode(false);
    ASSERT_TRUE(fromFile ? r.OpenFile(path.c_str(), nullptr, false, true, nullptr)
                         : r.OpenMemory(text.data(), static_cast<int64_t>(text.size())))
        << status.GetErrorString();
    EXPECT_EQ(r.ReadIntField("After"), 1);
    ASSERT_TRUE(r.OpenField("Big"));
    ASSERT_TRUE(r.EnterBlock());
    ASSERT_EQ(r.GetFieldCount("V"), kLines);
    ASSERT_EQ(r.GetFieldCount("Inner"), kLines / 1000);
    for (int i = 0; i < kLines; ++i) {
      ASSERT_TRUE(r.OpenField("V")) << i;
      ASSERT_EQ(r.ReadInt(), i);
      ASSERT_STREQ(r.ReadString(), "a text of some length");
      r.CloseField();
    }
    for (int k = 0; k < kLines / 1000; ++k) {
      ASSERT_TRUE(r.OpenField("Inner")) << k;
      ASSERT_TRUE(r.EnterBlock()) << k;
      EXPECT_EQ(r.ReadIntField("W"), k * 1000 + 999);
      r.LeaveBlock();
      r.CloseField();
    }
  }
}

}  // namespace
