#include "uikit/orl/as3/classes/toplevel/error_classes.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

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
    ASStringNode* message = nullptr;
    if (argv[0].IsNullObject() || argv[0].IsNullString()) {
      message = vm.GetStringManager()->GetNullNode();
    } else {
      ASString text = vm.GetBuiltin(0);
      if (!argv[0].ToString(text)) return;
      message = text.GetNode();
    }
    message->AddRef();
    message_->Release();
    message_ = message;
  }
  if (argc >= 2) {
    const Value& id = argv[1];
    switch (id.GetKind()) {
      case Value::Kind_Int:
        errorId_ = id.AsInt();
        break;
      case Value::Kind_UInt:
        errorId_ = int32_t(id.AsUInt());
        break;
      case Value::Kind_Number:
        errorId_ = id.AsNumber() == id.AsNumber() && id.AsNumber() >= -2147483648.0 && id.AsNumber() <= 2147483647.0
                       ? int32_t(id.AsNumber())
                       : 0;
        break;
      default:
        break;
    }
  }
}

namespace {

static_assert(sizeof(ErrorInstance) == 88, "the error instance is 88 bytes");

void ErrorIdGetter(const MethodThunkEntry&, VM&, const Value& thisValue, Value& result, unsigned, Value*) {
  if (thisValue.IsObject() && thisValue.GetObject()) {
    result.SetSInt32(static_cast<ErrorInstance*>(thisValue.GetObject())->GetErrorID());
  }
}

const ClassTypeRecord* const kIntResult[1] = {nullptr};

const MemberSlotEntry kErrorMembers[] = {
    {"message", nullptr, PackMember(ErrorInstance::kMessageOffset, 9)},
    {"name", nullptr, PackMember(ErrorInstance::kNameOffset, 9)},
};
const MethodThunkEntry kErrorMethods[] = {
    {&ErrorIdGetter, kIntResult, "errorID", nullptr, PackMethod(1, 0, 0), nullptr},
};

using ErrorInstanceTraits = NativeInstanceTraits<ErrorInstance>;

template <const ClassInfoRecord& Info>
GcPtr<ClassTraits>& ErrorFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ErrorInstanceTraits>(out, vm, Info, 0);
}

constexpr uint32_t kErrorFlags = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Dynamic;

}  // namespace

const ClassTypeRecord kErrorType = {kErrorFlags, sizeof(ErrorInstance), 0, 0, 1, 2, "Error", "", &kObjectType, kNoInterfaces};
const ClassTypeRecord kArgumentErrorType = {kErrorFlags, sizeof(ErrorInstance), 0, 0, 0, 0, "ArgumentError", "", &kErrorType, kNoInterfaces};
const ClassTypeRecord kRangeErrorType = {kErrorFlags, sizeof(ErrorInstance), 0, 0, 0, 0, "RangeError", "", &kErrorType, kNoInterfaces};
const ClassTypeRecord kReferenceErrorType = {kErrorFlags, sizeof(ErrorInstance), 0, 0, 0, 0, "ReferenceError", "", &kErrorType, kNoInterfaces};
const ClassTypeRecord kTypeErrorType = {kErrorFlags, sizeof(ErrorInstance), 0, 0, 0, 0, "TypeError", "", &kErrorType, kNoInterfaces};
const ClassTypeRecord kVerifyErrorType = {kErrorFlags, sizeof(ErrorInstance), 0, 0, 0, 0, "VerifyError", "", &kErrorType, kNoInterfaces};
const ClassTypeRecord kMemoryErrorType = {kErrorFlags, sizeof(ErrorInstance), 0, 0, 0, 0, "MemoryError", "flash.errors", &kErrorType, kNoInterfaces};

const ClassInfoRecord kErrorClassInfo = {&kErrorType, &ErrorFactory<kErrorClassInfo>, nullptr, nullptr, kErrorMethods, kErrorMembers};
const ClassInfoRecord kArgumentErrorClassInfo = {&kArgumentErrorType, &ErrorFactory<kArgumentErrorClassInfo>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kRangeErrorClassInfo = {&kRangeErrorType, &ErrorFactory<kRangeErrorClassInfo>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kReferenceErrorClassInfo = {&kReferenceErrorType, &ErrorFactory<kReferenceErrorClassInfo>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kTypeErrorClassInfo = {&kTypeErrorType, &ErrorFactory<kTypeErrorClassInfo>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kVerifyErrorClassInfo = {&kVerifyErrorType, &ErrorFactory<kVerifyErrorClassInfo>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kMemoryErrorClassInfo = {&kMemoryErrorType, &ErrorFactory<kMemoryErrorClassInfo>, nullptr, nullptr, nullptr, nullptr};

}  // namespace Calyxa::Orl::AS3
