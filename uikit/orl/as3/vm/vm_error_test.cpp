/*
 * Tests numbered errors and the printing of uncaught exceptions. Three native thunks play script
 * methods: an empty trace, a fixed string form, and a raise of RangeError 7. The tests attach them
 * as dynamic attributes on plain objects, so the printer finds them by name. Uncaught raises a
 * value, prints and drops it through OutputAndIgnoreException, checks that nothing stays pending,
 * and returns the printed lines. Construct builds an error through its class object, and Read
 * fetches a public property as text.
 */
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace Calyxa::Orl::AS3 {
namespace {

// An empty getStackTrace text makes the printer fall back to the value's string form.
void ReturnsEmpty(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  result.AssignString(vm.GetBuiltin(0));
}
void ReturnsName(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  result.AssignString(vm.MakeString("a thrown object"));
}
// Raises instead of returning, so the printer meets a second exception while it runs script code
// and must drop it.
void ThrowsRangeError(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) { vm.ThrowRangeError(VM::Error(vm, 7)); }

const MethodThunkEntry kEmptyTrace = {&ReturnsEmpty, kUntypedArgs, "getStackTrace", nullptr, PackMethod(0, 0, 0), nullptr};
const MethodThunkEntry kNamed = {&ReturnsName, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr};
const MethodThunkEntry kThrowing = {&ThrowsRangeError, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr};
// The same raising native under the getStackTrace name, for a trace that fails before toString is
// tried.
const MethodThunkEntry kThrowingTrace = {&ThrowsRangeError, kUntypedArgs, "getStackTrace", nullptr, PackMethod(0, 0, 0), nullptr};

class ErrorTest : public Testing::VMTest {
 protected:
  // Raises the value as the pending exception, prints and drops it; the lines printed.
  std::vector<std::string> Uncaught(const Value& thrown) {
    // Cleared so the result holds only the lines of this one print.
    output.lines.clear();
    vm->Throw(thrown);
    vm->OutputAndIgnoreException();
    // After printing, both the pending flag and the held exception must be reset.
    EXPECT_FALSE(vm->IsExceptionPending());
    EXPECT_TRUE(vm->GetException().IsUndefined());
    std::vector<std::string> lines;
    for (const auto& line : output.lines) {
      // Every printed line, including the drop notice, is expected as an error-kind line.
      EXPECT_EQ(line.kind, int(VMOutput::Kind_Error));
      lines.push_back(line.text);
    }
    return lines;
  }
  Value Construct(const ClassTypeRecord& type, std::vector<Value> args) {
    Value made;
    Class* c = vm->GetClassTraitsForType(type)->GetInstanceTraits()->GetClass();
    c->Construct(made, unsigned(args.size()), args.data());
    return made;
  }
  std::string Read(const Value& object, const char* name) {
    Value v;
    // The streamed name tells which property was missing when the lookup fails.
    EXPECT_TRUE(object.GetObject()->GetProperty(Public(name), v)) << name;
    return vm->ValueToString(v).ToCStr();
  }
};

TEST_F(ErrorTest, RaisedErrorsCarryTheirClassMessageAndId) {
  // Raising a flash.errors class such as MemoryError is what enters that class in the system
  // domain.
  vm->ThrowErrorOfType(VM::Error(*vm, 1000), kMemoryErrorType);
  // The first raise of a flash.errors class entered it in the system domain.
  GcPtr<Namespace> errors = vm->MakeInternedNamespace(NS_Public, "flash.errors");
  EXPECT_NE(vm->GetSystemDomain()->FindOwnClassTraits(Str("MemoryError"), *errors), nullptr);
  // A second raise replaces the first.
  vm->ThrowURIError(VM::Error(*vm, 1052));
  // Taken before TakeErrorId reads the pending exception; it must be the URIError, since the
  // second raise replaced the MemoryError.
  const Value error = vm->GetException();
  EXPECT_EQ(TakeErrorId(&kURIErrorType), 1052);
  EXPECT_EQ(Read(error, "message"), "Error #1052");
  EXPECT_EQ(Read(error, "name"), "URIError");
  EXPECT_EQ(Read(error, "errorID"), "1052");
  EXPECT_EQ(vm->ValueToString(error).ToCStr(), std::string("URIError: Error #1052"));
  // Null and undefined operands.
  EXPECT_TRUE(vm->ThrowNullOrUndefinedError(Value::GetNull()));
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1009);
  EXPECT_TRUE(vm->ThrowNullOrUndefinedError(Value()));
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1010);
  // An empty string is neither null nor undefined, so nothing is raised.
  EXPECT_FALSE(vm->ThrowNullOrUndefinedError(StrValue("")));
  EXPECT_FALSE(vm->IsExceptionPending());
}

TEST_F(ErrorTest, ErrorsMadeByScripts) {
  const Value plain = Construct(kTypeErrorType, {});
  EXPECT_EQ(Read(plain, "message"), "");
  EXPECT_EQ(Read(plain, "name"), "TypeError");
  EXPECT_EQ(Read(plain, "errorID"), "0");
  // With an empty message, the string form is the class name alone, with no ": ".
  EXPECT_EQ(vm->ValueToString(plain).ToCStr(), std::string("TypeError"));
  const Value full = Construct(kErrorType, {StrValue("broken"), StrValue("42")});
  EXPECT_EQ(vm->ValueToString(full).ToCStr(), std::string("Error: broken"));
  EXPECT_EQ(Read(full, "errorID"), "42");
  const Value withNull = Construct(kErrorType, {Value::GetNull()});
  // A null message prints like an empty one, while an undefined message becomes the text
  // "undefined".
  EXPECT_EQ(vm->ValueToString(withNull).ToCStr(), std::string("Error"));
  EXPECT_EQ(Read(Construct(kErrorType, {Value()}), "message"), "undefined");
  // Renaming does not change the printed class.
  ASSERT_TRUE(full.GetObject()->SetProperty(Public("name"), StrValue("Other")));
  // The string form follows the class, not the writable name property.
  EXPECT_EQ(vm->ValueToString(full).ToCStr(), std::string("Error: broken"));
  // The class methods that are not implemented raise Error 1001.
  Value result;
  bool ok = true;
  // The class object itself is the receiver, so the lookup reaches the class's own throwError.
  const Value errorClass(static_cast<Object*>(vm->GetClassTraitsForType(kErrorType)->GetInstanceTraits()->GetClass()));
  vm->CallProperty(ok, Public("throwError"), errorClass, result, 0, nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(TakeErrorId(&kErrorType), 1001);
}

TEST_F(ErrorTest, UncaughtExceptionsArePrintedOnceAndDropped) {
  // An error prints its class and message.
  vm->ThrowTypeError(VM::Error(*vm, 1009));
  const Value error = vm->GetException();
  // Cleared first because Uncaught raises the same value again.
  vm->ClearException();
  EXPECT_EQ(Uncaught(error), std::vector<std::string>{"TypeError: Error #1009"});
  // An empty stack trace: the string form.
  const Value object = NewObject();
  object.GetObject()->AddDynamicAttr(Str("getStackTrace"), Method(kEmptyTrace), 0);
  object.GetObject()->AddDynamicAttr(Str("toString"), Method(kNamed), 0);
  // The empty trace falls back to the object's toString.
  EXPECT_EQ(Uncaught(object), std::vector<std::string>{"a thrown object"});
  // A thrown string and undefined print themselves; a thrown number too.
  EXPECT_EQ(Uncaught(StrValue("plain text")), std::vector<std::string>{"plain text"});
  EXPECT_EQ(Uncaught(Value()), std::vector<std::string>{"undefined"});
  EXPECT_EQ(Uncaught(Value(2.5)), std::vector<std::string>{"2.5"});
  // An exception while printing is dropped with one line of its own.
  const Value throwing = NewObject();
  throwing.GetObject()->AddDynamicAttr(Str("toString"), Method(kThrowing), 0);
  const std::vector<std::string> dropped = Uncaught(throwing);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_NE(dropped[0].find("dropped"), std::string::npos);
  const Value badTrace = NewObject();
  badTrace.GetObject()->AddDynamicAttr(Str("getStackTrace"), Method(kThrowingTrace), 0);
  badTrace.GetObject()->AddDynamicAttr(Str("toString"), Method(kNamed), 0);
  const std::vector<std::string> lines = Uncaught(badTrace);
  // The first line is the drop notice for the failed trace, and the second is the string form that
  // followed.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "a thrown object");
  // An exception pending while another one is printed waits aside.
  vm->ThrowError(VM::Error(*vm, 5));
  output.lines.clear();
  // Error 5 is pending on entry; it is set aside during printing and restored, so TakeErrorId
  // still finds id 5 afterwards.
  vm->OutputException(StrValue("printed"));
  ASSERT_EQ(output.lines.size(), 1u);
  EXPECT_EQ(TakeErrorId(&kErrorType), 5);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
