/*
 * Tests the library's growable arrays and the kit's hash table. The capacity rows are traced from
 * the growth and shrink rules, the edit test walks one array through inserts, removals and a
 * reverse, and the counted-pointer test checks that tagged entries are never released. The
 * class-name hash is checked against a Python program run as a child process, which must exit with
 * 0.
 */
#include "uikit/orl/as3/classes/toplevel/library_arrays.h"

#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Calyxa::Orl::AS3 {
namespace {

using LibraryArraysTest = Testing::VMTest;

TEST_F(LibraryArraysTest, ValueArraysGrowByAQuarterAndShrinkBelowHalf) {
  struct Row {
    size_t from, to, capacity;
  };
  // An empty array resized to 10 holds 12; back to 7 it keeps 12; to 3 (below half) it holds 4.
  const Row rows[] = {{0, 10, 12}, {10, 7, 12}, {10, 3, 4}, {0, 1, 4}, {0, 0, 0}};
  for (const Row& row : rows) {
    ValueArray values;
    ASSERT_TRUE(values.Resize(row.from));
    // Each element holds the string of its index, so the checks below can tell kept values from
    // new ones.
    for (size_t i = 0; i < row.from; ++i) values[i] = StrValue(std::to_string(i).c_str());
    ASSERT_TRUE(values.Resize(row.to));
    EXPECT_EQ(values.GetCapacity(), row.capacity) << row.from << " -> " << row.to;
    for (size_t i = 0; i < row.to; ++i) {
      // Kept elements keep their values; new ones are undefined, never left unset.
      if (i < row.from) {
        EXPECT_STREQ(values[i].AsString().ToCStr(), std::to_string(i).c_str());
      } else {
        EXPECT_TRUE(values[i].IsUndefined());
      }
    }
  }
}

TEST_F(LibraryArraysTest, ValueArrayEdits) {
  ValueArray values;
  for (int32_t i = 0; i < 5; ++i) ASSERT_TRUE(values.PushBack(Value(i)));
  // The array becomes [head, 0, 1, 2, 3, 4].
  ASSERT_TRUE(values.InsertAt(0, StrValue("head")));
  // Index 6 equals the size, so this appends; the value is read from the array while it may be
  // reallocated.
  ASSERT_TRUE(values.InsertAt(6, values[0]));  // an element of the array itself, at the end
  // An index past the size fails and leaves the array as it was.
  EXPECT_FALSE(values.InsertAt(9, Value()));
  ASSERT_EQ(values.GetSize(), 7u);
  EXPECT_STREQ(values[6].AsString().ToCStr(), "head");
  const size_t capacity = values.GetCapacity();
  // Leaves [head, 3, 4, head]; the test expects removals to keep the capacity until the array
  // empties.
  values.RemoveRange(1, 3);  // 0, 1, 2 go
  ASSERT_EQ(values.GetSize(), 4u);
  EXPECT_EQ(values.GetCapacity(), capacity);
  EXPECT_EQ(values[1].AsInt(), 3);
  // Gives [head, 4, 3, head].
  values.Reverse();
  EXPECT_STREQ(values[0].AsString().ToCStr(), "head");
  EXPECT_EQ(values[1].AsInt(), 4);
  EXPECT_STREQ(values[3].AsString().ToCStr(), "head");
  values.RemoveAt(0);
  EXPECT_EQ(values.GetCapacity(), capacity);
  values.RemoveRange(0, 3);
  EXPECT_EQ(values.GetSize(), 0u);
  EXPECT_EQ(values.GetCapacity(), 0u);
  ValueArray one;
  ASSERT_TRUE(one.PushBack(StrValue("only")));
  one.RemoveAt(0);
  EXPECT_EQ(one.GetCapacity(), 0u);  // the last element going frees the storage
}

TEST_F(LibraryArraysTest, GcPtrArraysSkipUncountedEntries) {
  GcPtrArray<Object, ContainerHeap::Global> objects;
  Value a = NewObject();
  Value b = NewObject();
  Object* counted = a.GetObject();
  Object* borrowed = b.GetObject();
  const int32_t countedRefs = counted->GetRefCount();
  const int32_t borrowedRefs = borrowed->GetRefCount();
  ASSERT_TRUE(objects.Resize(2));
  objects[0].SetPtr(counted);
  *objects[1].GetRawAddress() = reinterpret_cast<GcObject*>(reinterpret_cast<uintptr_t>(borrowed) | 1);
  EXPECT_EQ(counted->GetRefCount(), countedRefs + 1);
  // Clearing releases the counted entry only; the borrowed object's count must stay where it was.
  ASSERT_TRUE(objects.Resize(0));
  EXPECT_EQ(counted->GetRefCount(), countedRefs);
  EXPECT_EQ(borrowed->GetRefCount(), borrowedRefs);
}

TEST_F(LibraryArraysTest, HashTableCapacities) {
  using Table = HashTable<uint32_t, std::shared_ptr<int>, IntHash4>;
  struct Row {
    size_t requested, capacity;
  };
  // Capacities are powers of two, never below 8: 5 gives 8, 9 gives 16, 1000 gives 1024.
  const Row rows[] = {{5, 8}, {8, 8}, {9, 16}, {1000, 1024}, {1, 8}};
  for (const Row& row : rows) {
    Table table;
    ASSERT_TRUE(table.SetCapacity(row.requested));
    EXPECT_EQ(table.GetCapacity(), row.capacity) << row.requested;
    ASSERT_TRUE(table.SetCapacity(0));
    EXPECT_EQ(table.GetCapacity(), 0u);  // freed
  }
  // A rehash keeps every key and count, and moves the values without touching their counts.
  Table table;
  std::vector<std::shared_ptr<int>> held;
  for (uint32_t i = 0; i < 300; ++i) {
    held.push_back(std::make_shared<int>(int(i)));
    // Keys spaced by 7919 spread over many buckets.
    ASSERT_TRUE(table.Add(i * 7919, held.back()));
  }
  ASSERT_TRUE(table.SetCapacity(4096));
  EXPECT_EQ(table.GetSize(), 300u);
  for (uint32_t i = 0; i < 300; ++i) {
    std::shared_ptr<int>* value = table.Get(i * 7919);
    ASSERT_NE(value, nullptr) << i;
    EXPECT_EQ(**value, int(i));
    // Two owners: the held vector and the table.
    EXPECT_EQ(held[i].use_count(), 2);
  }
  // Grown to 16 just before the eighth insertion: five times seven exceeds four times eight.
  Table names;
  for (uint32_t i = 0; i < 7; ++i) ASSERT_TRUE(names.Add(i, nullptr));
  EXPECT_EQ(names.GetCapacity(), 8u);
  ASSERT_TRUE(names.Add(7, nullptr));
  EXPECT_EQ(names.GetCapacity(), 16u);
}

TEST_F(LibraryArraysTest, ClassNameHashAgainstPython) {
  // The last name is raw UTF-8 bytes; both sides hash the same bytes.
  const char* const names[] = {"", "Point", "Sprite", "Vector$int", "DisplayObjectContainer", "\xC3\xA9t\xC3\xA9"};
  // The script repeats HashClassName's steps, reading bytes from last to first; the modulo matches
  // the wraparound of uint64_t.
  std::string script =
      "import sys\n"
      "for name in sys.argv[1:]:\n"
      "    h = 5381\n"
      "    for b in reversed(name.encode('utf-8')):\n"
      "        h = ((h * 33) ^ b) % (1 << 64)\n"
      "    print(h)\n";
  std::vector<std::string> args = {Calyxa::Testing::Python3(), "-c", script};
  for (const char* name : names) args.push_back(name);
  const Calyxa::Testing::ChildResult result = Calyxa::Testing::RunChildProcess(args);
  ASSERT_EQ(result.ExitCode, 0);
  std::string expected;
  for (const char* name : names) expected += std::to_string(LibraryGlobal::HashClassName(name)) + "\n";
  EXPECT_EQ(result.Output, expected);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
