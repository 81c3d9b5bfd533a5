/*
 * Tests the typed-vector natives by calling them the way compiled code does: each call is looked
 * up by name in the element kind's method table and run through the VM's call protocol, so
 * argument checks and coercions are exercised too. The fixture builds vectors of the five element
 * kinds, plus a vector of Namespace, from plain values. Results and the receiver are both printed
 * as "<a,b>" text and compared with expected rows. The callbacks below are native thunks that
 * count their calls in gCalls; some of them shorten gVictim in the middle of a walk or a sort. The
 * last test checks sort orders against a Python model script run as a child process.
 */
#include "uikit/orl/as3/classes/vec/vector_methods.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/array_sort.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/classes/vec/vector_classes.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// Callbacks and compare functions. gVictim is the vector a callback changes; gCalls counts calls.
VectorBase* gVictim = nullptr;
// Reset to zero in SetUp and before each row that checks it, so each count covers a single call of
// a vector method.
int gCalls = 0;
void ReturnsOne(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) {
  ++gCalls;
  result.SetSInt32(1);
}
// Leaves result untouched, so the walk sees the value the caller passed in; the CallbackWalks rows
// expect that value to end a some walk after the first call.
void ReturnsNothing(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value*) { ++gCalls; }
void ReturnsFalse(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) {
  ++gCalls;
  result.SetBool(false);
}
// True for even elements.
void IsEven(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value* argv) {
  ++gCalls;
  result.SetBool(argv[0].AsInt() % 2 == 0);
}
// The element's text and its index: "7@0".
void Describes(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  ++gCalls;
  const std::string text = std::string(vm.ValueToString(argv[0]).ToCStr()) + "@" + vm.ValueToString(argv[1]).ToCStr();
  result.AssignString(vm.MakeString(text.c_str()));
}
// Empties the vector on the first call and answers true.
void Empties(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) {
  // gCalls++ counts every call, but only the first one empties gVictim; the CallbackWalks loop
  // expects exactly one call from each walk after that.
  if (gCalls++ == 0) gVictim->SetLength(0);
  result.SetBool(true);
}
void AlwaysPositive(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) {
  ++gCalls;
  result.SetSInt32(1);
}
// Numeric order; the first call also empties the vector under sort.
void EmptiesWhileComparing(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value* argv) {
  // Emptying the vector on the first comparison tests that sort works on its own copies of the
  // elements, and that Finish restores the full length afterwards.
  if (gCalls++ == 0) gVictim->SetLength(0);
  result.SetNumber(argv[0].AsNumber() - argv[1].AsNumber());
}
// The contradicting compare function of the sort model script.
void Contradicting(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value* argv) {
  // Its results need not agree with each other: for (1, 2) it gives (7+6)%5-2 = 1, and for (2, 1)
  // it gives (14+3)%5-2 = 0.
  result.SetSInt32((argv[0].AsInt() * 7 + argv[1].AsInt() * 3) % 5 - 2);
}

constexpr uint32_t kAnyArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);
// Defines a const entry k<name> for each callback, pointing at the function and carrying its name
// as text; Method(entry) turns it into a callable Value.
#define CALLBACK_ENTRY(f) const MethodThunkEntry k##f = {&f, kUntypedArgs, #f, nullptr, kAnyArgs, nullptr}
CALLBACK_ENTRY(ReturnsOne);
CALLBACK_ENTRY(ReturnsNothing);
CALLBACK_ENTRY(ReturnsFalse);
CALLBACK_ENTRY(IsEven);
CALLBACK_ENTRY(Describes);
CALLBACK_ENTRY(Empties);
CALLBACK_ENTRY(AlwaysPositive);
CALLBACK_ENTRY(EmptiesWhileComparing);
CALLBACK_ENTRY(Contradicting);
#undef CALLBACK_ENTRY

class VectorMethodsTest : public Testing::VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    // Clears the globals left by the previous test, so a stale gVictim is never touched.
    gVictim = nullptr;
    gCalls = 0;
  }
  void TearDown() override {
    // Drops the held values while the VM still exists, before the base TearDown runs.
    held.clear();
    VMTest::TearDown();
  }

  // Kinds: 'i' int, 'u' uint, 'd' Number, 's' String, 'o' Object, 'n' Namespace.
  ClassTraits* KindClass(char kind) {
    switch (kind) {
      case 'i':
        return vm->GetBuiltinClass(VM::Builtin_VectorInt);
      case 'u':
        return vm->GetBuiltinClass(VM::Builtin_VectorUInt);
      case 'd':
        return vm->GetBuiltinClass(VM::Builtin_VectorDouble);
      case 's':
        return vm->GetBuiltinClass(VM::Builtin_VectorString);
      case 'o':
        return ApplyVectorType(*vm, vm->GetObjectClass());
      default:
        // Every other letter, 'n' among them, gives a vector of Namespace; Make and Call treat it
        // through the Object table.
        return ApplyVectorType(*vm, vm->GetClassTraitsForType(kNamespaceType));
    }
  }
  const MethodThunkEntry* Table(char kind) {
    switch (kind) {
      case 'i':
        return kIntVectorMethods;
      case 'u':
        return kUIntVectorMethods;
      case 'd':
        return kNumberVectorMethods;
      case 's':
        return kStringVectorMethods;
      default:
        return kObjectVectorMethods;
    }
  }
  VectorBase* Make(char kind, const std::vector<Value>& elements) {
    Value made;
    // Constructs the vector with no arguments, then adds each element through CheckCoerce and
    // PushValue, the same way push would.
    KindClass(kind)->GetInstanceTraits()->GetClass()->Construct(made, 0, nullptr);
    held.push_back(made);
    VectorBase* v = AsVector(made);
    EXPECT_NE(v, nullptr);
    for (const Value& e : elements) {
      Value coerced;
      EXPECT_TRUE(v->CheckCoerce(e, coerced) && v->PushValue(coerced));
    }
    return v;
  }
  // The method as compiled code calls it: through the call protocol, which checks and converts.
  Value Call(VectorBase* v, const char* name, std::vector<Value> args) {
    const char kind = KindOf(v);
    // The table holds the accessors and each method twice, once per namespace. The first entry
    // with this name whose code kind is Code_Method is used.
    for (size_t i = 0; i < kVectorMethodCount; ++i) {
      const MethodThunkEntry& entry = Table(kind)[i];
      if (std::strcmp(entry.name, name) == 0 && entry.GetCodeKind() == MethodThunkEntry::Code_Method) {
        Value result;
        vm->ExecuteValue(Method(entry), Value(v), result, unsigned(args.size()), args.data());
        // Kept in held so that the result stays referenced for as long as the fixture exists.
        held.push_back(result);
        return result;
      }
    }
    ADD_FAILURE() << "no method " << name;
    return Value();
  }
  char KindOf(VectorBase* v) {
    switch (v->GetTraits()->GetTypeCode()) {
      case Traits::Type_VectorInt:
        return 'i';
      case Traits::Type_VectorUInt:
        return 'u';
      case Traits::Type_VectorNumber:
        return 'd';
      case Traits::Type_VectorString:
        return 's';
      default:
        // A type code of any other vector, such as the Namespace vector, falls to 'o' and so to
        // kObjectVectorMethods.
        return 'o';
    }
  }
  // Elements joined by ",": "<null>" for the null string, "-0" for negative zero.
  std::string Show(const Value& value) {
    VectorBase* v = AsVector(value);
    if (!v) {
      if (value.IsNullString()) return "<null>";
      // The separate "-0" check lets a row such as indexOf(-0.0) tell negative zero apart from 0,
      // which ValueToString would print the same way.
      if (value.GetKind() == Value::Kind_Number && value.AsNumber() == 0 && std::signbit(value.AsNumber())) return "-0";
      return vm->ValueToString(value).ToCStr();
    }
    std::string text = "<";
    Value e;
    for (uint64_t i = 0; i < v->GetLength(); ++i) {
      v->GetValue(i, e);
      // Recurses, so a nested vector prints nested: a slice result shows as "<3,4>".
      text += (i ? "," : "") + Show(e);
    }
    return text + ">";
  }
  std::vector<Value> Ints(std::initializer_list<int32_t> list) {
    std::vector<Value> out;
    for (int32_t i : list) out.push_back(Value(i));
    return out;
  }
  std::vector<Value> Texts(std::initializer_list<const char*> list) {
    std::vector<Value> out;
    for (const char* s : list) out.push_back(StrValue(s));
    return out;
  }

  // Every vector made and every call result, in order; the sort model test reads held.back() to
  // get the vector Make has just built.
  std::vector<Value> held;
};

Value I(int32_t i) { return Value(i); }
Value D(double d) { return Value(d); }

TEST_F(VectorMethodsTest, MethodRowsPerElementKind) {
  const Value nan = D(std::nan(""));
  const std::vector<Value> four = Ints({1, 2, 3, 4});
  struct Row {
    char kind;
    std::vector<Value> start;
    const char* method;
    std::vector<Value> args;
    std::string result;  // "" skips the check
    std::string after;
    int32_t error;
  };
  // error -1 means no error is expected. When an error is expected, an empty result skips the
  // result check. A worked row: slice(1, -1) on <1,2,3,4> ends at 4-1 = 3, so it yields <2,3>.
  const Row rows[] = {
      // pop and shift of an empty vector give the kind's empty value.
      {'i', {}, "pop", {}, "0", "<>", -1},
      {'u', {}, "shift", {}, "0", "<>", -1},
      {'d', {}, "pop", {}, "NaN", "<>", -1},
      {'s', {}, "pop", {}, "", "<>", -1},
      {'o', {}, "shift", {}, "undefined", "<>", -1},
      {'i', four, "shift", {}, "1", "<2,3,4>", -1},
      {'i', four, "pop", {}, "4", "<1,2,3>", -1},
      // push coerces through the element class; unshift only takes values already of it.
      {'d', {D(2.5)}, "unshift", {I(1)}, "", "<2.5>", 1034},
      {'d', {D(2.5)}, "push", {I(1)}, "2", "<2.5,1>", -1},
      {'i', {I(5)}, "unshift", {I(7), I(8)}, "3", "<7,8,5>", -1},
      {'i', {I(5)}, "push", {StrValue("12"), D(3.9)}, "3", "<5,12,3>", -1},
      {'n', {}, "push", {Value::GetNull()}, "1", "<null>", -1},
      {'n', {}, "unshift", {Value::GetNull()}, "", "<>", 1034},
      {'n', {}, "push", {StrValue("x")}, "", "<>", 1034},
      {'o', {}, "push", {Value()}, "1", "<null>", -1},
      {'o', {}, "unshift", {Value()}, "1", "<undefined>", -1},
      {'s', Texts({"b"}), "unshift", {StrValue("a")}, "2", "<a,b>", -1},
      // Searches.
      {'d', {D(1), nan}, "indexOf", {nan}, "-1", "<1,NaN>", -1},
      {'d', {D(1), D(0)}, "indexOf", {D(-0.0)}, "1", "<1,0>", -1},
      {'i', Ints({4, 5, 4}), "indexOf", {I(4), I(-1)}, "2", "<4,5,4>", -1},
      {'i', Ints({4, 5, 6}), "indexOf", {I(4), I(-10)}, "-1", "<4,5,6>", -1},
      {'o', Ints({4, 5, 4}), "indexOf", {I(4), I(-1)}, "-1", "<4,5,4>", -1},
      {'i', Ints({4, 5, 4}), "lastIndexOf", {I(4)}, "2", "<4,5,4>", -1},
      {'i', Ints({4, 5, 4}), "lastIndexOf", {I(4), I(1)}, "0", "<4,5,4>", -1},
      {'s', Texts({"a", "b"}), "indexOf", {StrValue("b")}, "1", "<a,b>", -1},
      {'s', {StrValue(""), Value::GetNull()}, "indexOf", {Value::GetNull()}, "1", "<,<null>>", -1},
      {'s', {StrValue(""), Value::GetNull()}, "lastIndexOf", {StrValue("")}, "0", "<,<null>>", -1},
      {'u', {Value(4294967295u)}, "indexOf", {D(4294967295.0)}, "0", "<4294967295>", -1},
      // Copies.
      {'i', four, "slice", {}, "<1,2,3,4>", "<1,2,3,4>", -1},
      {'i', four, "slice", {I(-2)}, "<3,4>", "<1,2,3,4>", -1},
      {'i', four, "slice", {I(1), I(-1)}, "<2,3>", "<1,2,3,4>", -1},
      {'i', four, "concat", {I(5)}, "", "<1,2,3,4>", 1034},
      {'i', four, "concat", {}, "<1,2,3,4>", "<1,2,3,4>", -1},
      // splice removes, inserts, and refuses a range past the end.
      {'i', four, "splice", {I(1)}, "<2,3,4>", "<1>", -1},
      {'i', four, "splice", {I(1), I(10)}, "", "<1,2,3,4>", 1125},
      {'i', four, "splice", {I(-1), I(1)}, "<4>", "<1,2,3>", -1},
      {'i', four, "splice", {I(0), I(0), I(8), I(9)}, "<>", "<8,9,1,2,3,4>", -1},
      {'i', four, "splice", {I(1), I(2), StrValue("7")}, "<2,3>", "<1,7,4>", -1},
      {'i', four, "splice", {I(9), I(0), I(7)}, "", "<1,2,3,4>", 1125},
      {'n', {}, "splice", {I(0), I(0), StrValue("x")}, "", "<>", 1034},
      // Text.
      {'i', four, "join", {}, "1,2,3,4", "<1,2,3,4>", -1},
      {'i', four, "join", {StrValue("")}, "1234", "<1,2,3,4>", -1},
      {'s', {StrValue("a"), Value::GetNull()}, "join", {StrValue("-")}, "a-null", "<a,<null>>", -1},
      {'d', {}, "toString", {}, "", "<>", -1},
      {'d', {D(1.5), D(-2)}, "toString", {}, "1.5,-2", "<1.5,-2>", -1},
      {'i', four, "reverse", {}, "<4,3,2,1>", "<4,3,2,1>", -1},
  };
  for (const Row& row : rows) {
    VectorBase* v = Make(row.kind, row.start);
    const std::string where = std::string(1, row.kind) + " " + row.method + " on " + Show(Value(v));
    const Value result = Call(v, row.method, row.args);
    // TakeErrorId is checked on every row, so a row that expects no error also fails if one is
    // left pending.
    EXPECT_EQ(TakeErrorId(), row.error) << where;
    if (!row.result.empty() || row.error < 0) {
      EXPECT_EQ(Show(result), row.result) << where;
    }
    EXPECT_EQ(Show(Value(v)), row.after) << where;
  }
}

TEST_F(VectorMethodsTest, ConcatTakesVectorsOfItsOwnClassOnly) {
  VectorBase* v = Make('i', Ints({1, 2}));
  VectorBase* w = Make('i', Ints({3}));
  // The same vector passed twice is appended twice, and the result keeps the receiver's class.
  const Value joined = Call(v, "concat", {Value(w), Value(w)});
  EXPECT_EQ(Show(joined), "<1,2,3,3>");
  EXPECT_EQ(AsVector(joined)->GetTraits(), v->GetTraits());
  GcPtr<Object> array;
  vm->MakeArray(array);
  Call(v, "concat", {Value(array.Get())});
  // An Array argument is refused with 1001, and a vector of another element class with 1034.
  EXPECT_EQ(TakeErrorId(), 1001);
  Call(v, "concat", {Value(Make('u', {}))});
  EXPECT_EQ(TakeErrorId(), 1034);
}

TEST_F(VectorMethodsTest, FixedVectorsRefuseGrowthButReverseAndSort) {
  VectorBase* v = Make('i', Ints({3, 1, 2}));
  v->SetFixed(true);
  for (const char* method : {"push", "pop", "shift", "unshift", "splice"}) {
    // Only push, unshift and splice get an argument; pop and shift run without one. All five must
    // raise 1126 on a fixed vector.
    const bool grows = std::strcmp(method, "pop") != 0 && std::strcmp(method, "shift") != 0;
    Call(v, method, grows ? std::vector<Value>{I(1)} : std::vector<Value>{});
    EXPECT_EQ(TakeErrorId(), 1126) << method;
  }
  Call(v, "reverse", {});
  EXPECT_EQ(Show(Value(v)), "<2,1,3>");
  // Sorting in place is allowed on a fixed vector, and the fixed flag stays set afterwards.
  Call(v, "sort", {I(Sort_Numeric)});
  EXPECT_EQ(TakeErrorId(), -1);
  EXPECT_EQ(Show(Value(v)), "<1,2,3>");
  EXPECT_TRUE(v->IsFixed());
  // The copies are new, unfixed vectors.
  VectorBase* copy = AsVector(Call(v, "slice", {}));
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->IsFixed());
}

TEST_F(VectorMethodsTest, CallbackWalks) {
  struct Row {
    std::vector<Value> start;
    const char* method;
    const MethodThunkEntry* callback;  // null: the null callback
    std::string result;
    int calls;
  };
  const std::vector<Value> three = Ints({1, 2, 4});
  // "calls" is the exact number of callback calls. A null callback makes every method finish
  // without a single call.
  const Row rows[] = {
      {{}, "every", &kReturnsOne, "true", 0},
      {{}, "some", &kReturnsOne, "false", 0},
      {three, "every", &kReturnsOne, "false", 1},   // 1 is no Boolean true
      {three, "some", &kReturnsNothing, "false", 1},  // undefined ends the walk
      {three, "some", &kReturnsFalse, "false", 3},
      {three, "some", &kIsEven, "true", 2},
      {three, "every", nullptr, "false", 0},
      {three, "some", nullptr, "false", 0},
      {three, "filter", nullptr, "<>", 0},
      {three, "filter", &kIsEven, "<2,4>", 3},
      {three, "map", &kDescribes, "<0,0,0>", 3},  // "1@0" as an int
      {three, "forEach", &kReturnsOne, "undefined", 3},
  };
  for (const Row& row : rows) {
    gCalls = 0;
    VectorBase* v = Make('i', row.start);
    // A null row.callback passes the null value instead of a method.
    const Value callback = row.callback ? Method(*row.callback) : Value::GetNull();
    const Value result = Call(v, row.method, {callback});
    EXPECT_EQ(TakeErrorId(), -1) << row.method;
    EXPECT_EQ(Show(result), row.result) << row.method;
    EXPECT_EQ(gCalls, row.calls) << row.method;
  }
  // map coerces through the element class; the callback gets element, index and the vector.
  VectorBase* texts = Make('s', Texts({"x", "y"}));
  // For a String vector the text from Describes stays as it is; on the int row, "1@0" converts to
  // 0.
  EXPECT_EQ(Show(Call(texts, "map", {Method(kDescribes)})), "<x@0,y@1>");
  // A vector of a class refuses what map gives it.
  VectorBase* spaces = Make('n', {});
  // The vector is lengthened rather than filled, so map's first result must be coerced into an
  // empty slot of the Namespace class.
  ASSERT_TRUE(spaces->SetLength(1));
  Call(spaces, "map", {Method(kDescribes)});
  EXPECT_EQ(TakeErrorId(), 1034);
  // A callback of a kind that cannot be called.
  Call(texts, "some", {I(5)});
  // An int is not callable, so some refuses it with 1034.
  EXPECT_EQ(TakeErrorId(), 1034);
  // Callbacks that shorten the vector: no walk reads past its elements.
  for (const char* method : {"every", "some", "forEach", "filter", "map"}) {
    gCalls = 0;
    gVictim = Make('s', Texts({"a", "b", "c", "d"}));
    // Each walk must stop after the vector empties, with no error raised; a single call proves
    // that no element past the new length was read.
    Call(gVictim, method, {Method(kEmpties)});
    EXPECT_EQ(TakeErrorId(), -1) << method;
    EXPECT_EQ(gCalls, 1) << method;
  }
}

TEST_F(VectorMethodsTest, SortRows) {
  const Value nan = D(std::nan(""));
  struct Row {
    char kind;
    std::vector<Value> start;
    Value argument;
    std::string result;  // "=" the receiver
    std::string after;
  };
  // "=" expects the receiver itself back. "null" expects a null result with the receiver
  // unchanged. Any other text expects a new vector of the receiver's class while the receiver
  // stays as it was.
  const Row rows[] = {
      {'i', Ints({10, 9, 1}), I(0), "=", "<1,10,9>"},
      {'i', Ints({10, 9, 1}), I(16), "=", "<1,9,10>"},
      {'i', Ints({10, 9, 1}), I(18), "=", "<10,9,1>"},
      {'u', {Value(4294967295u), Value(2u)}, I(16), "=", "<2,4294967295>"},
      {'s', Texts({"b", "A", "a"}), I(0), "=", "<A,a,b>"},
      {'s', Texts({"b", "A", "a"}), I(5), "null", "<b,A,a>"},
      {'s', Texts({"b", "A", "a"}), I(8), "<A,a,b>", "<b,A,a>"},
      {'d', {D(3), nan, D(1)}, I(16), "=", "<3,NaN,1>"},
      {'d', {D(3), D(-0.5), D(1)}, Value::GetNull(), "=", "<-0.5,1,3>"},
      {'i', Ints({3, 1, 2}), Method(kAlwaysPositive), "=", "<3,1,2>"},
      {'o', {StrValue("b"), I(10), I(9)}, I(16 | 4), "=", "<b,9,10>"},
      {'i', Ints({1, 2, 1}), I(16 | 4), "null", "<1,2,1>"},
  };
  for (const Row& row : rows) {
    VectorBase* v = Make(row.kind, row.start);
    // Names the row by its start and argument in the failure text, since one loop runs every row.
    const std::string where = Show(Value(v)) + " with " + Show(row.argument);
    const Value result = Call(v, "sort", {row.argument});
    EXPECT_EQ(TakeErrorId(), -1) << where;
    if (row.result == "=") {
      EXPECT_EQ(result.GetObject(), static_cast<Object*>(v)) << where;
    } else {
      EXPECT_EQ(Show(result), row.result) << where;
      if (VectorBase* copy = AsVector(result)) {
        EXPECT_EQ(copy->GetTraits(), v->GetTraits()) << where;
      }
    }
    EXPECT_EQ(Show(Value(v)), row.after) << where;
  }
  // One argument, exactly.
  VectorBase* v = Make('i', Ints({2, 1}));
  Call(v, "sort", {});
  // sort with no arguments raises 1063; it takes exactly one.
  EXPECT_EQ(TakeErrorId(), 1063);
  // A compare function that empties the vector under the sort: the sort orders its own copies
  // and writes them back.
  std::vector<Value> many;
  // Because 17 and 40 share no factor, (i*17)%40 is a permutation of 0..39: it starts 0, 17, 34,
  // 11. Sorting it must give back exactly 0..39 with the length still 40.
  for (int32_t i = 0; i < 40; ++i) many.push_back(I((i * 17) % 40));
  gVictim = Make('d', many);
  Call(gVictim, "sort", {Method(kEmptiesWhileComparing)});
  EXPECT_EQ(TakeErrorId(), -1);
  ASSERT_EQ(gVictim->GetLength(), 40u);
  Value e;
  for (uint32_t i = 0; i < 40; ++i) {
    gVictim->GetValue(i, e);
    EXPECT_EQ(e.AsNumber(), double(i));
  }
}

// The orders of the sort model script (Python's sorted() for distinct keys, the transcribed
// quicksort for ties, NaN, a contradicting compare function and uniqueness), through vectors.
TEST_F(VectorMethodsTest, SortAgreesWithPythonAndTheModel) {
  const std::string script = std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/classes/toplevel/testdata/quicksort_model.py";
  // The Python 3 script prints its cases as three-line records: a header, the input and the
  // output. A non-zero exit fails the test and shows its output.
  const Calyxa::Testing::ChildResult model = Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, "134", "40"});
  ASSERT_EQ(model.ExitCode, 0) << model.Output;
  std::istringstream lines(model.Output);
  std::string header, in, out;
  int checked = 0;
  const auto read = [&](const std::string& token) -> Value {
    if (token[0] == 'i') return I(int32_t(std::stol(token.substr(1))));
    if (token[0] == 'd') return D(token == "dnan" ? std::nan("") : std::strtod(token.c_str() + 1, nullptr));
    std::string text;
    // A token that is neither 'i' nor 'd' carries its text as hex pairs after the first character,
    // two digits per byte.
    for (size_t i = 1; i + 1 < token.size(); i += 2) text += char(std::stoi(token.substr(i, 2), nullptr, 16));
    return Value(ASString(strings->CreateString(text.c_str(), text.size())));
  };
  while (std::getline(lines, header) && std::getline(lines, in) && std::getline(lines, out)) {
    std::istringstream h(header);
    std::string word, kind;
    uint32_t options = 0;
    // The header gives a leading word, the element kind ("str", "num", "fn" or another) and the
    // option bits.
    h >> word >> kind >> options;
    // A compare function takes no options on a vector: only the ascending cases apply.
    if (kind == "fn" && (options & Sort_Descending)) continue;
    std::vector<Value> elements;
    std::istringstream tokens(in);
    tokens >> word;
    for (std::string t; tokens >> t;) elements.push_back(read(t));
    // "fn" cases use an int vector, compared through the Contradicting callback.
    VectorBase* v = Make(kind == "str" ? 's' : kind == "num" ? 'd' : 'i', elements);
    const std::string before = Show(Value(v));
    const Value argument = kind == "fn" ? Method(kContradicting) : I(int32_t(options));
    const Value result = Call(v, "sort", {argument});
    const std::string where = header + " on " + before.substr(0, 300);
    ASSERT_EQ(TakeErrorId(), -1) << where;
    ++checked;
    // A null result must leave the receiver exactly as it was before the call.
    if (out == "out null") {
      EXPECT_TRUE(result.IsNullObject()) << where;
      EXPECT_EQ(Show(Value(v)), before) << where;
      continue;
    }
    // The model's index arrays name the elements a vector's sorted copy holds.
    std::vector<Value> expected;
    std::istringstream want(out);
    want >> word;
    for (std::string t; want >> t;) {
      // For an indexed-array case the output tokens are indices into the input, carried after
      // their first character; the elements at those indices are what the sorted copy must hold.
      expected.push_back((options & Sort_ReturnIndexedArray) ? elements[size_t(std::stol(t.substr(1)))] : read(t));
    }
    // With a compare function the vector sorts itself in place (the model's indices still say
    // where each element went).
    const bool copied = (options & Sort_ReturnIndexedArray) && kind != "fn";
    VectorBase* sorted = AsVector(result);
    ASSERT_NE(sorted, nullptr) << where;
    // Only the indexed-array option without a compare function produces a new vector; in every
    // other case the receiver itself is returned.
    EXPECT_EQ(sorted != v, copied) << where;
    if (sorted != v) {
      EXPECT_EQ(Show(Value(v)), before) << where;
    }
    // Builds the expected vector with the receiver's kind, so both sides print through the same
    // coercion.
    Make(KindOf(v), expected);
    EXPECT_EQ(Show(result), Show(held.back())) << where;
  }
  // Guards against the script printing too few records, in which case the loop would pass while
  // checking little.
  EXPECT_GT(checked, 250);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
