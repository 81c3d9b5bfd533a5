// Strict equality and the truth rule against node, the in-place conversions, construction for
// native code, raising errors, and the first values of trait slots.

#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/step_test_support.h"
#include "uikit/orl/as3/runtime/trait_slots.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/abc_read.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vtable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

using Testing::AbcWriter;
using Testing::SealedInstance;

// Splits a child's output at each newline into lines without the newline itself; empty output
// gives no lines, so a size check fails rather than reading past the answers.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Node counts as present only when "node --version" exits with 0; the oracle tests skip otherwise
// instead of failing.
bool NodeInstalled() { return Calyxa::Testing::RunChildProcess({"node", "--version"}).ExitCode == 0; }

class ValueOperationTest : public Testing::StepTest {
 protected:
  // The values of the oracle's list, in its order.
  std::vector<Value> OracleValues() {
    // Eighteen values, in the order the script lists its own. Int 3 and Number 3.0 differ in kind
    // but are strictly equal through the mixed-number rule, as are int 0, 0.0 and -0.0. NaN equals
    // nothing, itself included. The two NewObject calls give two distinct objects: each equals
    // itself and not the other.
    return {Value(),           Value::GetNull(), Value(true),       Value(false),     Value(int32_t(0)), Value(int32_t(-1)),
            Value(int32_t(3)), Value(4294967295u), Value(3.0),      Value(0.0),       Value(-0.0),       Value(NAN),
            Value(INFINITY),   StrValue(""),     StrValue("3"),     StrValue("abc"),  NewObject(),       NewObject()};
  }
  // Runs the oracle script in the given mode and returns its output one answer per line. A nonzero
  // exit is recorded as a failure, but whatever lines were printed are still returned.
  std::vector<std::string> Node(const char* mode) {
    const auto result = Calyxa::Testing::RunChildProcess(
        {"node", std::string(VISTREL_TESTDATA_DIR) + "/strict_equality.js", mode});
    EXPECT_EQ(result.ExitCode, 0);
    return Lines(result.Output);
  }
};

TEST_F(ValueOperationTest, StrictEqualityAgreesWithNode) {
  if (!NodeInstalled()) GTEST_SKIP() << "node is not installed";
  const std::vector<Value> values = OracleValues();
  const std::vector<std::string> answers = Node("strict");
  // The answers come row by row, one per ordered pair, so 18 values give 324 lines. The pair (a,
  // b) is line a*18+b; for example int 0 against -0.0 is 4*18+10 = 82.
  ASSERT_EQ(answers.size(), values.size() * values.size());
  size_t row = 0;
  for (size_t a = 0; a < values.size(); ++a) {
    for (size_t b = 0; b < values.size(); ++b, ++row) {
      EXPECT_EQ(Value::StrictEqual(values[a], values[b]) ? "1" : "0", answers[row]) << "values " << a << " and " << b;
    }
  }
}

TEST_F(ValueOperationTest, BooleanCalledAsAFunctionAgreesWithNode) {
  if (!NodeInstalled()) GTEST_SKIP() << "node is not installed";
  std::vector<Value> values = OracleValues();
  const std::vector<std::string> answers = Node("boolean");
  ASSERT_EQ(answers.size(), values.size());
  // Boolean is called as a function, not constructed, so each answer must come back as a Boolean
  // value rather than an object.
  Object* booleanClass = vm->GetBooleanClass()->GetInstanceTraits()->GetClass();
  for (size_t i = 0; i < values.size(); ++i) {
    Value result;
    booleanClass->Call(Value(), result, 1, &values[i]);
    ASSERT_EQ(result.GetKind(), Value::Kind_Boolean);
    EXPECT_EQ(result.AsBool() ? "1" : "0", answers[i]) << "value " << i;
  }
}

TEST_F(ValueOperationTest, StrictEqualityOfTheVMsOwnKinds) {
  // Equal strings are one node; closures by owner and entry; method indexes by owner and index.
  EXPECT_TRUE(Value::StrictEqual(StrValue("same"), StrValue("same")));
  const Value object = NewObject();
  Value a;
  Value b;
  a.SetThunkClosure(&Testing::kSealedMethods[0], object.GetObject());
  b.SetThunkClosure(&Testing::kSealedMethods[0], object.GetObject());
  EXPECT_TRUE(Value::StrictEqual(a, b));
  b.SetThunkClosure(&Testing::kSealedMethods[1], object.GetObject());
  EXPECT_FALSE(Value::StrictEqual(a, b));
  // Vtable-index values compare by index and owning traits, so the same owner with index 1 and
  // then 2 is unequal.
  a.SetVTableInd(1, sealed->GetInstanceTraits());
  b.SetVTableInd(1, sealed->GetInstanceTraits());
  EXPECT_TRUE(Value::StrictEqual(a, b));
  b.SetVTableInd(2, sealed->GetInstanceTraits());
  EXPECT_FALSE(Value::StrictEqual(a, b));
}

TEST_F(ValueOperationTest, ConversionsInPlace) {
  // The surrounding spaces are trimmed before the number is read, giving 12.
  Value v = StrValue(" 12 ");
  ASSERT_TRUE(v.ToNumberValue());
  EXPECT_EQ(v.GetKind(), Value::Kind_Number);
  EXPECT_EQ(v.AsNumber(), 12.0);
  v = Value(-1.5);
  // Uint conversion truncates -1.5 to -1, then wraps modulo 2^32 to 4294967295.
  ASSERT_TRUE(v.ToUInt32Value());
  EXPECT_EQ(v.AsUInt(), 4294967295u);
  v = Value(true);
  ASSERT_TRUE(v.ToStringValue(*strings));
  EXPECT_STREQ(v.AsString().ToCStr(), "true");
  // A Namespace becomes its URI; a primitive stays.
  v.PickNamespace(vm->GetAS3Namespace());
  ASSERT_TRUE(v.ToPrimitiveValue(*strings));
  EXPECT_STREQ(v.AsString().ToCStr(), kAS3NamespaceURI);
  v = Value(int32_t(4));
  ASSERT_TRUE(v.ToPrimitiveValue(*strings));
  EXPECT_EQ(v.AsInt(), 4);
  // A failing conversion leaves the value and the error (a valueOf that wants an argument).
  const Value throwing = NewObject();
  // The valueOf put here expects an argument, so the conversion's call without one throws.
  // ToInt32Value then returns false before SetSInt32 runs, so v keeps the object.
  ASSERT_TRUE(throwing.GetObject()->AddDynamicAttr(Str("valueOf"), Method(Testing::kSealedMethods[3]), 0));
  v = throwing;
  EXPECT_FALSE(v.ToInt32Value());
  EXPECT_TRUE(vm->IsExceptionPending());
  vm->ClearException();
  EXPECT_EQ(v.GetObject(), throwing.GetObject());
}

TEST_F(ValueOperationTest, ConstructionForNativeCodeDropsErrors) {
  GcPtr<Object> made;
  ASSERT_TRUE(vm->ConstructInstance(made, *sealed->GetInstanceTraits()->GetClass(), 0, nullptr));
  EXPECT_EQ(made->GetTraits(), sealed->GetInstanceTraits());
  // Function constructed with a text raises EvalError 1066: false, nothing pending, null.
  bool ok = true;
  Value text = StrValue("return 1");
  // The EvalError is cleared inside, and out is reset first. So made, which held the earlier
  // object, ends empty.
  vm->ConstructBuiltinInstance(ok, made, Str("Function"), 1, &text);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(vm->IsExceptionPending());
  EXPECT_FALSE(made);
  vm->ConstructBuiltinInstance(ok, made, Str("Object"), 0, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(made);
}

TEST_F(ValueOperationTest, RaisedErrors) {
  // A flash.errors class is entered in the system domain at its first raise.
  GcPtr<Namespace> errors = vm->MakeInternedNamespace(NS_Public, "flash.errors");
  vm->ThrowMemoryError(VM::Error(*vm, 1000));
  ExpectError(kMemoryErrorType, 1000, "MemoryError");
  ClassTraits* entered = vm->GetSystemDomain()->FindOwnClassTraits(Str("MemoryError"), *errors);
  ASSERT_NE(entered, nullptr);
  // A second raise finds the class already entered, and the same entry is reused rather than
  // entered again.
  vm->ThrowMemoryError(VM::Error(*vm, 1000));
  ExpectError(kMemoryErrorType, 1000, "MemoryError again");
  EXPECT_EQ(vm->GetSystemDomain()->FindOwnClassTraits(Str("MemoryError"), *errors), entered);
  // Two raises leave the second.
  vm->ThrowTypeError(VM::Error(*vm, 1009));
  // The second throw replaces the pending TypeError, so only the RangeError is seen.
  vm->ThrowRangeError(VM::Error(*vm, 1125));
  ExpectError(kRangeErrorType, 1125, "the second of two");
  // The entries without a function of their own go through the type record.
  vm->ThrowErrorOfType(VM::Error(*vm, 1093), kSyntaxErrorType);
  ExpectError(kSyntaxErrorType, 1093, "SyntaxError");
  vm->ThrowEvalError(VM::Error(*vm, 1066));
  ExpectError(kEvalErrorType, 1066, "EvalError");
  vm->ThrowURIError(VM::Error(*vm, 1052));
  ExpectError(kURIErrorType, 1052, "URIError");
  vm->ThrowSecurityError(VM::Error(*vm, 2000));
  ExpectError(kSecurityErrorType, 2000, "SecurityError");
}

TEST_F(ValueOperationTest, TraitSlotsStartWithTheirValues) {
  const uint32_t number = Name("d");
  const uint32_t constant = Name("c");
  const uint32_t integer = Name("i");
  AbcWriter::Script script;
  script.init = writer.AddEmptyMethod();
  // The slot d has no value index, so it takes its declared type's default. The 1.5 set below
  // proves the write happened when d turns NaN.
  script.traits.push_back({number, 0, 0, 0, 0, 0, {}});
  // Kind 6 is a constant trait, written with pool int 42 (value kind 0x03). The write is allowed
  // because InitTraitSlots raises the init counter.
  script.traits.push_back({constant, 6, 0, 0, writer.Int(42), 0x03, {}});
  // A string constant "7" written into the int slot i comes out as 7.
  script.traits.push_back({integer, 0, 0, 0, writer.String("7"), 0x01, {}});
  // This name is not bound by the sealed traits, so the list skips it and still succeeds.
  script.traits.push_back({Name("unbound"), 0, 0, 0, 0, 0, {}});
  writer.AddScript(script);
  Load();
  const Value object = NewSealed();
  auto* instance = static_cast<SealedInstance*>(object.GetObject());
  instance->d = 1.5;
  // The script's trait list: after the script count and its initialiser's index.
  const uint8_t* at = abc->GetScriptList();
  uint32_t skipped = 0;
  // Reads the script count and then the initialiser index into the same scratch variable, leaving
  // at on the trait count.
  ASSERT_TRUE(ReadVarint(at, abc->GetDataEnd(), skipped) && ReadVarint(at, abc->GetDataEnd(), skipped));
  ASSERT_TRUE(InitTraitSlots(*sealed->GetInstanceTraits(), *file, at, *object.GetObject()));
  EXPECT_TRUE(std::isnan(instance->d));
  EXPECT_EQ(instance->c, 42);
  EXPECT_EQ(instance->i, 7);
  // The init counter is back to 0 because InitScope's destructor undoes the raise on every return.
  EXPECT_EQ(vm->GetInitCounter(), 0);
  // A list that starts at the end of the file.
  const uint8_t* past = abc->GetDataEnd();
  // Reading the trait count fails at the file's end, so InitTraitSlots raises VerifyError 1107 and
  // returns false.
  EXPECT_FALSE(InitTraitSlots(*sealed->GetInstanceTraits(), *file, past, *object.GetObject()));
  vm->ClearException();
  EXPECT_EQ(vm->GetInitCounter(), 0);
}

TEST_F(ValueOperationTest, MethodsArePlacedByPublicName) {
  InstanceTraits* traits = sealed->GetInstanceTraits();
  uint64_t index = 0;
  const SlotInfo* echo = traits->FindSlotInNamespace(Str("echo").GetNode(), *vm->GetPublicNamespace(), &index);
  ASSERT_NE(echo, nullptr);
  const size_t position = size_t(echo->GetValuePos());
  const Value replacement = Method(Testing::kSealedMethods[1]);
  // Another binding kind does not replace a method; a private namespace names nothing here.
  traits->SetMethodByName(Str("echo").GetNode(), *vm->GetPublicNamespace(), replacement, SlotInfo::Bind_Getter);
  EXPECT_EQ(traits->GetVTable()->GetEntry(position).GetThunk(), &Testing::kSealedMethods[0]);
  GcPtr<Namespace> hidden = vm->MakeInternedNamespace(NS_Private, "hidden");
  // A non-public namespace returns before any lookup.
  traits->SetMethodByName(Str("echo").GetNode(), *hidden, replacement, SlotInfo::Bind_Method);
  EXPECT_EQ(traits->GetVTable()->GetEntry(position).GetThunk(), &Testing::kSealedMethods[0]);
  // A public method binding overwrites the vtable entry at echo's value position.
  traits->SetMethodByName(Str("echo").GetNode(), *vm->GetPublicNamespace(), replacement, SlotInfo::Bind_Method);
  EXPECT_EQ(traits->GetVTable()->GetEntry(position).GetThunk(), &Testing::kSealedMethods[1]);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
