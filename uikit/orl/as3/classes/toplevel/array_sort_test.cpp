/*
 * Tests Array's sort and sortOn through the VM's native call path, mostly as table rows. Each row
 * gives a starting array and the arguments, and compares the returned value and the receiver
 * afterwards with Show's text. Native compare functions are defined at the top and wrapped as
 * method values. Two of them change the global gVictim array on their first call; SetUp clears
 * that array and the call counter. SortStringCompare is also checked directly. A Python model
 * script run as a child process prints cases, and each case is parsed token by token and compared
 * element by element.
 */
#include "uikit/orl/as3/classes/toplevel/array_sort.h"

#include "uikit/orl/as3/classes/toplevel/array_test_support.h"
#include "uikit/kernel/test_child_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

using Testing::I;

// Compare functions.
void NumericCompare(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value* argv) {
  // The sign of x - y gives the order. For (10, 9) the result is 1, so 10 goes after 9. A NaN
  // argument makes the result NaN.
  double x = 0, y = 0;
  argv[0].ToNumber(x);
  argv[1].ToNumber(y);
  result.SetNumber(x - y);
}
// Contradicts itself; the model script defines the same function.
void Contradicting(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value* argv) {
  // The result is not antisymmetric. For (1, 2): 7 + 6 = 13, 13 % 5 = 3, and 3 - 2 = 1. For (2,
  // 1): 14 + 3 = 17, 17 % 5 = 2, and 2 - 2 = 0. Non-negative inputs give -2..2. C++ % keeps a
  // negative dividend's sign, so negative inputs can reach -6.
  result.SetSInt32((argv[0].AsInt() * 7 + argv[1].AsInt() * 3) % 5 - 2);
}
// Reports every pair as equal. The rows below expect input order kept, and expect UniqueSort with
// this function still to return the array rather than null.
void AlwaysZero(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) { result.SetSInt32(0); }
// Raises RangeError 1125 and never sets result. It serves both as a compare function and as an
// object's toString.
void CompareThrows(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) { vm.ThrowRangeError(VM::Error(vm, 1125)); }

// The array a compare function changes while it is being sorted, and how often it was called.
ArrayInstance* gVictim = nullptr;
// SetUp resets this, and the loop resets it before each sort, so only the first comparison of a
// sort changes gVictim.
int gCalls = 0;
// Appends 1000 elements on the first call only, then compares numerically. The test expects the
// receiver to end with exactly its 40 original elements.
void PushesWhileSorting(const MethodThunkEntry& entry, VM& vm, const Value& self, Value& result, unsigned argc, Value* argv) {
  if (gCalls++ == 0) {
    for (int32_t i = 0; i < 1000; ++i) gVictim->Append(Value(-i));
  }
  NumericCompare(entry, vm, self, result, argc, argv);
}
void EmptiesWhileSorting(const MethodThunkEntry& entry, VM& vm, const Value& self, Value& result, unsigned argc, Value* argv) {
  // Cuts the receiver's storage to length 0 on the first call; later calls only compare.
  if (gCalls++ == 0) gVictim->GetStorage().Resize(0);
  NumericCompare(entry, vm, self, result, argc, argv);
}

// One packed signature shared by every compare-function entry below.
constexpr uint32_t kTwoArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);
const MethodThunkEntry kNumericCompare = {&NumericCompare, kUntypedArgs, "compare", nullptr, kTwoArgs, nullptr};
const MethodThunkEntry kContradicting = {&Contradicting, kUntypedArgs, "contradicting", nullptr, kTwoArgs, nullptr};
const MethodThunkEntry kAlwaysZero = {&AlwaysZero, kUntypedArgs, "zero", nullptr, kTwoArgs, nullptr};
const MethodThunkEntry kCompareThrows = {&CompareThrows, kUntypedArgs, "throws", nullptr, kTwoArgs, nullptr};
const MethodThunkEntry kPushes = {&PushesWhileSorting, kUntypedArgs, "pushes", nullptr, kTwoArgs, nullptr};
const MethodThunkEntry kEmpties = {&EmptiesWhileSorting, kUntypedArgs, "empties", nullptr, kTwoArgs, nullptr};

// Clears the mutation globals before each test, so a pointer from an earlier test is never used.
class ArraySortTest : public Testing::ArrayTest {
 protected:
  void SetUp() override {
    ArrayTest::SetUp();
    gVictim = nullptr;
    gCalls = 0;
  }
  Value S(const char* text) { return StrValue(text); }
};

TEST_F(ArraySortTest, SortRows) {
  const Value u;
  const Value cmp = Method(kNumericCompare);
  struct Row {
    std::vector<Value> start;
    uint64_t length;  // 0: as many as the elements
    std::vector<Value> args;
    std::string result;
    std::string after;
  };
  const std::vector<Value> ten = {I(10), I(9), I(1)};
  // Without options, elements compare as text: "1" < "10" < "9". A string "16" as the argument
  // gives the same order as Sort_Numeric. Under case folding, "A" and "a" tie and keep their
  // order, so UniqueSort finds a duplicate, returns null and leaves the receiver as it was.
  const Row rows[] = {
      {ten, 0, {}, "[1,10,9]", "[1,10,9]"},
      {ten, 0, {I(Sort_Numeric)}, "[1,9,10]", "[1,9,10]"},
      {ten, 0, {I(Sort_Numeric | Sort_Descending)}, "[10,9,1]", "[10,9,1]"},
      {ten, 0, {S("16")}, "[1,9,10]", "[1,9,10]"},
      {ten, 0, {Value::GetNull()}, "[1,10,9]", "[1,10,9]"},
      {ten, 0, {Value::GetNull(), Value(16.0)}, "[1,9,10]", "[1,9,10]"},
      {ten, 0, {cmp, I(Sort_Descending)}, "[10,9,1]", "[10,9,1]"},
      {ten, 0, {cmp, I(Sort_Numeric | Sort_ReturnIndexedArray)}, "[2,1,0]", "[10,9,1]"},
      {{S("b"), S("A"), S("a")}, 0, {}, "[A,a,b]", "[A,a,b]"},
      {{S("b"), S("A"), S("a")}, 0, {I(Sort_CaseInsensitive)}, "[A,a,b]", "[A,a,b]"},
      {{S("b"), S("A"), S("a")}, 0, {I(Sort_CaseInsensitive | Sort_Descending)}, "[b,A,a]", "[b,A,a]"},
      {{S("b"), S("A"), S("a")}, 0, {I(Sort_CaseInsensitive | Sort_UniqueSort)}, "null", "[b,A,a]"},
      {{S("b"), S("c"), S("a")}, 0, {I(Sort_ReturnIndexedArray)}, "[2,0,1]", "[b,c,a]"},
      // undefined sorts as its text; holes past the elements stay holes at the end.
      {{u, S("t"), S("v")}, 0, {}, "[t,u,v]", "[t,u,v]"},
      {{I(3), I(1)}, 5, {}, "[1,3,_,_,_]", "[1,3,_,_,_]"},
      {{I(3), I(1), I(2)}, 0, {I(Sort_UniqueSort)}, "[1,2,3]", "[1,2,3]"},
      {{I(1), I(2), I(1)}, 0, {I(Sort_UniqueSort | Sort_Numeric)}, "null", "[1,2,1]"},
      // A compare function never makes two elements equal: +0 keeps x after y.
      {{I(3), I(1), I(2)}, 0, {Method(kAlwaysZero)}, "[3,1,2]", "[3,1,2]"},
      {{I(1), I(1)}, 0, {Method(kAlwaysZero), I(Sort_UniqueSort)}, "[1,1]", "[1,1]"},
      {{}, 0, {}, "[]", "[]"},
  };
  for (const Row& row : rows) {
    ArrayInstance* array = Make(row.start);
    // A nonzero length extends the array past its elements with holes. The row with length 5 and
    // two elements adds three "_".
    if (row.length) array->GetStorage().Resize(row.length);
    const std::string before = Show(Value(array));
    const Value result = Call("sort", Value(array), row.args);
    // -1 means no error was raised during the call.
    EXPECT_EQ(TakeErrorId(), -1) << before;
    EXPECT_EQ(Show(result), row.result) << before << " with " << row.args.size() << " arguments";
    EXPECT_EQ(Show(Value(array)), row.after) << before << " with " << row.args.size() << " arguments";
  }

  // Elements past the dense run are gathered too.
  ArrayInstance* sparse = Make({I(5)});
  // Index 3 is set past a one-element dense run, leaving holes at 1 and 2. The sort gathers 1 and
  // 5 to the front and keeps the length at 4.
  sparse->GetStorage().Set(3, I(1));
  Call("sort", Value(sparse), {});
  EXPECT_EQ(Show(Value(sparse)), "[1,5,_,_]");
}

TEST_F(ArraySortTest, SortOnRows) {
  const Value p = Obj("p", {{"a", I(2)}, {"b", S("y")}});
  const Value q = Obj("q", {{"a", I(10)}, {"b", S("x")}});
  const Value r = Obj("r", {{"a", I(2)}, {"b", S("x")}});
  const Value none = Obj("n", {{"b", S("z")}});
  const Value fields = MakeValue({S("a"), S("b")});
  struct Row {
    std::vector<Value> start;
    std::vector<Value> args;
    std::string result;
    std::string after;
  };
  // Without options, field "a" compares as text, so q's "10" comes before "2". The fields ["a",
  // "b"] with options [Numeric, 0] break the p/r tie on a by b, and "x" < "y" gives r, p, q.
  const Row rows[] = {
      {{p, q, r}, {S("a")}, "[q,p,r]", "[q,p,r]"},
      {{p, q, r}, {S("a"), I(Sort_Numeric)}, "[p,r,q]", "[p,r,q]"},
      {{p, q, r}, {S("a"), I(Sort_Numeric | Sort_Descending)}, "[q,p,r]", "[q,p,r]"},
      {{p, q, r}, {fields, MakeValue({I(Sort_Numeric), I(0)})}, "[r,p,q]", "[r,p,q]"},
      // An options array of another length means options 0 for every field.
      {{p, q, r}, {fields, MakeValue({I(Sort_Numeric)})}, "[q,r,p]", "[q,r,p]"},
      // A missing field compares equal: those elements stay where the comparisons leave them.
      {{p, none, q}, {S("a"), I(Sort_Numeric)}, "[p,n,q]", "[p,n,q]"},
      {{q, p}, {S("a"), I(Sort_Numeric | Sort_ReturnIndexedArray)}, "[1,0]", "[q,p]"},
      {{p, r}, {S("a"), I(Sort_Numeric | Sort_UniqueSort)}, "null", "[p,r]"},
      {{p, r}, {fields, MakeValue({I(Sort_Numeric | Sort_UniqueSort), I(0)})}, "[r,p]", "[r,p]"},
      {{q, p}, {MakeValue({})}, "[q,p]", "[q,p]"},
  };
  for (const Row& row : rows) {
    ArrayInstance* array = Make(row.start);
    const std::string before = Show(Value(array));
    const Value result = Call("sortOn", Value(array), row.args);
    EXPECT_EQ(TakeErrorId(), -1) << before;
    EXPECT_EQ(Show(result), row.result) << before << " with " << Show(row.args[0]);
    EXPECT_EQ(Show(Value(array)), row.after) << before << " with " << Show(row.args[0]);
  }
  // sortOn with no field name raises error 1063.
  Call("sortOn", MakeValue({p}), {});
  EXPECT_EQ(TakeErrorId(), 1063);
}

// Compare functions that change the array while it is sorted, or throw: the sort works on its
// own copies, so nothing is read from freed storage and no element is lost.
TEST_F(ArraySortTest, CompareFunctionsThatChangeTheArrayOrThrow) {
  for (const MethodThunkEntry* entry : {&kPushes, &kEmpties}) {
    std::vector<Value> elements;
    // 17 and 40 share no factor, so (i * 17) % 40 is a permutation of 0..39 (0, 17, 34, 11, ...).
    // A correct sort must give exactly 0..39.
    for (int32_t i = 0; i < 40; ++i) elements.push_back(I((i * 17) % 40));
    gVictim = Make(elements);
    gCalls = 0;
    Call("sort", Value(gVictim), {Method(*entry)});
    EXPECT_EQ(TakeErrorId(), -1);
    ASSERT_EQ(gVictim->GetLength(), 40u) << entry->name;
    for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(gVictim->At(uint32_t(i)).AsInt(), i) << entry->name;
  }
  ArrayInstance* array = Make({I(3), I(1), I(2), I(1)});
  // When the compare function throws, the result stays undefined. The sum 3 + 1 + 2 + 1 = 7 checks
  // that no element was lost or duplicated, though their order may differ.
  const Value result = Call("sort", Value(array), {Method(kCompareThrows)});
  EXPECT_EQ(TakeErrorId(), 1125);
  EXPECT_TRUE(result.IsUndefined());
  int32_t sum = 0;
  for (uint32_t i = 0; i < 4; ++i) sum += array->At(i).AsInt();
  EXPECT_EQ(sum, 7);
  // A conversion that throws leaves the receiver as it was.
  const Value bad = NewObject();
  // The default sort converts elements to text, so this object's toString raises 1125 during the
  // sort.
  ASSERT_TRUE(bad.GetObject()->SetProperty(Public("toString"), Method(kCompareThrows)));
  ArrayInstance* withBad = Make({I(2), bad, I(1)});
  Call("sort", Value(withBad), {});
  EXPECT_EQ(TakeErrorId(), 1125);
  EXPECT_EQ(withBad->At(0).AsInt(), 2);
  EXPECT_EQ(withBad->At(2).AsInt(), 1);
}

TEST_F(ArraySortTest, StringOrders) {
  struct Row {
    const char* a;
    const char* b;
    bool descending, fold, collate;
    int expected;
  };
  // "B" vs "a" in byte order is 0x42 < 0x61, giving -1. With folding, "b" > "a" gives 1. The
  // descending flag flips the sign.
  const Row rows[] = {
      {"a", "b", false, false, false, -1},
      {"a", "b", true, false, false, 1},
      {"B", "a", false, false, false, -1},
      {"B", "a", false, true, false, 1},
      {"_", "A", false, true, false, -1},  // folding goes to lower case, as the C library does
      {"ab", "a", false, false, false, 1},
      {"\xC3\xA9", "\xC3\xA9", false, false, false, 0},
      {"\xC3\x89", "\xC3\xA9", false, true, false, -1},  // only ASCII letters fold
      // Bytes put U+FFFD after U+10348; UTF-16 units put the surrogate 0xD800 before 0xFFFD.
      {"\xEF\xBF\xBD", "\xF0\x90\x8D\x88", false, false, false, -1},
      {"\xEF\xBF\xBD", "\xF0\x90\x8D\x88", false, false, true, 1},
      {"\xEF\xBF\xBD", "\xF0\x90\x8D\x88", true, false, true, -1},
      {"A", "a", false, true, true, 0},
  };
  for (const Row& row : rows) {
    const ASString a = Str(row.a);
    const ASString b = Str(row.b);
    EXPECT_EQ(SortStringCompare(a.GetNode(), b.GetNode(), row.descending, row.fold, row.collate), row.expected)
        << row.a << " " << row.b << " " << row.descending << row.fold << row.collate;
  }
}

// One token of the model script: i<int>, d<hex float>, dnan, s<hex UTF-8>.
Value ReadToken(const std::string& token, ASStringManager* strings) {
  // Tokens come from stream extraction and so are never empty. Any first letter other than 'i' or
  // 'd' is read as a string.
  switch (token[0]) {
    case 'i':
      return Value(int32_t(std::stol(token.substr(1))));
    case 'd':
      // strtod reads the text after 'd', which accepts the hex float form. "dnan" maps to a NaN.
      return Value(token == "dnan" ? std::nan("") : std::strtod(token.c_str() + 1, nullptr));
    default: {
      std::string text;
      // Each pair of hex digits becomes one byte, so "s6162" gives "ab". An odd trailing digit is
      // dropped.
      for (size_t i = 1; i + 1 < token.size(); i += 2) text += char(std::stoi(token.substr(i, 2), nullptr, 16));
      return Value(ASString(strings->CreateString(text.c_str(), text.size())));
    }
  }
}

bool SameElement(const Value& a, const Value& b) {
  // A NaN is never strictly equal to itself, so two NaN numbers count as the same element.
  if (a.GetKind() == Value::Kind_Number && b.GetKind() == Value::Kind_Number && std::isnan(a.AsNumber())) {
    return std::isnan(b.AsNumber());
  }
  return Value::StrictEqual(a, b);
}

// Distinct keys against Python's sorted(); ties, NaN keys, a contradicting compare function and
// uniqueness against the sort's algorithm transcribed in Python.
TEST_F(ArraySortTest, AgreesWithPythonAndTheModel) {
  const std::string script = std::string(VISTREL_TESTDATA_DIR) + "/quicksort_model.py";
  const Calyxa::Testing::ChildResult model =
      Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, "124", "80"});
  ASSERT_EQ(model.ExitCode, 0) << model.Output;
  std::istringstream lines(model.Output);
  std::string header, in, out;
  int cases = 0;
  // Reads cases as triplets of header, input and output lines. It stops at the first incomplete
  // triplet.
  while (std::getline(lines, header) && std::getline(lines, in) && std::getline(lines, out)) {
    ++cases;
    std::istringstream h(header);
    std::string word, kind;
    uint32_t options = 0;
    // The header's first word is skipped. kind "fn" selects the contradicting compare function,
    // and options holds the numeric sort flags.
    h >> word >> kind >> options;
    std::vector<Value> elements;
    std::istringstream tokens(in);
    tokens >> word;
    for (std::string t; tokens >> t;) elements.push_back(ReadToken(t, strings));
    ArrayInstance* array = Make(elements);
    const std::string before = Show(Value(array));
    std::vector<Value> args;
    // The compare function goes before the options, as sort(compareFunction, options) takes them.
    if (kind == "fn") args.push_back(Method(kContradicting));
    args.push_back(I(int32_t(options)));
    const Value result = Call("sort", Value(array), args);
    const std::string where = header + " on " + before.substr(0, 300);
    ASSERT_EQ(TakeErrorId(), -1) << where;
    // The model prints "out null" when UniqueSort finds a tie. The receiver must then be
    // untouched.
    if (out == "out null") {
      EXPECT_TRUE(result.IsNullObject()) << where;
      EXPECT_EQ(Show(Value(array)), before) << where;
      continue;
    }
    ArrayInstance* sorted = AsArray(result);
    ASSERT_TRUE(sorted) << where;
    // An indexed result is a new array of positions and leaves the receiver alone. Otherwise the
    // receiver is sorted in place and returned itself.
    if (options & Sort_ReturnIndexedArray) {
      EXPECT_NE(sorted, array) << where;
      EXPECT_EQ(Show(Value(array)), before) << where;
    } else {
      EXPECT_EQ(sorted, array) << where;
    }
    std::istringstream expected(out);
    expected >> word;
    uint32_t i = 0;
    for (std::string t; expected >> t; ++i) {
      ASSERT_TRUE(SameElement(sorted->At(i), ReadToken(t, strings))) << where << "\nelement " << i << ": "
                                                                             << Show(Value(sorted)).substr(0, 300);
    }
    // The length check catches elements beyond the expected tokens.
    EXPECT_EQ(sorted->GetLength(), i) << where;
  }
  // The script's arguments 124 and 80 are expected to yield 80 × 8 cases.
  EXPECT_EQ(cases, 80 * 8);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
