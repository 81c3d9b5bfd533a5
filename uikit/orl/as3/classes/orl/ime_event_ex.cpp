/*
 * Defines calyxa.orl.IMEEventEx, an Event subclass whose instances carry a counted string node for
 * `message`, plus eight string constants naming the message kinds. The native getter and setter
 * first check through EventOf that `this` really is an IMEEventExInstance, then read or swap the
 * node. The constants live in a ConstantsClass built from kConstants. Factory pairs that class
 * with instance traits that create IMEEventExInstance objects.
 */
#include "uikit/orl/as3/classes/orl/ime_event_ex.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/orl/orl_thunks.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/vm.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

IMEEventExInstance::IMEEventExInstance(InstanceTraits* traits) : EventInstance(traits) {
  // Starts with the empty builtin string and takes its own reference, so the destructor's Release
  // is balanced even if the message is never set.
  message_ = traits->GetVM().GetBuiltin(BuiltinStrings::Str_Empty).GetNode();
  message_->AddRef();
}

IMEEventExInstance::~IMEEventExInstance() { message_->Release(); }

void IMEEventExInstance::SetMessage(ASStringNode* message) {
  // AddRef comes before Release so that setting the node already held cannot drop its count to
  // zero in between.
  message->AddRef();
  message_->Release();
  message_ = message;
}

namespace ImeEventExNatives {

using namespace OrlThunks;

IMEEventExInstance* EventOf(VM& vm, const Value& thisValue) {
  EventInstance* event = AsEvent(thisValue);
  auto* self = event ? dynamic_cast<IMEEventExInstance*>(event) : nullptr;
  // The result is null after this, which is why both accessors test it before use.
  if (!self) vm.ThrowTypeError(VM::Error(vm, 1034));
  return self;
}

void MessageGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (IMEEventExInstance* e = EventOf(vm, thisValue)) result.AssignString(e->GetMessage());
}

void MessageSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  IMEEventExInstance* e = EventOf(vm, thisValue);
  ASString text = vm.GetBuiltin(BuiltinStrings::Str_Empty);
  // Only a successful ToString of the first argument replaces the message; with no argument or a
  // failed conversion the old text stays.
  if (e && argc && argv[0].ToString(text)) e->SetMessage(text.GetNode());
}

const MethodThunkEntry kMethods[] = {
    {&MessageGet, kString, "message", nullptr, kGet, nullptr},
    {&MessageSet, kString, "message", nullptr, kSet, nullptr},
};

// Each pair is a constant's name and its string value.
constexpr StringConstant kConstants[] = {
    {"DISPLAY_STATUS_WINDOW", "DisplayStatusWindow"},
    {"REMOVE_STATUS_WINDOW", "RemoveStatusWindow"},
    {"SET_CONVERSION_STATUS", "SetConversionStatus"},
    {"SET_CURRENT_INPUT_LANGUAGE", "SetCurrentInputLanguage"},
    {"SET_CURRENT_LANGUAGE", "SetCurrentLanguage"},
    {"SET_IMENAME", "SetIMEName"},
    {"SET_SUPPORTED_IMENAMES", "SetSupportedIMENames"},
    {"SET_SUPPORTED_LANGUAGES", "SetSupportedLanguages"},
};
using IMEEventExClass = ConstantsClass<kConstants, std::size(kConstants)>;
constexpr IMEEventExClass::Members kMembers;

GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  // The instance traits make IMEEventExInstance objects, whose size the type record also gives.
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<IMEEventExInstance>, IMEEventExClass>(out, vm,
                                                                                                        kIMEEventExClassInfo, 0);
}

}  // namespace ImeEventExNatives

// Derives from kEventType, so the Event members apply to these instances as well.
const ClassTypeRecord kIMEEventExType = {ClassTypeRecord::Flag_Present,
                                         uint16_t(sizeof(IMEEventExInstance)),
                                         0,
                                         uint16_t(std::size(ImeEventExNatives::kConstants)),
                                         uint16_t(std::size(ImeEventExNatives::kMethods)),
                                         0,
                                         "IMEEventEx",
                                         "calyxa.orl",
                                         &kEventType,
                                         kNoInterfaces};
const ClassInfoRecord kIMEEventExClassInfo = {&kIMEEventExType, &ImeEventExNatives::Factory, nullptr,
                                              ImeEventExNatives::kMembers.entries, ImeEventExNatives::kMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
