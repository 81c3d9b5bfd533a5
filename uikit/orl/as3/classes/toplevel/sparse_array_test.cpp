#include "uikit/orl/as3/classes/toplevel/sparse_array.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

using SparseArrayTest = Testing::VMTest;

int32_t Int(const SparseArray& a, uint64_t i) { return a.At(i).IsUndefined() ? -1 : a.At(i).AsInt(); }

// The representation the storage must keep whatever it went through.
void ExpectInvariants(SparseArray& a) {
  ASSERT_LE(a.GetDenseSize(), a.GetLength());
  uint64_t low = UINT64_MAX, high = 0;
  a.ForEachSparse([&](uint64_t key, const Value&) {
    EXPECT_GT(key, a.GetDenseSize());
    EXPECT_LT(key, a.GetLength());
    low = std::min(low, key);
    high = std::max(high, key);
  });
  if (a.GetSparseCount() == 0) {
    EXPECT_EQ(a.GetLowSparseIndex(), 0u);
    EXPECT_EQ(a.GetHighSparseIndex(), 0u);
  } else {
    EXPECT_EQ(a.GetLowSparseIndex(), low);
    EXPECT_EQ(a.GetHighSparseIndex(), high);
  }
}

TEST_F(SparseArrayTest, StoresMoveBetweenDenseRunAndHash) {
  SparseArray a;
  ASSERT_TRUE(a.Set(0, Value(10)) && a.Set(1, Value(11)));
  EXPECT_EQ(a.GetDenseSize(), 2u);
  ASSERT_TRUE(a.Set(5, Value(15)));
  EXPECT_EQ(a.GetSparseCount(), 1u);
  EXPECT_EQ(a.GetLowSparseIndex(), 5u);
  EXPECT_EQ(a.GetHighSparseIndex(), 5u);
  EXPECT_EQ(a.GetLength(), 6u);
  for (uint64_t i : {2, 3, 4}) ASSERT_TRUE(a.Set(i, Value(int32_t(10 + i))));
  // The store at 4 reaches the key 5, which joins the dense run.
  EXPECT_EQ(a.GetDenseSize(), 6u);
  EXPECT_EQ(a.GetSparseCount(), 0u);
  EXPECT_TRUE(a.IsDense());

  // Deleting inside the dense run moves its tail beyond it and leaves a hole.
  ASSERT_TRUE(a.Set(10, Value(20)));
  a.DeleteRange(1, 1, true);
  EXPECT_EQ(a.GetDenseSize(), 1u);
  EXPECT_EQ(a.GetLength(), 11u);
  const int32_t expected[] = {10, -1, 12, 13, 14, 15, -1, -1, -1, -1, 20};
  for (uint64_t i = 0; i < 11; ++i) EXPECT_EQ(Int(a, i), expected[i]) << i;
  ExpectInvariants(a);

  // Resizing to exactly the highest key drops it; growing makes holes only.
  ASSERT_TRUE(a.Resize(10));
  EXPECT_EQ(a.GetHighSparseIndex(), 5u);
  ASSERT_TRUE(a.Resize(3));
  ASSERT_TRUE(a.Resize(SparseArray::kMaxLength));
  EXPECT_EQ(a.GetLength(), SparseArray::kMaxLength);
  EXPECT_EQ(Int(a, 2), 12);
  EXPECT_TRUE(a.At(SparseArray::kMaxLength - 1).IsUndefined());
  ExpectInvariants(a);
}

TEST_F(SparseArrayTest, LimitsOfTheIndexRange) {
  SparseArray a;
  // The last index makes the largest length; nothing goes beyond it.
  ASSERT_TRUE(a.Set(SparseArray::kMaxLength - 1, Value(1)));
  EXPECT_EQ(a.GetLength(), SparseArray::kMaxLength);
  EXPECT_FALSE(a.Set(SparseArray::kMaxLength, Value(2)));
  EXPECT_FALSE(a.PushBack(Value(2)));
  const Value two[] = {Value(2), Value(3)};
  EXPECT_FALSE(a.Insert(0, 2, two));
  EXPECT_FALSE(a.Resize(SparseArray::kMaxLength + 1));
  EXPECT_EQ(a.GetLength(), SparseArray::kMaxLength);
  // Reverse and enumeration of a nearly empty, maximal array follow its one key.
  ASSERT_TRUE(a.Reverse());
  EXPECT_EQ(Int(a, 0), 1);
  EXPECT_EQ(a.NextIndex(0), SparseArray::kNoIndex);
  ASSERT_TRUE(a.Reverse());
  EXPECT_EQ(a.NextIndex(-1), int64_t(SparseArray::kMaxLength - 1));
  // Deleting the whole range from a far start leaves the array short.
  a.DeleteRange(5, UINT64_MAX, false);
  EXPECT_EQ(a.GetLength(), 5u);
  EXPECT_EQ(a.GetSparseCount(), 0u);
}

TEST_F(SparseArrayTest, ElementsOfTheArrayItselfAsArguments) {
  SparseArray a;
  for (int32_t i = 0; i < 6; ++i) ASSERT_TRUE(a.PushBack(Value(i)));
  // Stores that move the storage while they read from it.
  ASSERT_TRUE(a.Insert(0, 1, &a.At(5)));
  ASSERT_TRUE(a.PushBack(a.At(0)));
  ASSERT_TRUE(a.AppendRange(a, 0, 3));
  const int32_t expected[] = {5, 0, 1, 2, 3, 4, 5, 5, 5, 0, 1};
  ASSERT_EQ(a.GetLength(), std::size(expected));
  for (uint64_t i = 0; i < a.GetLength(); ++i) EXPECT_EQ(Int(a, i), expected[i]) << i;

  SparseArray copy;
  ASSERT_TRUE(a.Set(100, Value(7)));
  ASSERT_TRUE(copy.Assign(a));
  a.DeleteRange(0, 200, false);
  EXPECT_EQ(a.GetLength(), 0u);
  EXPECT_EQ(copy.GetLength(), 101u);
  EXPECT_EQ(Int(copy, 100), 7);
  ExpectInvariants(copy);
}

// ---- the dict model ----

// Holds the model's elements as a map; absent keys are holes.
struct ModelState {
  uint64_t length = 0;
  std::map<uint64_t, int32_t> elements;
};

ModelState ReadState(std::istringstream& line) {
  ModelState state;
  line >> state.length;
  std::string pair;
  while (line >> pair) {
    const size_t colon = pair.find(':');
    state.elements[std::stoull(pair.substr(0, colon))] = int32_t(std::stol(pair.substr(colon + 1)));
  }
  return state;
}

// The array holds exactly the model's elements: the length, every index below a bound and every
// model key, no value where the model has a hole, and enumeration visits the model's keys in order.
void ExpectEqualsModel(SparseArray& a, const ModelState& model, const std::string& where) {
  SCOPED_TRACE(where);
  ASSERT_EQ(a.GetLength(), model.length);
  for (uint64_t i = 0; i < 40; ++i) {
    const auto found = model.elements.find(i);
    ASSERT_EQ(Int(a, i), found == model.elements.end() ? -1 : found->second) << "index " << i;
  }
  for (const auto& [key, v] : model.elements) ASSERT_EQ(Int(a, key), v) << "key " << key;
  a.ForEachSparse([&](uint64_t key, const Value& v) {
    EXPECT_TRUE(v.IsUndefined() || model.elements.count(key)) << "stray key " << key;
  });
  for (size_t i = 0; i < a.GetDenseSize(); ++i) {
    EXPECT_TRUE(a.At(i).IsUndefined() || model.elements.count(i)) << "stray dense " << i;
  }
  std::vector<uint64_t> visited;
  int64_t previous = -1;
  for (size_t guard = 0; guard <= a.GetDenseSize() + a.GetSparseCount(); ++guard) {
    const int64_t next = a.NextIndex(previous);
    if (next == SparseArray::kNoIndex) break;
    ASSERT_GT(next, previous);
    if (!a.At(uint64_t(next)).IsUndefined()) visited.push_back(uint64_t(next));
    previous = next;
  }
  std::vector<uint64_t> keys;
  for (const auto& entry : model.elements) keys.push_back(entry.first);
  EXPECT_EQ(visited, keys);
  ExpectInvariants(a);
}

TEST_F(SparseArrayTest, AgreesWithDictModel) {
  const std::string script = std::string(VISTREL_TESTDATA_DIR) + "/sparse_array_model.py";
  const Calyxa::Testing::ChildResult result =
      Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, "92", "500", "30"});
  ASSERT_EQ(result.ExitCode, 0) << result.Output;

  std::istringstream lines(result.Output);
  std::string text;
  std::unique_ptr<SparseArray> a;
  int sequence = 0;
  std::string last;
  while (std::getline(lines, text)) {
    std::istringstream line(text);
    std::string op;
    line >> op;
    if (op == "seq") {
      a = std::make_unique<SparseArray>();
      ++sequence;
      continue;
    }
    ASSERT_TRUE(a);
    const std::string where = "sequence " + std::to_string(sequence) + " after " + last;
    if (op == "state") {
      ExpectEqualsModel(*a, ReadState(line), where);
      if (HasFatalFailure()) return;
      continue;
    }
    last = text;
    uint64_t x = 0, y = 0, z = 0;
    if (op == "set") {
      line >> x >> y;
      a->Set(x, Value(int32_t(y)));
    } else if (op == "del") {
      line >> x >> y >> z;
      a->DeleteRange(x, y, z != 0);
    } else if (op == "resize") {
      line >> x;
      a->Resize(x);
    } else if (op == "push") {
      line >> x;
      a->PushBack(Value(int32_t(x)));
    } else if (op == "insert") {
      line >> x >> y >> z;
      std::vector<Value> values;
      for (uint64_t j = 0; j < y; ++j) values.emplace_back(int32_t(z + j));
      a->Insert(x, y, values.data());
    } else if (op == "cut") {
      line >> x >> y;
      SparseArray removed;
      a->CutRange(x, y, &removed);
      ASSERT_TRUE(std::getline(lines, text));
      std::istringstream expected(text);
      expected >> op;
      ExpectEqualsModel(removed, ReadState(expected), where + " (removed part)");
    } else if (op == "reverse") {
      a->Reverse();
    } else if (op == "next") {
      int64_t previous = 0;
      line >> previous;
      ASSERT_TRUE(std::getline(lines, text));
      std::istringstream expected(text);
      int64_t want = 0;
      expected >> op >> want;
      // Holes inside the dense run may be visited on the way; no element may be skipped.
      int64_t got = a->NextIndex(previous);
      while (got != SparseArray::kNoIndex && got != want && a->At(uint64_t(got)).IsUndefined()) got = a->NextIndex(got);
      EXPECT_EQ(got, want) << where;
    } else {
      FAIL() << "unknown line " << text;
    }
  }
  EXPECT_EQ(sequence, 500);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
