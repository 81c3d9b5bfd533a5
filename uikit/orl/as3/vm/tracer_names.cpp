// Names resolved while translating. A search of a fixed name looks at the scope stack from its
// innermost entry, then at the saved scopes of the method's class from their innermost entry,
// then at the script global objects (those of the file whose domain defines the name as a class
// first). Its holder is known now only when every entry searched before it shows the same names
// whatever happens later: a plain scope entry shows the declared slots of its object's traits, so
// an entry counts when those traits are known exactly (a known object, or a value of a final
// class); a with scope shows everything its object gains, and a global object its own dynamic
// properties and those of its prototypes, so neither counts unless it declares the name itself.

#include "uikit/orl/as3/vm/tracer_names.h"

#include "uikit/orl/as3/classes/toplevel/script_class_traits.h"
#include "uikit/orl/as3/classes/toplevel/script_global.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/tracer.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/word_code.h"

namespace Calyxa::Orl::AS3 {

namespace {

// The name of a multiname that takes nothing from the stack and is no attribute.
const Multiname* FixedName(Tracer& t, uint32_t multiname) {
  const MultinameRecord* record = t.GetFile().GetMultinameRecord(multiname);
  const uint32_t mask = MultinameRecord::Kind_RuntimeName | MultinameRecord::Kind_RuntimeNs | MultinameRecord::Kind_Attribute |
                        MultinameRecord::Kind_TypeName;
  if (!record || (record->kind & mask)) return nullptr;
  const Multiname* name = t.GetFile().GetMultiname(multiname);
  return name && !name->IsAnyName() ? name : nullptr;
}

// The traits whose declared slots are all that a plain scope entry of that value shows, when they
// are the same for every value it may hold: a known object's own, or the instance traits of a
// final class (Class excepted: each class object has traits of its own). Null otherwise.
Traits* ExactScopeTraits(Tracer& t, const TracerValue* v) {
  if (v->IsWith()) return nullptr;
  if (v->GetKind() == TracerValue::Kind_Object) return v->payload.o ? v->payload.o->GetTraits() : nullptr;
  if (v->GetKind() != TracerValue::Kind_Type || v->GetQualifier() == TracerValue::IsNull || !v->type ||
      v->type == t.GetVM().GetClassClass()) {
    return nullptr;
  }
  InstanceTraits* instances = v->type->GetInstanceTraits();
  return instances && instances->IsFinal() && !instances->IsInterface() ? instances : nullptr;
}

// What an entry of known traits shows of the name now and later.
enum class Shows { No, Yes, Unknown };

Shows ShowsName(VM& vm, Traits* traits, Object* object, const Multiname& name) {
  if (!traits) return Shows::Unknown;
  uint64_t index = 0;
  if (traits->FindSlot(name, &index, object)) return Shows::Yes;
  if (vm.IsExceptionPending()) return Shows::Unknown;
  return traits->GetTypeCode() == Traits::Type_Global ? Shows::Unknown : Shows::No;
}

// A script global whose initialiser has finished (the search would start one that has not, or see
// it half-made), or a global that no script fills.
bool IsSettledGlobal(Object* object) {
  auto* script = dynamic_cast<ScriptGlobal*>(object);
  return !script || script->GetState() == ScriptGlobal::State_Done;
}

// A holder that a lookup may push as a constant: a class object, or a global object that is settled.
bool IsConstantHolder(Object* object) {
  if (dynamic_cast<Class*>(object)) return true;
  return object->GetTraits()->GetTypeCode() == Traits::Type_Global && IsSettledGlobal(object);
}

// The first global object the search by the script globals takes (see the file's comment), when
// it declares the name: the holder the search finds. Null when it does not (it may come to show
// the name as a dynamic property), or when there is none.
Object* FirstGlobalHolder(Tracer& t, const Multiname& name) {
  VM& vm = t.GetVM();
  const Traits* definer = nullptr;
  if (VMAppDomain* domain = t.GetFile().GetDomain()) definer = domain->GetClassTraits(name);
  if (vm.IsExceptionPending()) return nullptr;
  if (definer && !definer->GetAbcFile()) definer = nullptr;
  const auto& globals = vm.GetGlobals();
  for (size_t i = 0; i < globals.GetSize(); ++i) {
    Object* global = globals[i];
    if (!global || (definer && global->GetTraits()->GetAbcFile() != definer->GetAbcFile())) continue;
    uint64_t index = 0;
    if (!global->GetTraits()->FindSlot(name, &index, global)) return nullptr;
    return IsSettledGlobal(global) ? global : nullptr;
  }
  return nullptr;
}

// Whether the slot is the binding that a class's definition made: the name that the file's domain
// knows as that class, on the global object of the script that defines it. (Such a binding takes a
// write like any variable, but compilers refuse one; the class defined stays what the name means.)
bool IsClassDefinition(Tracer& t, Object* holder, const SlotInfo& slot, const Multiname& name, Class& cls) {
  ClassTraits* traits = cls.GetClassTraits();
  VMAppDomain* domain = t.GetFile().GetDomain();
  if (!traits || !domain || domain->GetClassTraits(name) != traits) return false;
  auto* instances = dynamic_cast<ScriptInstanceTraits*>(traits->GetInstanceTraits());
  if (instances) return instances->GetScriptGlobal() == holder && slot.GetName() == instances->GetName().GetNode();
  // A class of the library, on the VM's own global object.
  const Value& library = t.GetVM().GetGlobalValue();
  return library.IsObject() && library.GetObject() == holder;
}

// The class object a known object binds the name to for good: a constant that holds a class
// object, or the binding of a class's definition. Null otherwise (a variable may change).
Class* KnownClassOf(Tracer& t, const TracerValue* v, const Multiname& name) {
  if (v->GetKind() != TracerValue::Kind_Object || !v->payload.o) return nullptr;
  VM& vm = t.GetVM();
  Object* object = v->payload.o;
  uint64_t index = 0;
  SlotInfo* slot = object->GetTraits()->FindSlot(name, &index, object);
  if (!slot || !slot->IsDataSlot() || !IsSettledGlobal(object)) return nullptr;
  Value value;
  if (!slot->GetValue(vm, value, Value(object)) || !value.IsObject()) return nullptr;
  auto* cls = dynamic_cast<Class*>(value.GetObject());
  if (!cls || !(slot->IsReadOnly() || IsClassDefinition(t, object, *slot, name, *cls))) return nullptr;
  return cls;
}

// The class of a known class object, when construct_o may build its instances: not Class itself
// (whose construction the generic form keeps) and not an interface.
ClassTraits* ConstructibleClass(Tracer& t, const TracerValue* v) {
  if (v->GetKind() != TracerValue::Kind_Object) return nullptr;
  auto* object = dynamic_cast<Class*>(v->payload.o);
  ClassTraits* traits = object ? object->GetClassTraits() : nullptr;
  if (!traits || traits == t.GetVM().GetClassClass()) return nullptr;
  InstanceTraits* instances = traits->GetInstanceTraits();
  return instances && !instances->IsInterface() ? traits : nullptr;
}

// construct_o of the class object at depth argc: an instance of the class, never null.
int ConstructKnown(Tracer& t, ClassTraits& type, uint32_t argc) {
  VM& vm = t.GetVM();
  TracerValueTable& v = t.Values();
  const TracerValue* result = &type == vm.GetIntClass()       ? v.IntType()
                              : &type == vm.GetUIntClass()    ? v.UIntType()
                              : &type == vm.GetNumberClass()  ? v.NumberType()
                              : &type == vm.GetBooleanClass() ? v.BooleanType()
                                                              : nullptr;
  if (!result) {
    if (!t.KeepType(&type)) return -1;
    result = v.OfType(&type, TracerValue::NeverNull);
  }
  return TraceConsume(t, WordOp::ConstructO, argc + 1, result, {argc}, 8, 3) ? 1 : -1;
}

// What a class called as a function gives: the value types and String convert to themselves;
// any other class may answer with anything (Date gives a String), so the any type.
const TracerValue* ClassCallResult(Tracer& t, const ClassTraits* type) {
  VM& vm = t.GetVM();
  TracerValueTable& v = t.Values();
  if (type == vm.GetIntClass()) return v.IntType();
  if (type == vm.GetUIntClass()) return v.UIntType();
  if (type == vm.GetNumberClass()) return v.NumberType();
  if (type == vm.GetBooleanClass()) return v.BooleanType();
  if (type == vm.GetStringClass()) return v.OfType(type);
  return v.Any();
}

}  // namespace

Object* Tracer::ResolveGlobal(uint32_t multiname) {
  const Multiname* name = FixedName(*this, multiname);
  if (!name || vm_.IsExceptionPending()) return nullptr;
  Object* holder = nullptr;
  bool decided = false;
  // The scope stack, innermost first: an entry that shows the name is where the search stops,
  // and no entry of unknown traits may stand before the holder.
  for (uint32_t i = scopeDepth_; i-- > 0 && !decided;) {
    const TracerValue* v = scopes_[i]->value;
    Object* object = v->GetKind() == TracerValue::Kind_Object ? v->payload.o : nullptr;
    const Shows shows = ShowsName(vm_, ExactScopeTraits(*this, v), object, *name);
    if (shows == Shows::No) continue;
    decided = true;
    if (shows == Shows::Yes && object && IsConstantHolder(object)) holder = object;
  }
  // The saved scopes of the method's class (what its methods run under), innermost first. A method
  // of no known class may run under any chain: nothing is proven there.
  if (!decided) {
    ClassTraits* own = GetOwnClass();
    InstanceTraits* instances = own ? own->GetInstanceTraits() : nullptr;
    const ValueArray* chain = instances ? instances->GetSavedScope() : nullptr;
    if (!chain) decided = true;
    for (size_t i = chain ? chain->GetSize() : 0; i-- > 0 && !decided;) {
      const Value& entry = (*chain)[i];
      Object* object = entry.IsObject() && !entry.IsWithScope() ? entry.GetObject() : nullptr;
      const Shows shows = ShowsName(vm_, object ? object->GetTraits() : nullptr, object, *name);
      if (shows == Shows::No) continue;
      decided = true;
      // A class object or a global object is pushed as it is; another holder is left to the search.
      if (shows == Shows::Yes && IsConstantHolder(object)) holder = object;
    }
  }
  if (!decided) holder = FirstGlobalHolder(*this, *name);
  if (vm_.IsExceptionPending()) {
    vm_.ClearException();
    return nullptr;
  }
  return holder;
}

bool Tracer::PushKnownValue(const Value& value) {
  Object* object = value.IsObject() ? value.GetObject() : nullptr;
  if (!object) return false;
  if (dynamic_cast<Class*>(object)) return PushObjectConstant(object, vm_.GetClassClass());
  if (object->GetTraits()->GetTypeCode() == Traits::Type_Global) return PushObjectConstant(object, nullptr);
  return false;
}

int TraceProvenLookup(Tracer& t, uint32_t op, uint32_t multiname) {
  if (!Tracer::GetOptions().typedForms || t.GetVM().IsExceptionPending()) return 0;
  Object* holder = t.ResolveGlobal(multiname);
  if (!holder) return 0;
  if (op != 0x60) {
    const ClassTraits* type = dynamic_cast<Class*>(holder) ? t.GetVM().GetClassClass() : nullptr;
    return t.PushObjectConstant(holder, type) ? 1 : -1;
  }
  // getlex: a class or global object that the holder binds the name to for good is pushed as it
  // is; a data slot of a script's global object or of a class object is read by its number (the
  // slot of that exact object, live); anything else is read by the generic form.
  VM& vm = t.GetVM();
  const Multiname& name = *t.GetFile().GetMultiname(multiname);
  const TracerValue* known = t.Values().OfObject(holder, nullptr);
  if (Class* cls = KnownClassOf(t, known, name)) {
    if (t.PushKnownValue(Value(static_cast<Object*>(cls)))) return 1;
    return vm.IsExceptionPending() ? -1 : 0;
  }
  uint64_t index = 0;
  const Value& library = vm.GetGlobalValue();
  SlotInfo* slot = library.IsObject() && library.GetObject() == holder ? nullptr : holder->GetTraits()->FindSlot(name, &index, holder);
  const ClassTraits* declared = slot && slot->IsDataSlot() && holder->GetTraits()->GetSlotInfo(index) == slot ? slot->GetDataType(vm) : nullptr;
  if (vm.IsExceptionPending()) {
    vm.ClearException();
    return 0;
  }
  if (!slot || !slot->IsDataSlot() || (declared && !t.KeepType(declared))) return 0;
  const bool any = !declared || declared == vm.GetClassClass() || declared == vm.GetVoidClass();
  const ClassTraits* type = dynamic_cast<Class*>(holder) ? vm.GetClassClass() : nullptr;
  if (!t.PushObjectConstant(holder, type)) return -1;
  return TraceConsume(t, WordOp::GetSlotKnown, 1, any ? t.Values().Any() : t.Values().OfType(declared), {index + 1}, 19, 6) ? 1 : -1;
}

int TraceKnownConstruct(Tracer& t, uint32_t argc) {
  if (!Tracer::GetOptions().typedForms || argc > 0xFFFF) return 0;
  NodeOutput* receiver = t.Peek(argc);
  ClassTraits* type = receiver ? ConstructibleClass(t, receiver->value) : nullptr;
  return type ? ConstructKnown(t, *type, argc) : 0;
}

int TraceKnownClassProperty(Tracer& t, uint32_t op, uint32_t multiname, uint32_t argc) {
  if (!Tracer::GetOptions().typedForms || argc > 0xFFFF) return 0;
  const Multiname* name = FixedName(t, multiname);
  NodeOutput* receiver = t.Peek(argc);
  if (!name || !receiver) return 0;
  VM& vm = t.GetVM();
  Class* cls = KnownClassOf(t, receiver->value, *name);
  if (vm.IsExceptionPending()) {
    vm.ClearException();
    return 0;
  }
  // The receiver, a constant, becomes the class: constructprop builds with it, a call by name
  // calls it with undefined as this (a class ignores this).
  if (!cls || !t.ReplaceObjectConstant(receiver, cls, vm.GetClassClass())) return 0;
  if (op == 0x4A) {
    ClassTraits* type = ConstructibleClass(t, receiver->value);
    if (type) return ConstructKnown(t, *type, argc);
    return TraceConsume(t, 0x42, argc + 1, t.Values().Any(), {argc}, 8, 2) ? 1 : -1;
  }
  const TracerValue* result = op == 0x4F ? t.Values().Any() : ClassCallResult(t, cls->GetClassTraits());
  if (!TraceConsume(t, WordOp::CallUndefined, argc + 1, result, {argc}, 8, 5)) return -1;
  if (op == 0x4F) t.RemoveNode(t.Pop());
  return 1;
}

}  // namespace Calyxa::Orl::AS3
