/*
 * Backs Error and every error subclass with one native instance type, ErrorInstance. It holds the
 * message and name as reference-counted string nodes, plus an error id. The thunks give errorID, a
 * fixed getStackTrace, toString and the two class methods that throw 1001. Only Error carries
 * method and member tables and uses ErrorClass, whose InitPrototype installs toString. Each
 * subclass comes from the macro as a bare type record whose parent is Error, or IOError for
 * EOFError, so they all inherit these members.
 */
#include "uikit/orl/as3/classes/toplevel/error_classes.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

// Both nodes are AddRef'd to balance the Release calls in the destructor. The message starts as
// the builtin default, and the name as the class name.
ErrorInstance::ErrorInstance(InstanceTraits* traits) : Instance(traits) {
  VM& vm = traits->GetVM();
  message_ = vm.GetBuiltin(0).GetNode();
  message_->AddRef();
  name_ = traits->GetName().GetNode();
  name_->AddRef();
}

ErrorInstance::~ErrorInstance() {
  message_->Release();
  name_->Release();
}

void ErrorInstance::AS3Constructor(unsigned argc, const Value* argv) {
  VM& vm = GetVM();
  if (argc >= 1) {
    ASString text = vm.GetBuiltin(0);
    // A null argument stores the null node, which ToText treats as no message.
    if (argv[0].IsNullObject() || argv[0].IsNullString()) {
      text = ASString(vm.GetStringManager()->GetNullNode());
    } else if (!argv[0].ToString(text)) {
      // A failed conversion leaves both message and id unchanged, because the second argument is
      // never read.
      return;
    }
    // The AddRef comes before the old node's Release, so storing the same node again never drops
    // its count to zero in between.
    text.GetNode()->AddRef();
    message_->Release();
    message_ = text.GetNode();
  }
  if (argc >= 2) {
    int32_t id = 0;
    // A failed conversion keeps the id the instance had.
    if (argv[1].ToInt32(id)) errorId_ = id;
  }
}

ASString ErrorInstance::ToText() const {
  // The class name comes from the traits, not from name_, so writing name from a script does not
  // change this text. For example, "TypeError: bad", or just "TypeError" with no message.
  ASString text = GetTraits()->GetName();
  // The null message is a message of no bytes.
  if (message_->size && message_ != message_->manager->GetNullNode()) {
    text = text.ConcatText(": ", 2).Concat(ASString(message_));
  }
  return text;
}

namespace {

static_assert(sizeof(ErrorInstance) == 88, "the error instance is 88 bytes");

ErrorInstance* ErrorOf(const Value& v) {
  if (!v.IsObject() || !v.GetObject()) return nullptr;
  Object* object = v.GetObject();
  // Every error class shares the one instance type; the prototype of Error is an error too.
  return object->GetTraits()->IsClassTraits() ? nullptr : dynamic_cast<ErrorInstance*>(object);
}

void ErrorIdGetter(const MethodThunkEntry&, VM&, const Value& thisValue, Value& result, unsigned, Value*) {
  // A this value that is not an error leaves result untouched.
  if (ErrorInstance* error = ErrorOf(thisValue)) result.SetSInt32(error->GetErrorID());
}

// No stack is recorded: the trace is the text "null" (not the null value).
void GetStackTrace(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  result.AssignString(vm.GetBuiltin(BuiltinStrings::Str_null));
}

void ErrorToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (ErrorInstance* error = ErrorOf(thisValue)) {
    result.AssignString(error->ToText());
  } else {
    // A value that is not an error falls back to the VM's general string conversion.
    result.AssignString(vm.ValueToString(thisValue));
  }
}

// getErrorMessage and throwError are not implemented: Error 1001.
void ErrorClassMethod(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  vm.ThrowError(VM::Error(vm, 1001));
}

const ClassTypeRecord* const kIntArgument[2] = {&kStringType, &kIntType};

// Scripts read and write message and name straight at these field offsets, so the fields are the
// message_ and name_ that ToText and the destructor use.
const MemberSlotEntry kErrorMembers[] = {
    {"message", nullptr, PackMember(ErrorInstance::kMessageOffset, 9)},
    {"name", nullptr, PackMember(ErrorInstance::kNameOffset, 9)},
};
const MethodThunkEntry kErrorMethods[] = {
    {&ErrorIdGetter, kUntypedArgs, "errorID", nullptr, PackMethod(1, 0, 0), nullptr},
    {&GetStackTrace, kUntypedArgs, "getStackTrace", nullptr, PackMethod(0, 0, 0), nullptr},
};
const MethodThunkEntry kErrorClassMethods[] = {
    {&ErrorClassMethod, kIntArgument, "getErrorMessage", nullptr, PackMethod(0, 1, 1), nullptr},
    {&ErrorClassMethod, kUntypedArgs, "throwError", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
};
const MethodThunkEntry kErrorPrototype[] = {
    {&ErrorToString, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
};

using ErrorInstanceTraits = NativeInstanceTraits<ErrorInstance>;

// The macro instantiates this once per class with that class's own info record.
template <const ClassInfoRecord& Info>
GcPtr<ClassTraits>& ErrorFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ErrorInstanceTraits>(out, vm, Info, 0);
}

// Only the root uses ErrorClass, so only Error's prototype gets toString; subclasses reach it
// through the prototype chain.
GcPtr<ClassTraits>& ErrorRootFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ErrorInstanceTraits, ErrorClass>(out, vm, kErrorClassInfo, 0);
}

// The Dynamic flag lets scripts add properties to error objects.
constexpr uint32_t kErrorFlags = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Dynamic;

}  // namespace

void ErrorClass::InitPrototype(Object* prototype) {
  // toString is added before the base setup runs.
  for (const MethodThunkEntry& entry : kErrorPrototype) AddPrototypeFunction(*prototype, entry);
  Class::InitPrototype(prototype);
}

#define CALYXA_ERROR_CLASS(Name, Package) CALYXA_ERROR_SUBCLASS(Name, Package, Error)
// For example, CALYXA_ERROR_CLASS(TypeError, "") defines kTypeErrorType, which has no methods,
// parent kErrorType and package "", and kTypeErrorClassInfo, which is built by
// ErrorFactory<kTypeErrorClassInfo>.
#define CALYXA_ERROR_SUBCLASS(Name, Package, Parent)                                                                       \
  const ClassTypeRecord k##Name##Type = {kErrorFlags, sizeof(ErrorInstance), 0, 0, 0, 0, #Name, Package, &k##Parent##Type, \
                                         kNoInterfaces};                                                                   \
  const ClassInfoRecord k##Name##ClassInfo = {&k##Name##Type, &ErrorFactory<k##Name##ClassInfo>, nullptr, nullptr, nullptr, nullptr};

const ClassTypeRecord kErrorType = {kErrorFlags, sizeof(ErrorInstance), 2, 0, 2, 2, "Error", "", &kObjectType, kNoInterfaces};
const ClassInfoRecord kErrorClassInfo = {&kErrorType, &ErrorRootFactory, kErrorClassMethods, nullptr, kErrorMethods, kErrorMembers};
// Each line below defines one subclass's records. Their parents must be defined above them, as
// Error is here and IOError is before EOFError.
CALYXA_ERROR_CLASS(ArgumentError, "")
CALYXA_ERROR_CLASS(DefinitionError, "")
CALYXA_ERROR_CLASS(EvalError, "")
CALYXA_ERROR_CLASS(RangeError, "")
CALYXA_ERROR_CLASS(ReferenceError, "")
CALYXA_ERROR_CLASS(SecurityError, "")
CALYXA_ERROR_CLASS(SyntaxError, "")
CALYXA_ERROR_CLASS(TypeError, "")
CALYXA_ERROR_CLASS(URIError, "")
CALYXA_ERROR_CLASS(UninitializedError, "")
CALYXA_ERROR_CLASS(VerifyError, "")
// The classes of flash.errors: nothing but their place in the class tree.
CALYXA_ERROR_CLASS(IllegalOperationError, "flash.errors")
CALYXA_ERROR_CLASS(InvalidSWFError, "flash.errors")
CALYXA_ERROR_CLASS(IOError, "flash.errors")
CALYXA_ERROR_SUBCLASS(EOFError, "flash.errors", IOError)
CALYXA_ERROR_CLASS(MemoryError, "flash.errors")
CALYXA_ERROR_CLASS(ScriptTimeoutError, "flash.errors")
CALYXA_ERROR_CLASS(StackOverflowError, "flash.errors")

#undef CALYXA_ERROR_SUBCLASS
#undef CALYXA_ERROR_CLASS

}  // namespace Calyxa::Orl::AS3
