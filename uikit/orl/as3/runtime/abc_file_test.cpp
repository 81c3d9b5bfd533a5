/*
 * Tests the lowest reads an AbcFile offers. Varint decoding is checked against rows of bytes, each
 * with its expected result and length. String and namespace-set lookups are checked over a
 * constant pool that the test fills by hand with pointers into one small byte vector, so every
 * lookup decodes from those pointers and must stop at the vector's end. Body and parameter-count
 * lookups are checked on a file built by the test writer and read by AbcReader.
 */
#include "uikit/orl/as3/runtime/abc_file.h"

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/runtime/abc_reader.h"
#include "uikit/orl/as3/runtime/test_abc_writer.h"
#include "uikit/orl/as3/vm/abc_read.h"

#include <gtest/gtest.h>

#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

using AbcFileTest = Calyxa::Testing::KitTest;

// Each row gives the input bytes, whether the read succeeds and, on success, the value and how far
// the cursor moved. For example, {0x80, 0x01} carries 0 in its low seven bits and 1 in the next
// seven, giving 128 in two bytes.
TEST_F(AbcFileTest, VariableLengthIntegers) {
  struct Row {
    std::vector<uint8_t> bytes;
    bool ok;
    uint32_t value;
    size_t used;
  };
  const Row rows[] = {
      {{0x00}, true, 0, 1},
      {{0x7F}, true, 127, 1},
      {{0x80, 0x01}, true, 128, 2},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, true, 0xFFFFFFFF, 5},
      // The fifth byte ends the number whatever its top bit, and only its low four bits count.
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, true, 0xFFFFFFFF, 5},
      {{0x80, 0x80, 0x80, 0x80, 0x7F}, true, 0xF0000000, 5},
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, true, 0, 5},
      {{0x80}, false, 0, 1},
      {{}, false, 0, 0},
  };
  for (const Row& row : rows) {
    const uint8_t* cursor = row.bytes.data();
    uint32_t value = 0;
    // The end pointer is the vector's own end, so the empty row and the lone continuation byte
    // {0x80} check that a read running out of input fails.
    EXPECT_EQ(ReadVarint(cursor, row.bytes.data() + row.bytes.size(), value), row.ok);
    // Value and length are checked only on success; failing rows make no claim about where the
    // cursor stops.
    if (row.ok) {
      EXPECT_EQ(value, row.value);
      EXPECT_EQ(size_t(cursor - row.bytes.data()), row.used);
    }
  }
}

TEST_F(AbcFileTest, PoolEntriesStayInsideTheBytes) {
  // 0: the empty string; 1: "ok"; 4, 7, 9, 12: namespace sets; 14: a string of 9 bytes with none
  // left.
  const std::vector<uint8_t> bytes = {0, 2, 'o', 'k', 2, 1, 2, 1, 3, 0xC8, 0x01, 1, 1, 0, 9};
  // The file spans exactly these fifteen bytes, so every lookup below is bounded by the vector's
  // end.
  AbcFile* abc = new AbcFile(bytes.data(), uint32_t(bytes.size()), "pool");
  AbcConstPool& pool = abc->GetConstPool();
  for (const uint8_t* p : {&bytes[0], &bytes[1], &bytes[14]}) pool.strings.PushBack(p);
  // Three namespace entries make only indices 1 and 2 usable as set members: 0 is refused and 3 is
  // past the table.
  for (int i = 0; i < 3; ++i) pool.namespaces.PushBack({0, "", 0});
  // Set entry 0 is null, as the reader makes it, so asking for set 0 must fail like any other
  // lookup of entry 0.
  for (const uint8_t* p : {static_cast<const uint8_t*>(nullptr), &bytes[4], &bytes[7], &bytes[9], &bytes[12]}) {
    pool.namespaceSets.PushBack(p);
  }
  const char* text = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(abc->GetString(1, text, length));
  EXPECT_EQ(std::string(text, length), "ok");
  ASSERT_TRUE(abc->GetString(0, text, length));
  EXPECT_EQ(length, 0u);
  EXPECT_FALSE(abc->GetString(2, text, length));  // nine bytes announced, none left
  EXPECT_FALSE(abc->GetString(3, text, length));  // no such entry

  ArrayBuf<uint32_t> set;
  // Set 1 starts at byte 4: a count of 2, then namespaces 1 and 2, both inside the three-entry
  // table.
  ASSERT_TRUE(abc->GetNamespaceSet(1, set));
  ASSERT_EQ(set.GetSize(), 2u);
  EXPECT_EQ(set[0], 1u);
  EXPECT_EQ(set[1], 2u);
  EXPECT_FALSE(abc->GetNamespaceSet(2, set));  // names namespace 3 of three
  // Bytes 0xC8 0x01 form the varint 200 (0x48 + 128), far more members than the bytes after them.
  EXPECT_FALSE(abc->GetNamespaceSet(3, set));  // a count of 200 in a handful of bytes
  EXPECT_FALSE(abc->GetNamespaceSet(4, set));  // names namespace 0
  EXPECT_FALSE(abc->GetNamespaceSet(0, set));
  // Nine is past the five set entries.
  EXPECT_FALSE(abc->GetNamespaceSet(9, set));
  abc->Release();
}

TEST_F(AbcFileTest, BodiesNameTheirMethodsAndMethodsTheirParameterCounts) {
  Testing::AbcWriter w;
  Testing::AbcWriter::Method two;
  two.params = {0, 0};
  // This method has no parameters and no body, so it gives the defaults for a method without a
  // body.
  const uint32_t bodiless = w.AddMethod(Testing::AbcWriter::Method());
  const uint32_t withTwo = w.AddMethod(two);
  Testing::AbcWriter::Body body;
  body.method = withTwo;
  body.code = {0x47};  // returnvoid
  // The body is added before the script's initialiser, so body 0 belongs to withTwo and body 1 to
  // the method AddEmptyMethod adds.
  w.AddBody(body);
  Testing::AbcWriter::Script script;
  script.init = w.AddEmptyMethod();
  w.AddScript(script);
  const std::vector<uint8_t> bytes = w.Build();
  AbcFile* abc = new AbcFile(bytes.data(), uint32_t(bytes.size()), "methods");
  ASSERT_TRUE(AbcReader().ReadFile(*abc));
  EXPECT_EQ(abc->GetBodyMethodIndex(0), int64_t(withTwo));
  EXPECT_EQ(abc->GetBodyMethodIndex(1), int64_t(script.init));
  // -1 stands for a body index past the file's bodies.
  EXPECT_EQ(abc->GetBodyMethodIndex(2), -1);
  EXPECT_EQ(abc->GetMethodParamCount(withTwo), 2u);
  EXPECT_EQ(abc->GetMethodParamCount(bodiless), 0u);
  // An unknown method index yields 0 rather than a failure.
  EXPECT_EQ(abc->GetMethodParamCount(99), 0u);
  abc->Release();
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
