// The script side of flash.events.EventDispatcher: its constructor, the forwarding of its five
// methods to an aggregating target, their thunks, and the interface IEventDispatcher that it
// implements.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vtable.h"

#include <iterator>
#include <utility>

namespace Calyxa::Orl::AS3 {

namespace {

// Indexed by EventDispatcherInstance::Method, so the order here must match those enumerators:
// Forward turns a method value into the public name it looks up on the target, and a mismatch
// would call the wrong method.
const char* const kMethodNames[EventDispatcherInstance::Method_Count] = {
    "addEventListener", "dispatchEvent", "hasEventListener", "removeEventListener", "willTrigger"};

}  // namespace

// Takes an optional object to aggregate. It becomes the forwarding target only if it is a non-null
// instance, not a class object, whose traits descend from IEventDispatcher's instance traits. In
// every other case the dispatcher keeps no target and serves its own tables; this covers no
// argument, a string, or the EventDispatcher class object, as the test checks.
void EventDispatcherInstance::AS3Constructor(unsigned argc, const Value* argv) {
  if (argc == 0 || !argv[0].IsObject() || !argv[0].GetObject()) return;
  Object* object = argv[0].GetObject();
  // A class object is refused here, before the interface check is made.
  if (object->GetTraits()->IsClassTraits()) return;
  VM& vm = GetVM();
  ClassTraits* dispatcherInterface = vm.GetClassTraitsForType(kIEventDispatcherType);
  InstanceTraits* instances = dispatcherInterface ? dispatcherInterface->GetInstanceTraits() : nullptr;
  // If the interface's class traits cannot be found, or the object does not implement it, the
  // constructor returns and no target is set.
  if (!instances || !instances->IsParentTypeOf(object->GetTraits())) return;
  // Forward empties and restores target_ around each call it makes; aggregator_ holds the same
  // object and Forward leaves it alone.
  target_.SetPtr(object);
  aggregator_ = object;
}

// Returns true after running the method of that name on the target, and false so the caller falls
// back to the local tables. It returns false when there is no target, when the target has no
// public method binding of that name, or when the index lies outside the target's vtable. result
// receives whatever the target returned, and each thunk coerces it afterwards.
bool EventDispatcherInstance::Forward(Method method, Value& result, unsigned argc, Value* argv) {
  if (!target_) return false;
  VM& vm = GetVM();
  Traits* traits = target_->GetTraits();
  // This is a reference into this dispatcher's cache, so a successful lookup writes the vtable
  // position back for later calls; a negative value means it has not been found yet.
  int32_t& index = methodIndex_[method];
  if (index < 0) {
    // Looked up once; a target without the method is asked again next time.
    uint64_t slot = 0;
    const ASString name = vm.MakeConstString(kMethodNames[method]);
    SlotInfo* binding = traits->FindSlotInNamespace(name.GetNode(), *vm.GetPublicNamespace(), &slot);
    // A field, an accessor or any other non-method binding counts as missing.
    if (!binding || binding->GetKind() != SlotInfo::Bind_Method) return false;
    index = binding->GetValuePos();
  }
  VTable* table = traits->GetVTable();
  // The bound is checked on every call, whether the index was just found or taken from the cache.
  if (!table || uint32_t(index) >= table->GetSize()) return false;
  // The call's method holds the target while the target field is empty: a target whose method
  // calls back into this dispatcher reaches the local tables instead of coming round again.
  Value function;
  // Binds the vtable entry to the target as receiver before the field is moved out; the call
  // itself passes undefined as this, so the receiver comes only from the closure.
  function.SetVTableIndClosure(uint32_t(index), target_.Get(), false);
  GcPtr<Object> moved = std::move(target_);
  vm.ExecuteValue(function, Value::GetUndefined(), result, argc, argv);
  // Runs unconditionally after the call, even if the target's method left an exception pending, so
  // the next call forwards again. The test checks GetTarget() after all five methods.
  target_ = std::move(moved);
  return true;
}

namespace {

// The dispatcher a method runs on: TypeError 1034 for any other receiver.
EventDispatcherInstance* DispatcherOfThis(VM& vm, const Value& thisValue) {
  EventDispatcherInstance* dispatcher = AsEventDispatcher(thisValue);
  if (!dispatcher) vm.ThrowTypeError(VM::Error(vm, 1034));
  // The TypeError is only set pending in the VM, so every caller must stop on a null result
  // itself.
  return dispatcher;
}

// A listener must be a function: TypeError 2007 for null.
bool CheckListener(VM& vm, const Value& listener) {
  // Both null and undefined are refused; any other value passes, whether or not it is a function.
  if (!listener.IsNullObject() && !listener.IsUndefined()) return true;
  vm.ThrowTypeError(VM::Error(vm, 2007));
  return false;
}

// An event type must be a string: TypeError 2007 for null (the tables hash the type's text).
ASStringNode* CheckEventType(VM& vm, const Value& type) {
  // Any value that is not a string, not only null, yields a null node and raises the error.
  ASStringNode* node = type.IsString() ? type.GetStringNode() : nullptr;
  if (!node) vm.ThrowTypeError(VM::Error(vm, 2007));
  return node;
}

}  // namespace

// A forwarded call reports undefined whatever the target returned. Otherwise the type is checked
// before the listener, so a null type reports 2007 before the listener is looked at. A failed
// priority conversion ends the call without adding anything.
void AddEventListenerThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                           Value* argv) {
  EventDispatcherInstance* dispatcher = DispatcherOfThis(vm, thisValue);
  if (!dispatcher) return;
  if (dispatcher->Forward(EventDispatcherInstance::Method_Add, result, argc, argv)) {
    result.SetUndefined();
    return;
  }
  int32_t priority = 0;
  ASStringNode* type = CheckEventType(vm, argv[0]);
  if (!type || !CheckListener(vm, argv[1]) || !argv[3].ToInt32(priority)) return;
  // useCapture comes from the third argument and useWeakReference from the fifth, each converted
  // with ToBoolean.
  dispatcher->AddEventListener(type, argv[1], argv[2].ToBoolean(), priority, argv[4].ToBoolean());
}

// Mirrors AddEventListenerThunk, with useCapture as the only option; removing a listener that was
// never registered is not an error, as the test shows.
void RemoveEventListenerThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                              Value* argv) {
  EventDispatcherInstance* dispatcher = DispatcherOfThis(vm, thisValue);
  if (!dispatcher) return;
  if (dispatcher->Forward(EventDispatcherInstance::Method_Remove, result, argc, argv)) {
    result.SetUndefined();
    return;
  }
  ASStringNode* type = CheckEventType(vm, argv[0]);
  if (type && CheckListener(vm, argv[1])) dispatcher->RemoveEventListener(type, argv[1], argv[2].ToBoolean());
}

namespace {

void DispatchEventThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  EventDispatcherInstance* dispatcher = DispatcherOfThis(vm, thisValue);
  if (!dispatcher) return;
  if (dispatcher->Forward(EventDispatcherInstance::Method_Dispatch, result, argc, argv)) {
    // Coerces the target's return value to a Boolean, so a forwarding target that returns
    // something else still yields true or false.
    result.SetBool(result.ToBoolean());
    return;
  }
  bool notPrevented = true;
  // notPrevented starts true. If DispatchEvent fails, as it does for a null event with error 1009
  // in the test, result is left as it was.
  if (dispatcher->DispatchEvent(argv[0], &notPrevented)) result.SetBool(notPrevented);
}

void HasEventListenerThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                           Value* argv) {
  EventDispatcherInstance* dispatcher = DispatcherOfThis(vm, thisValue);
  if (!dispatcher) return;
  if (dispatcher->Forward(EventDispatcherInstance::Method_Has, result, argc, argv)) {
    result.SetBool(result.ToBoolean());
    return;
  }
  // A null type leaves result unchanged with error 2007 pending.
  if (ASStringNode* type = CheckEventType(vm, argv[0])) result.SetBool(dispatcher->HasEventListener(type));
}

void WillTriggerThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  EventDispatcherInstance* dispatcher = DispatcherOfThis(vm, thisValue);
  if (!dispatcher) return;
  if (dispatcher->Forward(EventDispatcherInstance::Method_WillTrigger, result, argc, argv)) {
    result.SetBool(result.ToBoolean());
    return;
  }
  // Unlike HasEventListener, WillTrigger also counts listeners up the parent chain, as the tests
  // show.
  if (ASStringNode* type = CheckEventType(vm, argv[0])) result.SetBool(dispatcher->WillTrigger(type));
}

// The five methods' signatures, the dispatcher's and the interface's.
const ClassTypeRecord* const kAddArgs[6] = {nullptr, &kStringType, &kFunctionType, &kBooleanType, &kIntType, &kBooleanType};
// As in kAddArgs, entry 0 is the return type and is null where the method returns nothing; the
// remaining entries are the parameter types in order.
const ClassTypeRecord* const kRemoveArgs[4] = {nullptr, &kStringType, &kFunctionType, &kBooleanType};
const ClassTypeRecord* const kDispatchArgs[2] = {&kBooleanType, &kEventType};
// hasEventListener and willTrigger share this signature: one String in, Boolean out.
const ClassTypeRecord* const kTypeArg[2] = {&kBooleanType, &kStringType};
// useCapture = false, priority = 0, useWeakReference = false; useCapture = false.
const DefaultValueRef kAddDefaults[3] = {{DefaultValueRef::Kind_False, 0}, {DefaultValueRef::Kind_Int, 0}, {DefaultValueRef::Kind_False, 0}};
// The default for removeEventListener's only optional parameter, useCapture.
const DefaultValueRef kRemoveDefaults[1] = {{DefaultValueRef::Kind_False, 0}};
// The counts follow the signatures: add takes two required parameters (type and listener) of five,
// with three filled from kAddDefaults, and remove takes two of three, with one filled from
// kRemoveDefaults.
constexpr uint32_t kAddPack = PackMethod(MethodThunkEntry::Code_Method, 2, 5, false, 3);
constexpr uint32_t kRemovePack = PackMethod(MethodThunkEntry::Code_Method, 2, 3, false, 1);
constexpr uint32_t kOneArgPack = PackMethod(MethodThunkEntry::Code_Method, 1, 1);

// Listed in the same order as kMethodNames. The fourth field, the namespace, is null here, while
// the interface table below fills it.
const MethodThunkEntry kEventDispatcherMethods[] = {
    {&AddEventListenerThunk, kAddArgs, "addEventListener", nullptr, kAddPack, kAddDefaults},
    {&DispatchEventThunk, kDispatchArgs, "dispatchEvent", nullptr, kOneArgPack, nullptr},
    {&HasEventListenerThunk, kTypeArg, "hasEventListener", nullptr, kOneArgPack, nullptr},
    {&RemoveEventListenerThunk, kRemoveArgs, "removeEventListener", nullptr, kRemovePack, kRemoveDefaults},
    {&WillTriggerThunk, kTypeArg, "willTrigger", nullptr, kOneArgPack, nullptr},
};

// The interface's methods are named in its own namespace, as code typed by the interface names
// them; every implementing class answers those names with its public methods.
constexpr char kInterfaceNamespace[] = "flash.events:IEventDispatcher";
// A namespace of kind 0x08 in bytecode, which the machine keeps as public with this URI.
constexpr unsigned kInterfaceKind = NS_Public;
// Each entry reuses the class method's signature and defaults, but uses NotImplementedThunk and
// packs kInterfaceKind with the same counts as the matching class entry.
const MethodThunkEntry kIEventDispatcherMethods[] = {
    {&NotImplementedThunk, kAddArgs, "addEventListener", kInterfaceNamespace,
     PackMethod(MethodThunkEntry::Code_Method, 2, 5, false, 3, kInterfaceKind), kAddDefaults},
    {&NotImplementedThunk, kDispatchArgs, "dispatchEvent", kInterfaceNamespace,
     PackMethod(MethodThunkEntry::Code_Method, 1, 1, false, 0, kInterfaceKind), nullptr},
    {&NotImplementedThunk, kTypeArg, "hasEventListener", kInterfaceNamespace,
     PackMethod(MethodThunkEntry::Code_Method, 1, 1, false, 0, kInterfaceKind), nullptr},
    {&NotImplementedThunk, kRemoveArgs, "removeEventListener", kInterfaceNamespace,
     PackMethod(MethodThunkEntry::Code_Method, 2, 3, false, 1, kInterfaceKind), kRemoveDefaults},
    {&NotImplementedThunk, kTypeArg, "willTrigger", kInterfaceNamespace,
     PackMethod(MethodThunkEntry::Code_Method, 1, 1, false, 0, kInterfaceKind), nullptr},
};

// The null-terminated list of interfaces the class implements.
const ClassTypeRecord* const kDispatcherInterfaces[2] = {&kIEventDispatcherType, nullptr};

// Builds the class and its instance traits from kEventDispatcherClassInfo, using the dispatcher's
// own traits types.
GcPtr<ClassTraits>& EventDispatcherFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<EventDispatcherClassTraits, EventDispatcherInstanceTraits>(out, vm, kEventDispatcherClassInfo, 0);
}

}  // namespace

// The instance size is that of EventDispatcherInstance, the method count is taken from
// kEventDispatcherMethods, and the base is Object.
const ClassTypeRecord kEventDispatcherType = {ClassTypeRecord::Flag_Present,
                                              sizeof(EventDispatcherInstance),
                                              0,
                                              0,
                                              uint16_t(std::size(kEventDispatcherMethods)),
                                              0,
                                              "EventDispatcher",
                                              kEventsPackage,
                                              &kObjectType,
                                              kDispatcherInterfaces};
const ClassInfoRecord kEventDispatcherClassInfo = {&kEventDispatcherType, &EventDispatcherFactory, nullptr, nullptr,
                                                   kEventDispatcherMethods, nullptr};

// Flagged as an interface; its method count is taken from kIEventDispatcherMethods.
const ClassTypeRecord kIEventDispatcherType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Interface,
                                               64,
                                               0,
                                               0,
                                               uint16_t(std::size(kIEventDispatcherMethods)),
                                               0,
                                               "IEventDispatcher",
                                               kEventsPackage,
                                               &kObjectType,
                                               kNoInterfaces};
// Passes this record as the template argument of its own factory.
const ClassInfoRecord kIEventDispatcherClassInfo = {&kIEventDispatcherType, &CanonicalFactory<kIEventDispatcherClassInfo>,
                                                    nullptr, nullptr, kIEventDispatcherMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
