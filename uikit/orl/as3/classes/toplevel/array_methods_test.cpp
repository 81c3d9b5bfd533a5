/*
 * Tests the Array thunks in four ways: a table of edge cases, targeted tests, a Python dict model
 * and node. The table checks each call's shown result, the receiver afterwards and that no error
 * is pending. The targeted tests cover callbacks, subclass traits, toLocaleString and arrays of
 * the largest length that hold only a few elements. The two differential tests replay random
 * method sequences and compare every answer line by line. Callbacks are native MethodThunkEntry
 * rows made into callable values by Method.
 */
#include "uikit/orl/as3/classes/toplevel/array_methods.h"

#include "uikit/orl/as3/classes/toplevel/array_test_support.h"
#include "uikit/kernel/test_child_process.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

using Testing::I;

// Callbacks: each a native function of any number of arguments.
void ReturnFirst(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned argc, Value* argv) {
  // With no arguments the result is left as it came in. The walk passes the element first, so map
  // with this callback copies the array, and holes come through as undefined.
  if (argc) result = argv[0];
}
// These return ints, not Booleans. every and some read only the Boolean true and false, so 1 ends
// every at the first element with false, and 0 ends some at the first element with true.
void ReturnOne(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) { result.SetSInt32(1); }
void ReturnZero(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) { result.SetSInt32(0); }
// The walk passes the thisObject when one is given and the callback itself otherwise, so map with
// this callback shows which this was used.
void ReturnThis(const MethodThunkEntry&, VM&, const Value& thisValue, Value& result, unsigned, Value*) { result = thisValue; }
// AsInt is used here without any type check, so the Double, IsOdd, Below8 and Above8 callbacks are
// only handed arrays of ints.
void Double(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value* argv) { result.SetSInt32(argv[0].AsInt() * 2); }
void IsOdd(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value* argv) { result.SetBool(argv[0].AsInt() % 2 != 0); }
void Below8(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value* argv) { result.SetBool(argv[0].AsInt() < 8); }
void Above8(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value* argv) { result.SetBool(argv[0].AsInt() > 8); }
// The pending exception makes the walk break before anything is appended or delivered.
void Throws(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) { vm.ThrowRangeError(VM::Error(vm, 1125)); }
// Shortens the array it is handed (the third argument) to one element.
void Shortens(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value* argv) {
  // ArrayWalk rereads the length before each call, so after this runs at index 0 the loop
  // condition 1 < 1 fails and no later index is visited.
  AsArray(argv[2])->GetStorage().Resize(1);
  result.SetBool(true);
}

// Packed with the same arguments as kAny in array_methods.cpp, so the native callbacks accept any
// argument count.
constexpr uint32_t kAnyArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);
const MethodThunkEntry kReturnFirst = {&ReturnFirst, kUntypedArgs, "first", nullptr, kAnyArgs, nullptr};
const MethodThunkEntry kReturnOne = {&ReturnOne, kUntypedArgs, "one", nullptr, kAnyArgs, nullptr};
const MethodThunkEntry kReturnZero = {&ReturnZero, kUntypedArgs, "zero", nullptr, kAnyArgs, nullptr};
const MethodThunkEntry kReturnThis = {&ReturnThis, kUntypedArgs, "self", nullptr, kAnyArgs, nullptr};
const MethodThunkEntry kDouble = {&Double, kUntypedArgs, "double", nullptr, kAnyArgs, nullptr};
const MethodThunkEntry kIsOdd = {&IsOdd, kUntypedArgs, "odd", nullptr, kAnyArgs, nullptr};
const MethodThunkEntry kBelow8 = {&Below8, kUntypedArgs, "below8", nullptr, kAnyArgs, nullptr};
const MethodThunkEntry kAbove8 = {&Above8, kUntypedArgs, "above8", nullptr, kAnyArgs, nullptr};
const MethodThunkEntry kThrows = {&Throws, kUntypedArgs, "throws", nullptr, kAnyArgs, nullptr};
const MethodThunkEntry kShortens = {&Shortens, kUntypedArgs, "shortens", nullptr, kAnyArgs, nullptr};

class ArrayMethodsTest : public Testing::ArrayTest {};

TEST_F(ArrayMethodsTest, EdgeCasesOfEachMethod) {
  // A default Value is undefined; the rows show it as "u" inside arrays and as "undefined" as a
  // result.
  const Value u;
  const Value null = Value::GetNull();
  const auto f = [](const MethodThunkEntry& e) { return Method(e); };
  // One table row: the starting elements, the method name, its arguments, and the expected shown
  // result and shown receiver afterwards.
  struct Row {
    std::vector<Value> start;
    const char* method;
    std::vector<Value> args;
    std::string result;
    std::string after;
  };
  const std::vector<Value> five = {I(1), I(2), I(3), I(4), I(5)};
  const std::vector<Value> three = {I(1), I(2), I(3)};
  // Worked example: splice(-10, 2, 8, 9) on [1,2,3] gives StartIndex(-10, 3) = max(-7, 0) = 0. The
  // count is clamped from 3 to the asked 2, so [1,2] is cut and 8, 9 are inserted at 0, leaving
  // [8,9,3].
  const Row rows[] = {
      {{}, "pop", {}, "undefined", "[]"},
      {{}, "shift", {}, "undefined", "[]"},
      {three, "pop", {}, "3", "[1,2]"},
      {three, "shift", {}, "1", "[2,3]"},
      {{I(1)}, "unshift", {I(0), StrValue("x")}, "3", "[0,x,1]"},
      {{I(1)}, "push", {}, "1", "[1]"},
      {three, "reverse", {}, "[3,2,1]", "[3,2,1]"},
      // slice: no arguments copy everything; negative bounds count from the end; an end still
      // negative copies nothing; arguments are converted to int.
      {five, "slice", {}, "[1,2,3,4,5]", "[1,2,3,4,5]"},
      {five, "slice", {I(-2)}, "[4,5]", "[1,2,3,4,5]"},
      {five, "slice", {I(0), I(-10)}, "[]", "[1,2,3,4,5]"},
      {five, "slice", {I(1), I(3)}, "[2,3]", "[1,2,3,4,5]"},
      {five, "slice", {I(3), I(1)}, "[]", "[1,2,3,4,5]"},
      {five, "slice", {I(-100)}, "[1,2,3,4,5]", "[1,2,3,4,5]"},
      {five, "slice", {Value(1.9), StrValue("3")}, "[2,3]", "[1,2,3,4,5]"},
      // splice: a start past the length inserts at the end; one argument removes the rest; no
      // argument removes everything; a negative count removes nothing.
      {three, "splice", {I(1)}, "[2,3]", "[1]"},
      {three, "splice", {I(1), I(0), StrValue("x")}, "[]", "[1,x,2,3]"},
      {three, "splice", {I(10), I(0), StrValue("x")}, "[]", "[1,2,3,x]"},
      {{I(1), I(2), I(3), I(4)}, "splice", {I(-2), I(1)}, "[3]", "[1,2,4]"},
      {three, "splice", {I(-10), I(2), I(8), I(9)}, "[1,2]", "[8,9,3]"},
      {three, "splice", {}, "[1,2,3]", "[]"},
      {three, "splice", {I(1), I(-1)}, "[]", "[1,2,3]"},
      {three, "splice", {I(1), Value(std::numeric_limits<double>::quiet_NaN()), StrValue("x")}, "[]", "[1,x,2,3]"},
      {three, "splice", {I(1), Value(1.9)}, "[2]", "[1,3]"},
      // indexOf and lastIndexOf: strict equality (numbers by value, no conversion of texts); a
      // start still negative after adding the length searches from the first element.
      {five, "indexOf", {I(3)}, "2", "[1,2,3,4,5]"},
      {five, "indexOf", {Value(3.0)}, "2", "[1,2,3,4,5]"},
      {five, "indexOf", {StrValue("3")}, "-1", "[1,2,3,4,5]"},
      {five, "indexOf", {I(3), I(-100)}, "2", "[1,2,3,4,5]"},
      {five, "indexOf", {I(3), I(-3)}, "2", "[1,2,3,4,5]"},
      {five, "indexOf", {I(3), I(3)}, "-1", "[1,2,3,4,5]"},
      {{I(1), I(2), I(1)}, "lastIndexOf", {I(1)}, "2", "[1,2,1]"},
      {{I(1), I(2), I(1)}, "lastIndexOf", {I(1), I(1)}, "0", "[1,2,1]"},
      {{I(1), I(2), I(1)}, "lastIndexOf", {I(1), I(-1)}, "2", "[1,2,1]"},
      {{I(1), I(2), I(1)}, "lastIndexOf", {I(1), I(-10)}, "-1", "[1,2,1]"},
      {{I(1), u, I(1)}, "indexOf", {u}, "1", "[1,u,1]"},
      // join: undefined and null add no text; an undefined separator is the text "undefined".
      {{u, null}, "join", {}, ",", "[u,null]"},
      {{I(1), I(2)}, "join", {u}, "1undefined2", "[1,2]"},
      {{I(1), I(2)}, "join", {null}, "1null2", "[1,2]"},
      // concat spreads a single Array argument only.
      {{I(1)}, "concat", {}, "[1]", "[1]"},
      {{I(1)}, "concat", {MakeValue({I(2), I(3)})}, "[1,2,3]", "[1]"},
      {{I(1)}, "concat", {MakeValue({I(2)}), MakeValue({I(3)})}, "[1,[2],[3]]", "[1]"},
      {{I(1)}, "concat", {I(5), StrValue("x")}, "[1,5,x]", "[1]"},
      // The callback methods: every and some read only the Boolean true and false; no callback
      // ends them at once; holes reach the callback as undefined.
      {{}, "every", {f(kReturnZero)}, "true", "[]"},
      {{I(1)}, "every", {f(kReturnOne)}, "false", "[1]"},
      {{I(1)}, "some", {f(kReturnZero)}, "true", "[1]"},
      {{}, "some", {f(kReturnOne)}, "false", "[]"},
      {{I(1)}, "every", {null}, "false", "[1]"},
      {{I(1)}, "filter", {null}, "[]", "[1]"},
      {{I(1)}, "map", {u}, "[]", "[1]"},
      {{I(1), u, I(3)}, "map", {f(kReturnFirst)}, "[1,u,3]", "[1,u,3]"},
      {{I(1), I(2), I(3)}, "filter", {f(kIsOdd)}, "[1,3]", "[1,2,3]"},
      {{I(1), I(2)}, "map", {f(kReturnThis), StrValue("t")}, "[t,t]", "[1,2]"},
      {{I(1), I(2), I(3)}, "forEach", {f(kShortens)}, "undefined", "[1]"},
  };
  // Each row builds a fresh array, so rows cannot affect one another.
  for (const Row& row : rows) {
    ArrayInstance* array = Make(row.start);
    const Value result = Call(row.method, Value(array), row.args);
    // Names the row in failure messages, since rows have no labels of their own.
    const std::string where = std::string(row.method) + " on " + std::to_string(row.start.size()) + " elements, " +
                              std::to_string(row.args.size()) + " arguments";
    // -1 is the id for "no error"; none of these rows is meant to throw.
    EXPECT_EQ(TakeErrorId(), -1) << where;
    EXPECT_EQ(Show(result), row.result) << where;
    EXPECT_EQ(Show(Value(array)), row.after) << where;
  }
}

TEST_F(ArrayMethodsTest, CallbacksSeeElementIndexAndArrayAndTheirThis) {
  const Value array = MakeValue({StrValue("a"), StrValue("b")});
  // Without a thisObject the callback is its own this.
  const Value self = Call("map", array, {Method(kReturnThis)});
  ASSERT_TRUE(AsArray(self));
  EXPECT_TRUE(Value::StrictEqual(AsArray(self)->At(1), Method(kReturnThis)));
  // A callback that throws ends the walk; the method gives nothing.
  Value result = Call("map", array, {Method(kThrows)});
  EXPECT_EQ(TakeErrorId(), 1125);
  EXPECT_TRUE(result.IsUndefined());
  // A value that is not a function is refused by the declared type.
  Call("some", array, {I(3)});
  EXPECT_EQ(TakeErrorId(), 1034);
  // Calling every with no arguments at all is refused with an error before any walk starts.
  Call("every", array, {});
  EXPECT_EQ(TakeErrorId(), 1063);
}

TEST_F(ArrayMethodsTest, ResultsOfASubclassKeepItsTraitsAndAnyOtherThisIsRefused) {
  const Value array = MakeValue({I(1), I(2)});
  // slice gets its result from NewArrayLike, which uses the receiver's own instance traits, so the
  // traits compare equal.
  const Value sliced = Call("slice", array, {});
  EXPECT_EQ(AsArray(sliced)->GetTraits(), AsArray(array)->GetTraits());
  // A plain object fails AsArray in ArrayReceiver, which throws 1034 and returns null before pop
  // touches anything.
  Call("pop", NewObject(), {});
  EXPECT_EQ(TakeErrorId(), 1034);
}

// toLocaleString asks each element for its own text; elements without one stop the walk.
TEST_F(ArrayMethodsTest, ToLocaleStringCallsTheElements) {
  const Value object = NewObject();
  // The element's own toLocaleString is what ElementText calls through CallProperty; its int 1 is
  // then converted to the text "1".
  ASSERT_TRUE(object.GetObject()->SetProperty(Public("toLocaleString"), Method(kReturnOne)));
  const Value array = MakeValue({object, Value::GetNull(), object});
  Value text;
  // Entry 0 of kArrayPrototype is toLocaleString and entry 1 is toString. The null element adds no
  // text in either, hence the empty middle field.
  vm->ExecuteValue(Method(kArrayPrototype[0]), array, text, 0, nullptr);
  EXPECT_EQ(TakeErrorId(), -1);
  EXPECT_EQ(Show(text), "1,,1");
  vm->ExecuteValue(Method(kArrayPrototype[1]), array, text, 0, nullptr);
  EXPECT_EQ(Show(text), "[object Object],,[object Object]");
}

// An array of the largest length with three elements answers by its stored keys: none of these
// walks the four billion holes.
TEST_F(ArrayMethodsTest, FarSparseArraysCostTheirElements) {
  ArrayInstance* array = Make({});
  SparseArray& storage = array->GetStorage();
  // Index 0 and index 2000000000 are the only stored elements; the Resize only extends the length
  // with holes.
  ASSERT_TRUE(storage.Set(0, StrValue("first")));
  ASSERT_TRUE(storage.Set(2000000000, StrValue("far")));
  ASSERT_TRUE(storage.Resize(SparseArray::kMaxLength));
  const Value value(array);
  EXPECT_EQ(Call("indexOf", value, {StrValue("far")}).AsInt(), 2000000000);
  // Undefined matches the first hole. Index 0 holds "first", and the next stored key lies past
  // index 1, so FindForward answers 1.
  EXPECT_EQ(Call("indexOf", value, {Value()}).AsInt(), 1);
  // From 2000000000 the only key matches next, is not undefined, and moves next to 2000000001,
  // which is below the length and therefore the answer.
  EXPECT_EQ(Call("indexOf", value, {Value(), I(2000000000)}).AsInt(), 2000000001);
  // The default start 2147483647 is within the length. FindBackward passes the one key above the
  // dense run, then falls through to the dense loop, which finds index 0.
  EXPECT_EQ(Call("lastIndexOf", value, {StrValue("first")}).AsInt(), 0);
  EXPECT_EQ(Call("lastIndexOf", value, {StrValue("far"), I(2100000000)}).AsInt(), 2000000000);
  // Key 2000000000 equals next and is not undefined, so next drops to 1999999999. With no keys
  // left, that index lies above the dense run and is the hole returned.
  EXPECT_EQ(Call("lastIndexOf", value, {Value(), I(2000000000)}).AsInt(), 1999999999);
  EXPECT_EQ(Call("indexOf", value, {StrValue("none")}).AsInt(), -1);
  // The end defaults to 16777215; past 2^31 an end cannot be named at all.
  EXPECT_EQ(AsArray(Call("slice", value, {I(1)}))->GetStorage().GetLength(), 16777214u);
  // The element at 2000000000 lands at 2000000000 - 1 = 1999999999, since the copy starts at 1.
  const Value sliced = Call("slice", value, {I(1), I(2147483647)});
  EXPECT_EQ(AsArray(sliced)->GetStorage().GetLength(), 2147483646u);
  EXPECT_EQ(AsArray(sliced)->At(1999999999).AsString().ToCStr(), std::string("far"));
  // The last ten lie past any end an int can name.
  EXPECT_EQ(AsArray(Call("slice", value, {I(-10)}))->GetStorage().GetLength(), 0u);
  // Reverse maps index i to kMaxLength - 1 - i, which the next two checks confirm for both stored
  // elements.
  Call("reverse", value, {});
  EXPECT_EQ(storage.At(SparseArray::kMaxLength - 1).AsString().ToCStr(), std::string("first"));
  EXPECT_EQ(storage.At(SparseArray::kMaxLength - 1 - 2000000000).AsString().ToCStr(), std::string("far"));
  EXPECT_EQ(TakeErrorId(), -1);
  // Growing past the largest length changes nothing and says so.
  Call("unshift", value, {I(1)});
  EXPECT_EQ(TakeErrorId(), 1005);
  EXPECT_EQ(storage.GetLength(), SparseArray::kMaxLength);
}

// The stored elements as the model writes them: "LENGTH I:V ..." (undefined is a hole). The walk
// follows the stored keys, so far lengths cost nothing.
std::string ModelText(const SparseArray& storage) {
  std::string text = std::to_string(storage.GetLength());
  for (int64_t i = storage.NextIndex(SparseArray::kNoIndex); i != SparseArray::kNoIndex; i = storage.NextIndex(i)) {
    const Value& v = storage.At(uint64_t(i));
    // Stored undefined values are left out like holes, so the text matches the model, which has no
    // undefined entries.
    if (!v.IsUndefined()) text += " " + std::to_string(i) + ":" + std::to_string(v.AsInt());
  }
  return text;
}

// 500 random method sequences on arrays with holes and keys up to 2^32 - 2, against a dict model
// of the same methods.
TEST_F(ArrayMethodsTest, AgreesWithDictModel) {
  // The script writes a line protocol of seq, set, resize, call and result lines; every other line
  // is the expected model text of the receiver.
  const std::string script = std::string(VISTREL_TESTDATA_DIR) + "/sparse_array_model.py";
  const Calyxa::Testing::ChildResult model =
      Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, "methods", "123", "500", "16"});
  ASSERT_EQ(model.ExitCode, 0) << model.Output;
  std::istringstream lines(model.Output);
  ArrayInstance* array = nullptr;
  Value result;
  std::string last;
  int calls = 0;
  for (std::string text; std::getline(lines, text);) {
    std::istringstream line(text);
    std::string op;
    line >> op;
    // Each sequence begins with a fresh empty receiver.
    if (op == "seq") {
      array = Make({});
      continue;
    }
    ASSERT_NE(array, nullptr);
    SparseArray& storage = array->GetStorage();
    std::string rest;
    std::getline(line, rest);
    // Only the single space after the op is stripped, keeping the rest exactly as the model wrote
    // it.
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    // set and resize shape the receiver directly through its storage rather than through a method.
    // last keeps the line for failure messages.
    if (op == "set" || op == "resize") {
      last = text;
      uint64_t x = 0;
      int32_t v = 0;
      line.clear();
      std::istringstream args(rest);
      args >> x >> v;
      ASSERT_TRUE(op == "set" ? storage.Set(x, Value(v)) : storage.Resize(x)) << text;
    } else if (op == "call") {
      last = text;
      ++calls;
      std::istringstream args(rest);
      std::string name;
      args >> name;
      std::vector<Value> values;
      for (std::string token; args >> token;) {
        // Argument tokens are "u" for undefined, "i" followed by an int, or an array written as
        // [LENGTH;I:V;...].
        if (token == "u") {
          values.push_back(Value());
        } else if (token[0] == 'i') {
          values.push_back(Value(int32_t(std::stoll(token.substr(1)))));
        } else {
          // [LENGTH;I:V;...]
          ArrayInstance* other = Make({});
          std::istringstream parts(token.substr(1, token.size() - 2));
          std::string part;
          std::getline(parts, part, ';');
          const uint64_t length = std::stoull(part);
          while (std::getline(parts, part, ';')) {
            const size_t colon = part.find(':');
            ASSERT_TRUE(other->GetStorage().Set(std::stoull(part.substr(0, colon)), Value(int32_t(std::stol(part.substr(colon + 1))))));
          }
          // The length is applied after the elements are set, giving the array its far length with
          // holes between the keys.
          ASSERT_TRUE(other->GetStorage().Resize(length));
          values.push_back(Value(other));
        }
      }
      result = Call(name.c_str(), Value(array), values);
      // Each call in the model's sequences must leave no error pending.
      ASSERT_EQ(TakeErrorId(), -1) << text;
    } else if (op == "result") {
      std::string shown;
      if (ArrayInstance* made = AsArray(result)) {
        shown = "a " + ModelText(made->GetStorage());
      } else if (result.IsUndefined()) {
        shown = "u";
      } else {
        double d = 0;
        ASSERT_TRUE(result.ToNumber(d));
        shown = "v " + std::to_string(int64_t(d));
      }
      ASSERT_EQ(shown, rest) << last;
    } else {
      ASSERT_EQ(ModelText(storage), rest) << last;
    }
  }
  // More than 3000 calls shows that the model output was actually replayed and not cut short.
  EXPECT_GT(calls, 3000);
}

// Random method sequences on arrays of small ints: where ActionScript and ECMAScript agree (dense
// arrays, starts that stay in range), node's answers are the expected ones.
TEST_F(ArrayMethodsTest, AgreesWithNodeOnDenseArrays) {
  // The test is skipped rather than failed when node cannot be run.
  if (access("/usr/bin/node", X_OK) != 0) GTEST_SKIP() << "node is not installed";
  // A fixed seed makes the sequences, and so any failure, repeat from run to run.
  std::mt19937 random(115);
  // pick returns a value from low to high inclusive.
  const auto pick = [&](int low, int high) { return int32_t(low + int32_t(random() % uint32_t(high - low + 1))); };
  struct Callback {
    const MethodThunkEntry* entry;
    const char* js;
  };
  const Callback callbacks[] = {{&kDouble, "v => v * 2"}, {&kIsOdd, "v => v % 2 == 1"}, {&kBelow8, "v => v < 8"},
                                {&kAbove8, "v => v > 8"}};
  // The JavaScript show prints arrays as [a,b] and anything else through String, matching Show for
  // dense arrays of ints.
  std::string js =
      "const show = r => Array.isArray(r) ? '[' + r.join(',') + ']' : String(r);\n"
      "let a = [];\n";
  std::vector<std::string> kit;
  for (int sequence = 0; sequence < 40; ++sequence) {
    ArrayInstance* array = Make({});
    const Value value(array);
    js += "a = [];\n";
    for (int step = 0; step < 25; ++step) {
      // Starts are drawn from -n-2 to n+2, so they land a little outside the array at most.
      const int32_t n = int32_t(array->GetLength());
      std::string call;
      std::vector<Value> args;
      const auto arg = [&](int32_t v) {
        call += (args.empty() ? "" : ", ") + std::to_string(v);
        args.push_back(I(v));
      };
      const char* method = "";
      switch (random() % 16) {
        case 0:
        case 1:
          method = "push";
          for (int k = pick(0, 3); k > 0; --k) arg(pick(0, 9));
          break;
        case 2:
          method = "pop";
          break;
        case 3:
          method = "shift";
          break;
        case 4:
          method = "unshift";
          for (int k = pick(0, 2); k > 0; --k) arg(pick(0, 9));
          break;
        case 5:
        case 6:
          method = "splice";
          arg(pick(-n - 2, n + 2));
          if (random() % 4) arg(pick(-2, n + 1));
          // Values to insert are added only when a count was given, as a JavaScript splice call
          // would need.
          for (int k = args.size() == 2 ? pick(0, 2) : 0; k > 0; --k) arg(pick(0, 9));
          break;
        case 7:
          method = "slice";
          if (random() % 4) arg(pick(-n - 2, n + 2));
          if (args.size() == 1 && random() % 2) arg(pick(-n - 2, n + 2));
          break;
        case 8: {
          method = "concat";
          const int32_t x = pick(0, 9);
          const int32_t y = pick(0, 9);
          // concat always gets one two-element Array, which both languages spread.
          call = "[" + std::to_string(x) + ", " + std::to_string(y) + "]";
          args.push_back(MakeValue({I(x), I(y)}));
          break;
        }
        case 9:
          method = "indexOf";
          arg(pick(0, 9));
          if (random() % 2) arg(pick(-n - 2, n + 2));
          break;
        case 10:
          method = "lastIndexOf";
          arg(pick(0, 9));
          if (random() % 2) arg(pick(-n - 2, n + 2));
          break;
        case 11:
          method = "reverse";
          break;
        case 12:
          method = "join";
          call = "'-'";
          args.push_back(StrValue("-"));
          break;
        default: {
          static const char* const kNames[] = {"map", "filter", "every", "some"};
          method = kNames[random() % 4];
          // every and some read only Booleans, where ECMAScript takes any truthy value.
          const Callback& c = callbacks[std::string(method) == "map" ? random() % 4 : 1 + random() % 3];
          call = c.js;
          args.push_back(Method(*c.entry));
          break;
        }
      }
      // Each JavaScript line prints the result and then the array, in the same format as the kit
      // line.
      js += std::string("console.log(show(a.") + method + "(" + call + ")) + ' ' + show(a));\n";
      const Value result = Call(method, value, args);
      kit.push_back(Show(result) + " " + Show(value) + "   <- " + method + "(" + call + ")");
      ASSERT_EQ(TakeErrorId(), -1) << kit.back();
    }
  }
  // The whole script runs in one node process after the native side has made all its calls.
  const Calyxa::Testing::ChildResult node = Calyxa::Testing::RunChildProcess({"/usr/bin/node", "-e", js});
  ASSERT_EQ(node.ExitCode, 0) << node.Output;
  std::istringstream lines(node.Output);
  std::string line;
  for (const std::string& mine : kit) {
    ASSERT_TRUE(std::getline(lines, line));
    // Only the part before the "   <- " annotation is compared; the full kit line names the call
    // when a comparison fails.
    ASSERT_EQ(mine.substr(0, mine.find("   <- ")), line) << mine;
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
