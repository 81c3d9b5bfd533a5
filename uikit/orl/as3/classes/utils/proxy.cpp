/*
 * Routes property access on Proxy instances to script methods. Names the class declares go through
 * the ordinary object path. Gets, sets, tests and calls of other names, every descendants lookup,
 * deletes the ordinary path refuses, and for-in enumeration each become a call of the matching
 * flash_proxy method on the object itself. NameArgument turns the multiname into the single name
 * argument those methods take. CallHook finds the method in the proxy namespace and runs it with
 * the instance as receiver, and a pending VM exception marks failure. The native table gives each
 * hook a base body that throws.
 */
#include "uikit/orl/as3/classes/utils/proxy.h"

#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace ProxyNatives {

// Indexed by the Hook enum, so the order must match that enum's: Hook_Call is 0 and gives
// "callProperty", Hook_Set is 8 and gives "setProperty". Reordering either list sends accesses to
// the wrong method.
constexpr const char* kHookNames[] = {"callProperty", "deleteProperty", "getDescendants", "getProperty", "hasProperty",
                                      "nextName",     "nextNameIndex",  "nextValue",      "setProperty"};

}  // namespace ProxyNatives

bool ProxyInstance::IsDeclared(const Multiname& name) {
  // A name whose value is not a string never counts as declared, so it always goes to the hooks.
  if (!name.GetName().IsString()) return false;
  uint64_t index = 0;
  // Only whether a slot exists matters; the found index is discarded.
  return GetTraits()->FindSlot(name, &index, this) != nullptr;
}

bool ProxyInstance::CallHook(Hook hook, Value& result, unsigned argc, Value* argv) {
  VM& vm = GetVM();
  Value method;
  Multiname hookName(vm.GetProxyNamespace(), Value(vm.MakeConstString(ProxyNatives::kHookNames[hook])));
  // The ObjectInstance lookup is used directly, so finding a hook never passes back through this
  // class's GetProperty.
  if (!ObjectInstance::GetProperty(hookName, method) || vm.IsExceptionPending()) return false;
  Value self(static_cast<Object*>(this));
  // The instance is the receiver, and failure is read from the pending exception, not from a
  // return value.
  vm.ExecuteValue(method, self, result, argc, argv);
  return !vm.IsExceptionPending();
}

bool ProxyInstance::NameArgument(const Multiname& name, Value& out) {
  // A run-time name is passed as its own value, with no QName wrapping.
  if (name.GetFlags() & Multiname::Flag_RuntimeName) {
    out = name.GetName();
    return true;
  }
  VM& vm = GetVM();
  ASString text = vm.GetBuiltin(0);
  if (!name.GetName().ToString(text)) return false;
  Value args[2];
  // A namespace set, or no namespace at all, gives a QName in the public namespace.
  args[0].PickNamespace(name.IsNamespaceSet() || !name.GetNamespace() ? vm.GetPublicNamespace() : name.GetNamespace());
  args[1] = Value(text);
  bool ok = false;
  GcPtr<Object> qname;
  vm.ConstructBuiltinInstance(ok, qname, vm.MakeConstString("QName"), 2, args);
  if (!ok || !qname) return false;
  out = Value(qname.Get());
  return true;
}

bool ProxyInstance::GetProperty(const Multiname& name, Value& out) {
  // Only undeclared names reach the getProperty hook, which gets one argument, the name.
  if (IsDeclared(name)) return ObjectInstance::GetProperty(name, out);
  Value arg;
  return NameArgument(name, arg) && CallHook(Hook_Get, out, 1, &arg);
}

bool ProxyInstance::GetDescendants(const Multiname& name, Value& out) {
  VM& vm = GetVM();
  Value arg, found;
  if (!NameArgument(name, arg) || !CallHook(Hook_Descendants, found, 1, &arg)) return false;
  bool ok = false;
  GcPtr<Object> list;
  vm.ConstructBuiltinInstance(ok, list, vm.MakeConstString("XMLList"), 1, &found);
  if (!ok || !list) return false;
  out = Value(list.Get());
  return true;
}

bool ProxyInstance::SetProperty(const Multiname& name, const Value& value) {
  // Declared names are written as on a plain object. For other names the setProperty hook's return
  // value is ignored, and only whether it ran without an exception is reported.
  if (IsDeclared(name)) return ObjectInstance::SetProperty(name, value);
  Value args[2];
  Value ignored;
  if (!NameArgument(name, args[0])) return false;
  args[1] = value;
  return CallHook(Hook_Set, ignored, 2, args);
}

bool ProxyInstance::HasProperty(const Multiname& name, bool ownOnly) {
  if (IsDeclared(name)) return true;
  Value arg, result;
  if (!NameArgument(name, arg) || !CallHook(Hook_Has, result, 1, &arg)) return (void)ownOnly, false;
  // The hook's result is converted to a boolean, so any truthy value counts as present.
  return result.ToBoolean();
}

bool ProxyInstance::DeleteProperty(const Multiname& name) {
  // The ordinary delete is tried first, and the hook runs only when that returns false.
  if (ObjectInstance::DeleteProperty(name)) return true;
  Value arg, result;
  if (!NameArgument(name, arg) || !CallHook(Hook_Delete, result, 1, &arg)) return false;
  return result.ToBoolean();
}

bool ProxyInstance::CallProperty(const Multiname& name, Value& result, unsigned argc, Value* argv) {
  VM& vm = GetVM();
  if (IsDeclared(name)) {
    Value function;
    if (!ObjectInstance::GetProperty(name, function)) return false;
    // A declared name holding null or undefined cannot be called, so the error is thrown here
    // before ExecuteValue is reached.
    if (function.IsNullOrUndefined()) {
      vm.ThrowTypeError(VM::Error(vm, 1006));
      return false;
    }
    Value self(static_cast<Object*>(this));
    vm.ExecuteValue(function, self, result, argc, argv);
    return !vm.IsExceptionPending();
  }
  // The hook gets exactly two arguments: the name and an Array of the call's arguments.
  GcPtr<Object> made;
  // The arguments are collected into a new Array before the name argument is made.
  vm.MakeArray(made);
  auto* array = made ? dynamic_cast<ArrayInstance*>(made.Get()) : nullptr;
  if (!array) return false;
  for (unsigned i = 0; i < argc; ++i) {
    // A failed append throws a memory error and skips the hook.
    if (!array->Append(argv[i])) {
      vm.ThrowMemoryError(VM::Error(vm, 1000));
      return false;
    }
  }
  Value args[2];
  if (!NameArgument(name, args[0])) return false;
  args[1] = Value(static_cast<Object*>(array));
  return CallHook(Hook_Call, result, 2, args);
}

uint32_t ProxyInstance::GetNextIndex(uint32_t index) {
  Value arg(index), result;
  uint32_t next = 0;
  // Returns 0 both when the hook fails and when its result does not convert, so those cases look
  // the same as a hook that returned 0.
  if (!CallHook(Hook_NextNameIndex, result, 1, &arg) || !result.ToUInt32(next)) return 0;
  return next;
}

void ProxyInstance::GetNameValueAt(uint32_t index, Value& out) {
  Value arg(index);
  // A failed hook leaves undefined, not a partial result.
  if (!CallHook(Hook_NextName, out, 1, &arg)) out.SetUndefined();
}

ASString ProxyInstance::GetNameAt(uint32_t index) {
  VM& vm = GetVM();
  Value name;
  GetNameValueAt(index, name);
  ASString text = vm.GetBuiltin(0);
  // If the name cannot be converted, the same builtin text is used as the fallback.
  if (!name.ToString(text)) text = vm.GetBuiltin(0);
  return text;
}

void ProxyInstance::GetValueAt(uint32_t index, Value& out) {
  Value arg(index);
  // A failed hook leaves undefined as the value.
  if (!CallHook(Hook_NextValue, out, 1, &arg)) out.SetUndefined();
}

namespace ProxyNatives {

// The base bodies: the error that names the hook a subclass left out.
template <int32_t Id>
void MissingHook(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  // Id is the error number, and each hook's entry instantiates this template with its own.
  vm.ThrowError(VM::Error(vm, Id));
}

void IsAttribute(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  if (VMOutput* output = vm.GetOutput()) {
    // isAttribute has no hook behind it; it only warns on the VM's output, when there is one, and
    // answers false.
    output->Output(VMOutput::Kind_Warning, "The method instance::Proxy::flash_proxyisAttribute() is not implemented\n");
  }
  result.SetBool(false);
}

// A method taking exactly one argument: the minimum and the maximum are both 1.
constexpr uint32_t kOne = PackMethod(MethodThunkEntry::Code_Method, 1, 1);
// Only callProperty takes any number of arguments and setProperty exactly two; each other entry
// uses kOne.
const MethodThunkEntry kMethods[] = {
    {&MissingHook<2090>, kUntypedArgs, "callProperty", kProxyNamespaceURI,
     PackMethod(MethodThunkEntry::Code_Method, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&MissingHook<2092>, kUntypedArgs, "deleteProperty", kProxyNamespaceURI, kOne, nullptr},
    {&MissingHook<2093>, kUntypedArgs, "getDescendants", kProxyNamespaceURI, kOne, nullptr},
    {&MissingHook<2088>, kUntypedArgs, "getProperty", kProxyNamespaceURI, kOne, nullptr},
    {&MissingHook<2091>, kUntypedArgs, "hasProperty", kProxyNamespaceURI, kOne, nullptr},
    {&IsAttribute, kUntypedArgs, "isAttribute", kProxyNamespaceURI, kOne, nullptr},
    {&MissingHook<2106>, kUntypedArgs, "nextName", kProxyNamespaceURI, kOne, nullptr},
    {&MissingHook<2105>, kUntypedArgs, "nextNameIndex", kProxyNamespaceURI, kOne, nullptr},
    {&MissingHook<2107>, kUntypedArgs, "nextValue", kProxyNamespaceURI, kOne, nullptr},
    {&MissingHook<2089>, kUntypedArgs, "setProperty", kProxyNamespaceURI, PackMethod(MethodThunkEntry::Code_Method, 2, 2),
     nullptr},
};

GcPtr<ClassTraits>& ProxyFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // Type_Proxy marks these traits, and instances are created as ProxyInstance.
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<ProxyInstance>>(out, vm, kProxyClassInfo, Traits::Type_Proxy);
}

}  // namespace ProxyNatives

// The method count comes from kMethods, so adding an entry to that table needs no change here.
const ClassTypeRecord kProxyType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(ProxyInstance)), 0, 0,
                                    uint16_t(std::size(ProxyNatives::kMethods)), 0, "Proxy", "flash.utils", &kObjectType,
                                    kNoInterfaces};
const ClassInfoRecord kProxyClassInfo = {&kProxyType, &ProxyNatives::ProxyFactory, nullptr, nullptr, ProxyNatives::kMethods,
                                         nullptr};

}  // namespace Calyxa::Orl::AS3
