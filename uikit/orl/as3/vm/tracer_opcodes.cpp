// The per-opcode rule of the translator: each ABC instruction the interpreter runs becomes its
// node, with the stack, register, scope and pool checks that make the translator the verifier.
// An opcode the interpreter does not run is refused with VerifyError 1001.

#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/runtime/abc_decoders.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/vm/abc_read.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/tracer.h"
#include "uikit/orl/as3/vm/tracer_names.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vtable.h"
#include "uikit/orl/as3/vm/word_code.h"
#include "uikit/orl/as3/vm/xml_support.h"

namespace Calyxa::Orl::AS3 {

namespace {

struct Reader {
  Tracer& t;
  const uint8_t*& pc;
  const uint8_t* end;
  bool U30(uint32_t& v) { return ReadVarint(pc, end, v) || t.Fail(1020); }
  bool S24(int32_t& v) { return ReadS24(pc, end, v) || t.Fail(1020); }
  bool U8(uint32_t& v) { return ReadU8(pc, end, v) || t.Fail(1020); }
};

// Pops n values and makes a node of them (the first popped deepest), with a result when
// result is set. The node raises exception edges first when its opcode may throw.
bool Consume(Tracer& t, uint32_t op, uint32_t n, const TracerValue* result, std::initializer_list<uint64_t> operands,
             uint8_t kind, uint8_t sub = 0) {
  if (!t.Require(n)) return false;
  std::vector<NodeOutput*> in(n);
  for (uint32_t i = n; i-- > 0;) in[i] = t.Pop();
  if (WordOp::MayThrow(op) && !t.MakeExceptionEdges()) return false;
  TracerNode* node = t.Emit(op, {}, result, operands, kind, sub);
  for (uint32_t i = 0; i < n; ++i) {
    t.Use(node, in[i]);
    if (i < 2) node->in[i] = in[i];
  }
  return !result || t.Push(&node->out[0]);
}

// The class a multiname names, for coerce, astype and istype: null for the any type.
bool LookUpType(Tracer& t, uint32_t index, const ClassTraits*& out) {
  out = nullptr;
  const MultinameRecord* record = t.GetFile().GetMultinameRecord(index);
  if (!record) return t.Fail(1032);
  if (index == 0) return true;
  const ClassTraits* found = t.GetVM().GetClassTraitsForAbcType(t.GetFile(), index);
  if (t.GetVM().IsExceptionPending()) return false;
  if (!found) return t.Fail(1014);
  out = found == t.GetVM().GetClassClass() ? nullptr : found;
  return t.KeepType(out);
}

// A conversion to one of the value types or String, in place on the top; none when the value
// already has the type; a constant converts at once.
// A register read of reg's current value that nothing else holds (no use, not on the stack
// again after a dup), so that it can be dropped.
bool IsReadOfCurrentLocal(Tracer& t, NodeOutput* x, uint32_t reg) {
  const TracerNode* node = x->node;
  if (!node || node->removed || !node->pure || node->kind != 16 || node->sub != 7 || node->operands[0] != reg) return false;
  if (x->uses != 0 || node->in[0] != t.Local(reg)) return false;
  for (uint32_t depth = 0; NodeOutput* held = t.Peek(depth); ++depth) {
    if (held == x) return false;
  }
  return true;
}

// getlocal r; increment (or decrement, or their _i forms); setlocal r, after getlocal r's
// operand: one increment of the register, when the sequence lies in this block and means exactly
// that. A convert_i may follow an _i form (it changes nothing) or a generic form on an int register
// (the Number result wraps as int); a convert_d may follow a generic form (already a Number); a
// convert_u any of them on an int or uint register (the unsigned increment).
// Anything else declines. 1 when fused (pc moved past the sequence), -1 on failure, 0 declined.
int FuseLocalIncrement(Tracer& t, uint32_t reg, const uint8_t*& pc) {
  const uint8_t* const end = t.GetBlockEnd();
  if (!end || !t.HasStackRoom()) return 0;
  const uint8_t* p = pc;
  if (p >= end) return 0;
  const uint32_t step = *p++;
  const bool intStep = step == 0xC0 || step == 0xC1;
  if (!intStep && step != 0x91 && step != 0x93) return 0;
  uint32_t convert = 0;
  if (p < end && (*p == 0x73 || *p == 0x74 || *p == 0x75)) convert = *p++;
  if (p >= end) return 0;
  const uint32_t set = *p++;
  uint32_t target = 0;
  if (set >= 0xD4 && set <= 0xD7) {
    target = set - 0xD4;
  } else if (set != 0x63 || !ReadVarint(p, t.GetCodeEnd(), target)) {
    return 0;
  }
  if (target != reg) return 0;
  NodeOutput* local = t.Local(reg);
  if (!local) return -1;
  TracerValueTable& v = t.Values();
  bool asInt = false;
  if (intStep) {
    if (convert == 0x75) return 0;
    asInt = true;
  } else if (convert == 0x73) {
    if (!v.IsInt(local->value)) return 0;
    asInt = true;
  }
  const bool up = step == 0xC0 || step == 0x91;
  if (convert == 0x74) {
    // To uint after the step: the register's uint value plus or minus one, wrapping, which is
    // what the sequence gives when the register holds an int or a uint (for -0.5 it would not).
    if (!v.IsInt(local->value) && !v.IsUInt(local->value)) return 0;
    if (!t.MakeExceptionEdges()) return -1;
    TracerNode* node = t.Emit(up ? 0x88 : 0x89, {}, v.UIntType(), {reg}, 16, up ? 2 : 5);
    node->in[0] = local;
    if (!t.SetLocal(reg, &node->out[0])) return -1;
    pc = p;
    return 1;
  }
  const uint32_t op = asInt ? (up ? 0xC2 : 0xC3) : (up ? 0x92 : 0x94);
  if (!t.MakeExceptionEdges()) return -1;
  TracerNode* node = t.Emit(op, {}, asInt ? v.IntType() : v.NumberType(), {reg}, 16, asInt ? (up ? 1 : 4) : (up ? 0 : 3));
  node->in[0] = local;
  if (!t.SetLocal(reg, &node->out[0])) return -1;
  pc = p;
  return 1;
}

// A getproperty whose name is a number from the stack (no namespace from it) on a value typed as
// one of the Vector classes: written as getindex, which reads the element without a name.
bool IsIndexRead(Tracer& t, uint32_t multiname, uint32_t parts) {
  if (!Tracer::GetOptions().typedForms || parts != 1) return false;
  const MultinameRecord* record = t.GetFile().GetMultinameRecord(multiname);
  const uint32_t mask = MultinameRecord::Kind_RuntimeName | MultinameRecord::Kind_RuntimeNs | MultinameRecord::Kind_Attribute |
                        MultinameRecord::Kind_TypeName;
  if (!record || (record->kind & mask) != MultinameRecord::Kind_RuntimeName) return false;
  NodeOutput* index = t.Peek(0);
  NodeOutput* object = t.Peek(1);
  if (!index || !object || !t.Values().IsNumeric(index->value)) return false;
  const ClassTraits* type = t.Values().StaticType(object->value);
  const Traits* instances = type ? type->GetInstanceTraits() : nullptr;
  const uint32_t code = instances ? instances->GetTypeCode() : 0;
  return code >= Traits::Type_VectorInt && code <= Traits::Type_VectorObject;
}

bool Convert(Tracer& t, uint32_t op);
int TraceKnownRead(Tracer& t, uint32_t multiname);

// getdescendants needs the XML classes behind the VM; dxns and dxnslate also a method that
// declares it sets the default XML namespace.
bool XmlOpcodesAllowed(Tracer& t, bool setsNamespace) {
  const XMLSupport* xml = t.GetVM().GetXMLSupport();
  if (!xml || !xml->IsEnabled()) return false;
  return !setsNamespace || (t.GetMethodFlags() & 0x40) != 0;
}

// Objects whose names are not only their traits' bindings: dictionaries, XML, proxies, global
// objects.
bool AnswersNamesItsOwnWay(const Traits& traits) {
  switch (traits.GetTypeCode()) {
    case Traits::Type_Dictionary:
    case Traits::Type_XML:
    case Traits::Type_XMLList:
    case Traits::Type_Proxy:
    case Traits::Type_Global:
      return true;
    default:
      return false;
  }
}

// What a binding found for a fixed name gives (see KnownBindingOf): its index when it is read or
// written by number, with the type a read gives; -1 otherwise.
int64_t BindingOfSlot(Tracer& t, SlotInfo& slot, uint64_t index, bool read, const TracerValue*& result, bool accessors) {
  VM& vm = t.GetVM();
  TracerValueTable& v = t.Values();
  if (!read) return slot.IsDataSlot() && !slot.IsReadOnly() ? int64_t(index) : -1;
  if (slot.GetKind() == SlotInfo::Bind_Method) {
    result = v.OfType(vm.GetFunctionClass(), TracerValue::NeverNull);
    return int64_t(index);
  }
  if (accessors && slot.IsAccessor()) return int64_t(index);
  if (!slot.IsDataSlot()) return -1;
  const ClassTraits* declared = slot.GetDataType(vm);
  if (vm.IsExceptionPending()) return -1;
  result = !declared || declared == vm.GetClassClass() || declared == vm.GetVoidClass() ? v.Any() : v.OfType(declared);
  return int64_t(index);
}

// The traits of a class object known while translating (a constant): that object's own class
// side, so a fixed name finds there the binding every search of it finds (declared bindings come
// before the properties a class object may gain). Null for any other value.
Traits* KnownClassObjectTraits(const TracerValue* v) {
  if (!v || v->GetKind() != TracerValue::Kind_Object) return nullptr;
  auto* object = dynamic_cast<Class*>(v->payload.o);
  return object ? object->GetTraits() : nullptr;
}

// KnownBindingOf for a known class object: a static member found in its own traits (not for
// traits whose objects answer names their own way).
int64_t ClassSideBinding(Tracer& t, uint32_t multiname, Traits& traits, bool read, const TracerValue*& result, bool accessors) {
  if (!Tracer::GetOptions().typedForms) return -1;
  if (AnswersNamesItsOwnWay(traits)) return -1;
  const MultinameRecord* record = t.GetFile().GetMultinameRecord(multiname);
  const uint32_t mask = MultinameRecord::Kind_RuntimeName | MultinameRecord::Kind_RuntimeNs | MultinameRecord::Kind_Attribute |
                        MultinameRecord::Kind_TypeName;
  const Multiname* name = record && !(record->kind & mask) ? t.GetFile().GetMultiname(multiname) : nullptr;
  uint64_t index = 0;
  SlotInfo* slot = name ? traits.FindSlot(*name, &index, nullptr) : nullptr;
  return slot ? BindingOfSlot(t, *slot, index, read, result, accessors) : -1;
}

// A fixed name on a receiver (the value at depth) whose class the translation knows: the binding
// index, in that class's instance traits, of a data slot (or, for a read, a method). Every instance
// of the class and of its subclasses has that binding at that index, so it is read or written by
// number. A read's type is the slot's declared type (Function for a method). -1 when this does not
// apply: another kind of name, an unknown, primitive or interface type, classes whose objects answer
// names their own way, a name that is no such binding, or a constant written.
int64_t KnownBindingOf(Tracer& t, uint32_t multiname, const TracerValue* receiver, bool read, const TracerValue*& result,
                       bool accessors) {
  if (!Tracer::GetOptions().typedForms) return -1;
  VM& vm = t.GetVM();
  TracerValueTable& v = t.Values();
  const MultinameRecord* record = t.GetFile().GetMultinameRecord(multiname);
  const uint32_t mask = MultinameRecord::Kind_RuntimeName | MultinameRecord::Kind_RuntimeNs | MultinameRecord::Kind_Attribute |
                        MultinameRecord::Kind_TypeName;
  if (!record || (record->kind & mask)) return -1;
  const ClassTraits* type = receiver ? v.StaticType(receiver) : nullptr;
  if (!type || type == vm.GetClassClass() || type == vm.GetIntClass() || type == vm.GetUIntClass() ||
      type == vm.GetNumberClass() || type == vm.GetBooleanClass() || type == vm.GetStringClass() ||
      type == vm.GetNamespaceClass() || type == vm.GetVoidClass() || type->IsInterface()) {
    return -1;
  }
  InstanceTraits* instances = type->GetInstanceTraits();
  if (!instances || instances->IsInterface()) return -1;
  if (AnswersNamesItsOwnWay(*instances)) return -1;
  const Multiname* name = t.GetFile().GetMultiname(multiname);
  if (!name) return -1;
  uint64_t index = 0;
  SlotInfo* slot = instances->FindSlot(*name, &index, nullptr);
  if (!slot) return -1;
  if (name->IsNamespaceSet()) {
    // A lookup by name tries the set's namespaces in order, so a subclass could add a binding in a
    // namespace before the one found here, which the lookup would find instead. Only a binding of
    // the first namespace is the binding of every instance.
    const NsSet* set = name->GetNamespaceSet();
    const Value& text = name->GetName();
    uint64_t first = 0;
    if (!set || set->GetSize() == 0 || !text.IsString() ||
        !instances->FindSlotInNamespace(text.GetStringNode(), *set->Get(0), &first) || first != index) {
      return -1;
    }
  }
  return BindingOfSlot(t, *slot, index, read, result, accessors);
}

int64_t KnownBinding(Tracer& t, uint32_t multiname, uint32_t depth, bool read, const TracerValue*& result,
                     bool accessors = false) {
  NodeOutput* receiver = t.Peek(depth);
  if (!receiver) return -1;
  if (Traits* traits = KnownClassObjectTraits(receiver->value)) return ClassSideBinding(t, multiname, *traits, read, result, accessors);
  return KnownBindingOf(t, multiname, receiver->value, read, result, accessors);
}

// findpropstrict, findproperty or getlex of a fixed name that the innermost scope entry's known
// class binds: the lookup starts at that entry and finds the name there whatever subclass its
// object is, so the entry itself is the holder. True when the getscopeobject of that entry was
// pushed in place of the lookup.
bool PushInnermostHolder(Tracer& t, uint32_t multiname, bool& failed) {
  failed = false;
  const uint32_t depth = t.GetScopeDepth();
  if (depth == 0 || !t.HasStackRoom()) return false;
  const TracerValue* scope = t.ScopeAt(depth - 1)->value;
  const TracerValue* ignored = nullptr;
  if (scope->IsWith() || KnownBindingOf(t, multiname, scope, true, ignored, true) < 0) {
    failed = t.GetVM().IsExceptionPending();
    return false;
  }
  TracerNode* node = t.Emit(0x65, {}, scope, {depth - 1}, 19, 5);
  node->pure = true;
  failed = !t.Push(&node->out[0]);
  return !failed;
}

// A bytecode method (or getter) that a call by a fixed name (or a read) on a receiver of a known
// class reaches: its method-table position, its file and its decoded information. Every instance
// of the class and of its subclasses has that method (or an override of it) at that position.
// False when nothing is known.
struct KnownMethodInfo {
  uint32_t position = 0;
  VMAbcFile* file = nullptr;  // null for a native method
  const MethodThunkEntry* native = nullptr;
  AbcMethodInfo info;
};

enum KnownMember { Member_Method, Member_Getter, Member_Setter };

bool MethodAt(Traits* traits, uint64_t binding, KnownMember member, KnownMethodInfo& out, bool natives);

// The method (getter, setter) a super call or access by a fixed name reaches: the binding in the
// parent of the method's own class, which is what the lookup at run time searches whatever the
// receiver is.
bool SuperMethod(Tracer& t, uint32_t multiname, KnownMember member, KnownMethodInfo& out, bool natives) {
  if (!Tracer::GetOptions().typedForms) return false;
  const MultinameRecord* record = t.GetFile().GetMultinameRecord(multiname);
  const uint32_t mask = MultinameRecord::Kind_RuntimeName | MultinameRecord::Kind_RuntimeNs | MultinameRecord::Kind_Attribute |
                        MultinameRecord::Kind_TypeName;
  if (!record || (record->kind & mask)) return false;
  ClassTraits* own = t.GetOwnClass();
  InstanceTraits* instances = own ? own->GetInstanceTraits() : nullptr;
  auto* parent = instances ? dynamic_cast<InstanceTraits*>(instances->GetParent()) : nullptr;
  const Multiname* name = t.GetFile().GetMultiname(multiname);
  if (!parent || parent->IsInterface() || !name) return false;
  uint64_t index = 0;
  if (!parent->FindSlot(*name, &index, nullptr)) return false;
  return MethodAt(parent, index, member, out, natives);
}

bool KnownMethod(Tracer& t, uint32_t multiname, uint32_t depth, KnownMember member, KnownMethodInfo& out,
                 bool natives = false) {
  if (!Tracer::GetOptions().typedForms) return false;
  TracerValueTable& v = t.Values();
  const MultinameRecord* record = t.GetFile().GetMultinameRecord(multiname);
  // One namespace only: a set could find another binding that a subclass adds.
  if (!record || record->kind != MultinameRecord::Kind_QName) return false;
  const TracerValue* ignored = nullptr;
  const int64_t binding = KnownBinding(t, multiname, depth, true, ignored, member != Member_Method);
  if (binding < 0) return false;
  NodeOutput* receiver = t.Peek(depth);
  Traits* traits = KnownClassObjectTraits(receiver->value);
  return MethodAt(traits ? traits : v.StaticType(receiver->value)->GetInstanceTraits(), uint64_t(binding), member, out, natives);
}

// The method of that kind at a binding of the traits (see KnownMethod).
bool MethodAt(Traits* traits, uint64_t binding, KnownMember member, KnownMethodInfo& out, bool natives) {
  const SlotInfo* slot = traits->GetSlotInfo(binding);
  VTable* table = traits->GetVTable();
  const SlotInfo::BindingKind kind = slot ? slot->GetKind() : SlotInfo::BindingKind(0);
  const bool fits = slot && (member == Member_Method   ? kind == SlotInfo::Bind_Method
                             : member == Member_Getter ? kind == SlotInfo::Bind_Getter || kind == SlotInfo::Bind_GetterSetter
                                                       : kind == SlotInfo::Bind_Setter || kind == SlotInfo::Bind_GetterSetter);
  if (!fits || !table || slot->GetValuePos() < 0) return false;
  // A pair's setter sits one after its getter.
  const size_t position = size_t(slot->GetValuePos()) + (member == Member_Setter ? 1 : 0);
  if (position >= table->GetSize()) return false;
  const Value& method = table->GetEntry(position);
  if (natives && method.GetKind() == Value::Kind_ThunkFunction) {
    out.position = uint32_t(position);
    out.file = nullptr;
    out.native = method.GetThunk();
    return true;
  }
  auto* owner = method.GetKind() == Value::Kind_MethodInd ? static_cast<Traits*>(method.GetOwner()) : nullptr;
  VMAbcFile* file = owner ? owner->GetAbcFile() : nullptr;
  if (!file || method.AsUInt() >= file->GetAbcFile().GetMethodCount()) return false;
  const uint8_t* cursor = file->GetAbcFile().GetMethodInfos()[method.AsUInt()];
  if (!DecodeMethodInfo(cursor, file->GetAbcFile().GetDataEnd(), out.info)) return false;
  out.position = uint32_t(position);
  out.file = file;
  return true;
}

// The value of a class type: null for none (Class, Object and void hold any value).
const TracerValue* ValueOfType(Tracer& t, const ClassTraits* type) {
  VM& vm = t.GetVM();
  TracerValueTable& v = t.Values();
  if (!type || type == vm.GetClassClass() || type == vm.GetObjectClass() || type == vm.GetVoidClass()) return nullptr;
  if (type == vm.GetIntClass()) return v.IntType();
  if (type == vm.GetUIntClass()) return v.UIntType();
  if (type == vm.GetNumberClass()) return v.NumberType();
  if (type == vm.GetBooleanClass()) return v.BooleanType();
  return t.KeepType(type) ? v.OfType(type) : nullptr;
}

// The class a declared type index names, null for none; false when it names no class (any error
// dropped: the generic form then finds out at run time).
bool DeclaredClass(Tracer& t, VMAbcFile& file, uint32_t typeIndex, const ClassTraits*& out) {
  VM& vm = t.GetVM();
  out = nullptr;
  if (typeIndex == 0) return true;
  out = vm.GetClassTraitsForAbcType(file, typeIndex);
  if (vm.IsExceptionPending()) {
    vm.ClearException();
    return false;
  }
  return out != nullptr;
}

// The value a call by a fixed name (or a read through a getter) gives when the receiver's class is
// known and the name finds a bytecode method (getter) of it: the method's declared return type.
// Overrides must declare the same type (checked when classes are built) and every return converts
// to it, so the result holds a value of that type whichever subclass the receiver is. Null when
// nothing is known.
const TracerValue* KnownResult(Tracer& t, uint32_t multiname, uint32_t depth, bool getter) {
  KnownMethodInfo known;
  const ClassTraits* type = nullptr;
  if (!KnownMethod(t, multiname, depth, getter ? Member_Getter : Member_Method, known) ||
      !DeclaredClass(t, *known.file, known.info.returnType, type)) {
    return nullptr;
  }
  return ValueOfType(t, type);
}

// The top value as a value of the class (none: the any type): the conversions of the value types
// and String, or a coerce node.
bool CoerceTop(Tracer& t, const ClassTraits* type) {
  VM& vm = t.GetVM();
  if (!type) return t.Require(1);
  if (type == vm.GetIntClass()) return Convert(t, 0x73);
  if (type == vm.GetUIntClass()) return Convert(t, 0x74);
  if (type == vm.GetNumberClass()) return Convert(t, 0x75);
  if (type == vm.GetBooleanClass()) return Convert(t, 0x76);
  if (type == vm.GetStringClass()) return Convert(t, 0x85);
  NodeOutput* x = t.Pop();
  if (!x) return false;
  if (!t.MakeExceptionEdges()) return false;
  TracerNode* node = t.Emit(0x80, {x}, t.Values().OfType(type), {reinterpret_cast<uintptr_t>(type), 0}, 19, 2);
  return t.Push(&node->out[0]);
}

// The value at depth (the arguments above it stay) as a value of the class: nothing when its
// type says it is one already, the top's conversions at depth 0, else a coerce in place.
bool CoerceAt(Tracer& t, const ClassTraits* type, uint32_t depth) {
  VM& vm = t.GetVM();
  NodeOutput* x = t.Peek(depth);
  if (!x) return t.Fail(1024);
  const ClassTraits* have = t.Values().StaticType(x->value);
  const bool valueType = type == vm.GetIntClass() || type == vm.GetUIntClass() || type == vm.GetNumberClass() ||
                         type == vm.GetBooleanClass() || type == vm.GetStringClass();
  if (!type || (have && (have == type || (!valueType && type->IsParentTypeOf(have))))) return true;
  if (depth == 0) return CoerceTop(t, type);
  if (!t.KeepType(type)) return false;
  std::vector<NodeOutput*> above(depth);
  for (uint32_t i = depth; i-- > 0;) above[i] = t.Pop();
  t.Pop();
  if (!t.MakeExceptionEdges()) return false;
  const TracerValue* result = ValueOfType(t, type);
  TracerNode* node = t.Emit(0x80, {x}, result ? result : t.Values().Any(), {reinterpret_cast<uintptr_t>(type), depth}, 19, 2);
  if (!t.Push(&node->out[0])) return false;
  for (NodeOutput* o : above) {
    if (!t.Push(o)) return false;
  }
  return true;
}

// A native method called with fewer arguments than it takes, on a receiver that is not null: the
// ArgumentError the call would raise, made now and thrown by the word code; the receiver and the
// arguments are dropped. (A receiver that may be null keeps the call, which raises 1009 first.)
// 1 when written, 0 when not, -1 on failure.
int ThrowArgumentCountError(Tracer& t, uint32_t argc) {
  NodeOutput* receiver = t.Peek(argc);
  if (!receiver || receiver->value->GetQualifier() != TracerValue::NeverNull) return 0;
  VM& vm = t.GetVM();
  vm.ThrowArgumentError(VM::Error(vm, 1063));
  const Value error(vm.GetException());
  vm.ClearException();
  if (!error.IsObject() || !error.GetObject()) return 0;
  for (uint32_t i = 0; i <= argc; ++i) t.RemoveNode(t.Pop());
  const ClassTraits* type = vm.GetClassTraitsOfValue(error);
  return t.PushObjectConstant(error.GetObject(), type) && t.EndWithThrow() ? 1 : -1;
}

// The arguments a native method's binding would complete, pushed now as constants: the zero of
// each declared type up to the parameters with defaults, then the entry's defaults. The count the
// call then passes: argc when nothing is completed (free or open-ended arguments, no room, a
// value that is no constant); -1 on failure.
int64_t CompleteNativeArguments(Tracer& t, const MethodThunkEntry& entry, uint32_t argc) {
  const unsigned maxArgs = entry.GetMaxArgs();
  if (entry.HasFreeArgs() || maxArgs == MethodThunkEntry::kMaxArgsAny || argc >= maxArgs) return argc;
  if (t.GetStackRoom() < maxArgs - argc) return argc;
  VM& vm = t.GetVM();
  const unsigned defaults = std::min(entry.GetDefaultCount(), maxArgs);
  const unsigned required = maxArgs - defaults;
  std::vector<const TracerValue*> constants;
  for (unsigned i = argc; i < maxArgs; ++i) {
    Value value;
    if (i < required) {
      GetZeroArgument(vm, entry.argTypes ? entry.argTypes[i + 1] : nullptr, value);
    } else if (entry.defaults) {
      GetDefaultArgument(vm, entry.defaults[i - required], value);
    }
    const TracerValue* c = t.Values().OfValue(value);
    if (!c) return argc;
    constants.push_back(c);
  }
  for (const TracerValue* c : constants) {
    if (!t.PushConstant(c)) return -1;
  }
  return maxArgs;
}

// A call of a method whose table position is known (callmethod, or callsupermethod for a super
// call): for a bytecode method the arguments converted to the declared parameter types where their
// types do not prove them; for a native one the missing optional arguments completed, or a throw of
// the argument-count error when too few are passed. The void forms pop the result. 1 when written,
// 0 when the generic form applies, -1 on failure.
int TraceResolvedCall(Tracer& t, uint32_t callOp, uint8_t sub, bool isVoid, uint32_t argc, const KnownMethodInfo& known) {
  if (!known.file) {
    uint32_t passed = argc;
    if (known.native) {
      if (argc < known.native->GetMinArgs() && !known.native->HasFreeArgs()) {
        const int thrown = ThrowArgumentCountError(t, argc);
        if (thrown != 0) return thrown;
      } else {
        const int64_t completed = CompleteNativeArguments(t, *known.native, argc);
        if (completed < 0) return -1;
        passed = uint32_t(completed);
      }
    }
    if (!Consume(t, callOp, passed + 1, t.Values().Any(), {known.position, passed, VM::kArgumentsOfCall}, 8, sub)) return -1;
    if (isVoid) t.RemoveNode(t.Pop());
    return 1;
  }
  VMAbcFile& file = *known.file;
  const uint32_t fitted = argc < known.info.paramCount ? argc : known.info.paramCount;
  std::vector<const ClassTraits*> types(fitted);
  const uint8_t* cursor = known.info.paramTypes;
  const uint8_t* end = file.GetAbcFile().GetDataEnd();
  for (uint32_t i = 0; i < fitted; ++i) {
    uint32_t index = 0;
    if (!ReadVarint(cursor, end, index) || !DeclaredClass(t, file, index, types[i])) return 0;
    if (types[i] == t.GetVM().GetClassClass()) return 0;
  }
  const ClassTraits* returns = nullptr;
  if (!DeclaredClass(t, file, known.info.returnType, returns)) return 0;
  // Last to first: argument i lies under the ones passed after it, and converting the top may
  // replace a constant by a new one made now, whose push must come before the conversion of an
  // argument under it (which counts the values above it at run time).
  for (uint32_t i = fitted; i-- > 0;) {
    if (!CoerceAt(t, types[i], argc - 1 - i)) return -1;
  }
  const TracerValue* result = ValueOfType(t, returns);
  if (!Consume(t, callOp, argc + 1, result ? result : t.Values().Any(), {known.position, argc, VM::kArgumentsOfCall}, 8, sub)) {
    return -1;
  }
  if (isVoid) t.RemoveNode(t.Pop());
  return 1;
}

// callproperty, callproplex or callpropvoid of a method of the receiver's known class, by its
// method-table position.
int TraceKnownCall(Tracer& t, uint32_t op, uint32_t multiname, uint32_t argc) {
  KnownMethodInfo known;
  if (argc > 0xFFFF || !KnownMethod(t, multiname, argc, Member_Method, known, true)) return 0;
  return TraceResolvedCall(t, 0x43, 7, op == 0x4F, argc, known);
}

// callproperty, callproplex or callpropvoid of a getter (or getter-and-setter pair) of the
// receiver's known class: the getter runs by its method-table position and what it returns is
// called with the arguments, the receiver as this (callproperty_getter). 1 when written, 0 when
// the generic form applies, -1 on failure.
int TraceGetterCall(Tracer& t, uint32_t op, uint32_t multiname, uint32_t argc) {
  KnownMethodInfo getter;
  if (argc > 0xFFFF || !KnownMethod(t, multiname, argc, Member_Getter, getter, true)) return 0;
  if (!Consume(t, WordOp::CallPropertyGetter, argc + 1, t.Values().Any(), {getter.position, argc}, 8, 9)) return -1;
  if (op == 0x4F) t.RemoveNode(t.Pop());
  return 1;
}

// getproperty of a fixed name on the top, a receiver of a known class: a data slot (or a method)
// read by its number, a bytecode getter called by its method-table position. 1 when written, 0
// when the generic form applies, -1 on failure.
int TraceKnownRead(Tracer& t, uint32_t multiname) {
  VM& vm = t.GetVM();
  const TracerValue* type = nullptr;
  const int64_t binding = KnownBinding(t, multiname, 0, true, type);
  if (binding >= 0) return Consume(t, WordOp::GetSlotKnown, 1, type, {uint64_t(binding) + 1}, 19, 6) ? 1 : -1;
  if (vm.IsExceptionPending()) return -1;
  KnownMethodInfo getter;
  const ClassTraits* returns = nullptr;
  if (KnownMethod(t, multiname, 0, Member_Getter, getter) && DeclaredClass(t, *getter.file, getter.info.returnType, returns)) {
    const TracerValue* typed = ValueOfType(t, returns);
    return Consume(t, 0x43, 1, typed ? typed : t.Values().Any(), {getter.position, 0, VM::kArgumentsOfCall}, 8, 7) ? 1 : -1;
  }
  return vm.IsExceptionPending() ? -1 : 0;
}

// A write through a bytecode setter whose table position is known: the value converted to the
// setter's parameter type, the setter called, what it returns dropped. 1 when written, 0 when the
// generic form applies, -1 on failure.
int TraceSetterCall(Tracer& t, const KnownMethodInfo& setter, uint32_t callOp, uint8_t sub) {
  uint32_t paramType = 0;
  const ClassTraits* paramClass = nullptr;
  const uint8_t* cursor = setter.info.paramTypes;
  if (!setter.file || setter.info.paramCount != 1 || !ReadVarint(cursor, setter.file->GetAbcFile().GetDataEnd(), paramType) ||
      !DeclaredClass(t, *setter.file, paramType, paramClass) || paramClass == t.GetVM().GetClassClass()) {
    return 0;
  }
  if (!CoerceAt(t, paramClass, 0)) return -1;
  if (!Consume(t, callOp, 2, t.Values().Any(), {setter.position, 1, VM::kArgumentsOfCall}, 8, sub)) return -1;
  t.RemoveNode(t.Pop());
  return 1;
}

// callsuper or callsupervoid of a method, or of a getter whose value is called, of the parent of
// the method's own class: callsupermethod or callsuper_getter by the parent's table position.
int TraceSuperCall(Tracer& t, uint32_t op, uint32_t multiname, uint32_t argc) {
  if (argc > 0xFFFF) return 0;
  const bool isVoid = op == 0x4E;
  KnownMethodInfo known;
  if (SuperMethod(t, multiname, Member_Method, known, true)) {
    return TraceResolvedCall(t, WordOp::CallSuperMethod, 8, isVoid, argc, known);
  }
  if (!SuperMethod(t, multiname, Member_Getter, known, true)) return 0;
  if (!Consume(t, WordOp::CallSuperGetter, argc + 1, t.Values().Any(), {known.position, argc}, 8, 10)) return -1;
  if (isVoid) t.RemoveNode(t.Pop());
  return 1;
}

// returnvalue gives a value of the method's declared return type, converted as coerce converts;
// a type that names no class is ReferenceError 1014. Object and void take every value as it is.
bool CoerceReturnValue(Tracer& t) {
  const uint32_t index = t.GetReturnType();
  if (index == 0) return t.Require(1);
  VM& vm = t.GetVM();
  if (!t.GetFile().GetMultinameRecord(index)) return vm.IsExceptionPending() ? false : t.Fail(1032);
  const ClassTraits* type = vm.GetClassTraitsForAbcType(t.GetFile(), index);
  if (vm.IsExceptionPending()) return false;
  if (!type) {
    vm.ThrowReferenceError(VM::Error(vm, 1014));
    return false;
  }
  if (type == vm.GetClassClass() || type == vm.GetObjectClass() || type == vm.GetVoidClass()) return t.Require(1);
  return t.KeepType(type) && CoerceTop(t, type);
}

// returnvoid in a method of a declared type gives undefined converted to it (0, NaN, false or
// null), so that a call typed by the declaration holds a value of that type. The stack is dead
// here; the constant may take the one spare operand slot every frame keeps.
bool ReturnVoid(Tracer& t) {
  const uint32_t index = t.GetReturnType();
  VM& vm = t.GetVM();
  if (index == 0) return t.EndWithReturn(false);
  const ClassTraits* type = t.GetFile().GetMultinameRecord(index) ? vm.GetClassTraitsForAbcType(t.GetFile(), index) : nullptr;
  if (vm.IsExceptionPending()) vm.ClearException();
  if (type == vm.GetClassClass() || type == vm.GetObjectClass() || type == vm.GetVoidClass()) {
    return t.EndWithReturn(false);
  }
  // A type that names no class fails as returnvalue does.
  if (!t.HasStackRoom()) t.AllowSpareSlot();
  return t.PushConstant(t.Values().Undefined()) && CoerceReturnValue(t) && t.EndWithReturn(true);
}

bool Convert(Tracer& t, uint32_t op) {
  TracerValueTable& v = t.Values();
  NodeOutput* x = t.Peek();
  if (!x) return t.Fail(1024);
  const TracerValue* type = op == 0x73 ? v.IntType() : op == 0x74 ? v.UIntType() : op == 0x75 ? v.NumberType()
                            : op == 0x76 ? v.BooleanType() : v.OfType(t.GetVM().GetStringClass());
  if (type == v.IntType() ? v.IsInt(x->value) : type == v.UIntType() ? v.IsUInt(x->value)
      : type == v.NumberType() ? v.IsNumber(x->value) : type == v.BooleanType() ? v.IsBoolean(x->value)
                               : v.IsString(x->value) || x->value->type == t.GetVM().GetStringClass()) {
    return true;
  }
  t.Pop();
  if (Tracer::GetOptions().fold && x->value->IsConstant()) {
    Value a;
    TracerValueTable::ToValue(*x->value, t.GetVM(), a);
    const TracerValue* c = nullptr;
    int32_t i = 0;
    uint32_t u = 0;
    double d = 0;
    switch (op) {
      case 0x73:
        if (!a.ToInt32(i)) return false;
        c = v.OfInt(i);
        break;
      case 0x74:
        if (!a.ToUInt32(u)) return false;
        c = v.OfUInt(u);
        break;
      case 0x75:
        if (!a.ToNumber(d)) return false;
        c = v.OfNumber(d);
        break;
      case 0x76:
        c = v.OfBool(a.ToBoolean());
        break;
      default:
        if (a.IsUndefined() || a.IsNullObject()) {
          c = v.Null();
        } else {
          if (!a.ToStringValue(*t.GetVM().GetStringManager())) return false;
          c = v.OfString(a.GetStringNode());
        }
        break;
    }
    t.RemoveNode(x);
    return t.PushConstant(c);
  }
  if (WordOp::MayThrow(op) && !t.MakeExceptionEdges()) return false;
  TracerNode* node = t.Emit(op, {x}, type, {0}, 19, 2);
  return t.Push(&node->out[0]);
}

}  // namespace

bool TraceConsume(Tracer& t, uint32_t op, uint32_t n, const TracerValue* result, std::initializer_list<uint64_t> operands,
                  uint8_t kind, uint8_t sub) {
  return Consume(t, op, n, result, operands, kind, sub);
}

bool TraceOpcode(Tracer& t, uint32_t op, uint32_t offset, const uint8_t*& pc, const uint8_t* end) {
  Reader r{t, pc, end};
  TracerValueTable& v = t.Values();
  VM& vm = t.GetVM();
  uint32_t a = 0;
  uint32_t b = 0;
  int32_t s = 0;
  switch (op) {
    // ---- no effect ----
    case 0x09:  // label
      return true;
    case 0xEF:  // debug
      return r.U8(a) && r.U30(a) && r.U8(a) && r.U30(a);
    case 0xF0:
    case 0xF1:
    case 0xF2:
      return r.U30(a);

    // ---- control ----
    case 0x03:
      return t.EndWithThrow();
    case 0x47:
      return ReturnVoid(t);
    case 0x48:
      return CoerceReturnValue(t) && t.EndWithReturn(true);
    case 0x10:
      if (!r.S24(s)) return false;
      return t.EndWithJump(t.BlockAt(uint32_t(int64_t(offset) + 4 + s)));
    case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x11: case 0x12: case 0x13: case 0x14: case 0x15:
    case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A:
      break;  // below, with the code base
    case 0x1B:
      break;

    // ---- constants ----
    case 0x20:
      return t.PushSpecial(0);
    case 0x21:
      return t.PushSpecial(1);
    case 0x26:
      return t.PushSpecial(2);
    case 0x27:
      return t.PushSpecial(3);
    case 0x28:
      return t.PushConstant(v.OfNumber(__builtin_nan("")));
    case 0x24:
      return r.U8(a) && t.PushConstant(v.OfInt(int8_t(a)));
    case 0x25:
      // A short: compilers write it as 16 or as 32 bits, and both read right sign-extended from 16.
      return r.U30(a) && t.PushConstant(v.OfInt(int16_t(a)));
    case 0x2D: {
      if (!r.U30(a)) return false;
      const AbcConstPool& pool = t.GetFile().GetAbcFile().GetConstPool();
      if (a == 0 || a >= pool.ints.GetSize()) return t.Fail(1032);
      return t.PushConstant(v.OfInt(pool.ints[a]));
    }
    case 0x2E: {
      if (!r.U30(a)) return false;
      const AbcConstPool& pool = t.GetFile().GetAbcFile().GetConstPool();
      if (a == 0 || a >= pool.uints.GetSize()) return t.Fail(1032);
      return t.PushConstant(v.OfUInt(pool.uints[a]));
    }
    case 0x2F: {
      if (!r.U30(a)) return false;
      Value d;
      if (!t.GetFile().GetConstant(d, a, 0x06)) return false;
      return t.PushValueConstant(d);
    }
    case 0x31: {
      // The file keeps the namespaces it makes: the word code names it by pointer.
      if (!r.U30(a)) return false;
      GcPtr<Namespace> ns = t.GetFile().GetInternedNamespace(a);
      if (vm.IsExceptionPending()) return false;
      if (!ns) return t.Fail(1032);
      TracerNode* node = t.Emit(0x31, {}, v.OfType(vm.GetNamespaceClass(), TracerValue::NeverNull),
                                {reinterpret_cast<uintptr_t>(ns.Get())}, 2, 8);
      node->pure = true;
      return t.Push(&node->out[0]);
    }
    case 0x2C: {
      if (!r.U30(a)) return false;
      if (a == 0) return t.Fail(1032);
      ASString text = t.GetFile().GetInternedString(a);
      if (vm.IsExceptionPending()) return false;
      return t.PushConstant(v.OfString(text.GetNode()));
    }

    // ---- stack ----
    case 0x29: {
      NodeOutput* x = t.Pop();
      if (!x) return false;
      t.RemoveNode(x);
      return true;
    }
    case 0x2A: {
      NodeOutput* x = t.Peek();
      if (!x) return t.Fail(1024);
      TracerNode* node = t.Emit(0x2A, {x}, x->value, {}, 15, 11);
      node->pure = true;
      return t.Push(&node->out[0]);
    }
    case 0x2B: {
      if (!t.Require(2)) return false;
      NodeOutput* top = t.Pop();
      NodeOutput* under = t.Pop();
      TracerNode* node = t.Emit(0x2B, {under, top}, nullptr, {}, 20);
      node->out[0].node = node;
      node->out[0].value = top->value;
      node->out[1].node = node;
      node->out[1].value = under->value;
      node->outCount = 2;
      return t.Push(&node->out[0]) && t.Push(&node->out[1]);
    }

    // ---- registers ----
    case 0xD0: case 0xD1: case 0xD2: case 0xD3:
      a = op - 0xD0;
      [[fallthrough]];
    case 0x62: {
      if (op == 0x62 && !r.U30(a)) return false;
      NodeOutput* local = t.Local(a);
      if (!local) return false;
      if (const int fused = FuseLocalIncrement(t, a, pc)) return fused > 0;
      TracerNode* node = t.Emit(0x62, {}, local->value, {a}, 16, 7);
      node->in[0] = local;
      node->pure = true;
      return t.Push(&node->out[0]);
    }
    case 0xD5: case 0xD6: case 0xD7:
      a = op - 0xD4;
      [[fallthrough]];
    case 0x63: {
      if (op == 0x63 && !r.U30(a)) return false;
      if (!t.Local(a)) return false;
      NodeOutput* x = t.Pop();
      if (!x) return false;
      if (IsReadOfCurrentLocal(t, x, a)) {
        // getlocal r; setlocal r: the register already holds the value, nothing is written.
        t.RemoveNode(x);
        return true;
      }
      TracerNode* node = t.Emit(0x63, {x}, x->value, {a}, 16, 6);
      return t.SetLocal(a, &node->out[0]);
    }
    case 0x08: {
      if (!r.U30(a) || !t.Local(a)) return false;
      TracerNode* node = t.Emit(0x08, {}, v.Undefined(), {a}, 16, 8);
      return t.SetLocal(a, &node->out[0]);
    }
    case 0x92: case 0x94: case 0xC2: case 0xC3: {
      if (!r.U30(a)) return false;
      NodeOutput* local = t.Local(a);
      if (!local) return false;
      if (!t.MakeExceptionEdges()) return false;
      const bool isInt = op == 0xC2 || op == 0xC3;
      TracerNode* node = t.Emit(op, {}, isInt ? v.IntType() : v.NumberType(), {a}, 16,
                                op == 0x92 ? 0 : op == 0xC2 ? 1 : op == 0x94 ? 3 : 4);
      node->in[0] = local;
      return t.SetLocal(a, &node->out[0]);
    }

    // ---- operators ----
    case 0x96: case 0x90: case 0xC4: case 0x91: case 0xC0: case 0x93: case 0xC1: case 0x77: case 0x95:
    case 0x97:
      return t.FoldUnary(op);
    case 0x70: case 0x71: case 0x72: case 0x78:
      return t.FoldUnary(op);
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4: case 0xA5: case 0xA6: case 0xA7: case 0xA8:
    case 0xA9: case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF: case 0xB0: case 0xB1:
    case 0xB3: case 0xB4: case 0xC5: case 0xC6: case 0xC7: case 0x87: case 0x1E: case 0x1F: case 0x23:
      return t.FoldBinary(op);

    // ---- conversions ----
    case 0x73: case 0x74: case 0x75: case 0x76:
      return Convert(t, op);
    case 0x85:
      return Convert(t, 0x85);
    case 0x82:  // coerce_a: a number stays a number, as a Number
      if (!t.Require(1)) return false;
      if (v.IsInt(t.Peek()->value) || v.IsUInt(t.Peek()->value)) return Convert(t, 0x75);
      return true;
    case 0x80: {
      const ClassTraits* type = vm.GetObjectClass();
      if (op == 0x80 && (!r.U30(a) || !LookUpType(t, a, type))) return false;
      return CoerceTop(t, type);
    }
    case 0x86:
    case 0xB2: {
      const ClassTraits* type = nullptr;
      if (!r.U30(a) || !LookUpType(t, a, type)) return false;
      if (!type) type = vm.GetObjectClass();
      const bool valueType = type == vm.GetIntClass() || type == vm.GetUIntClass() || type == vm.GetNumberClass() ||
                             type == vm.GetBooleanClass();
      const TracerValue* result = op == 0xB2 ? v.BooleanType() : v.OfType(valueType ? vm.GetObjectClass() : type);
      return Consume(t, op, 1, result, {reinterpret_cast<uintptr_t>(type)}, 19, op == 0x86 ? 0 : 4);
    }

    // ---- scopes ----
    case 0x30:
    case 0x1C: {
      NodeOutput* x = t.Pop();
      if (!x) return false;
      if (!t.MakeExceptionEdges()) return false;
      TracerNode* node = t.Emit(op, {x}, v.WithFlag(x->value, op == 0x1C), {}, 15, op == 0x30 ? 12 : 13);
      return t.PushScope(&node->out[0]);
    }
    case 0x1D: {
      if (!t.PopScope()) return false;
      t.Emit(0x1D, {}, nullptr, {}, 12, 3);
      return true;
    }
    case 0x64: {
      // getglobalscope; getslot n and getglobalscope; swap; setslot n are the global slot forms.
      // The sequence must lie in this block, and the global must have had room on the stack.
      const uint8_t* const blockEnd = t.GetBlockEnd();
      if (t.HasStackRoom() && blockEnd && pc < blockEnd) {
        if (pc[0] == 0x6C) {
          ++pc;
          return r.U30(a) && Consume(t, 0x6E, 0, v.Any(), {a}, 3, 1);
        }
        if (pc[0] == 0x2B && pc + 1 < blockEnd && pc[1] == 0x6D && t.Peek()) {
          pc += 2;
          return r.U30(a) && Consume(t, 0x6F, 1, nullptr, {a}, 12, 1);
        }
      }
      return Consume(t, 0x64, 0, v.Any(), {}, 3, 0);
    }
    case 0x65: {
      if (!r.U30(a)) return false;
      if (!t.ScopeIndexOk(a)) return t.Fail(1019);
      const TracerValue* value = v.WithFlag(t.ScopeAt(a)->value, false);
      TracerNode* node = t.Emit(0x65, {}, value, {a}, 19, 5);
      node->pure = true;
      return t.Push(&node->out[0]);
    }
    case 0x06: {
      if (!XmlOpcodesAllowed(t, true)) return t.Fail(1001);
      if (!r.U30(a)) return false;
      if (a == 0) return t.Fail(1032);
      t.GetFile().GetInternedString(a);
      if (vm.IsExceptionPending()) return false;
      return Consume(t, 0x06, 0, nullptr, {a}, 22);
    }
    case 0x07:
      if (!XmlOpcodesAllowed(t, true)) return t.Fail(1001);
      return Consume(t, 0x07, 1, nullptr, {}, 12, 0);

    // ---- properties, names and slots ----
    case 0x66: case 0x04: case 0x59: case 0x6A: {
      if (op == 0x59 && !XmlOpcodesAllowed(t, false)) return t.Fail(1001);
      uint32_t parts = 0;
      if (!r.U30(a) || !t.RuntimeParts(a, parts)) return false;
      const TracerValue* result = op == 0x6A ? v.BooleanType() : v.Any();
      if (op == 0x66 && IsIndexRead(t, a, parts)) return Consume(t, WordOp::GetIndex, 2, result, {a}, 18, 0);
      if (op == 0x66 && parts == 0) {
        const int read = TraceKnownRead(t, a);
        if (read != 0) return read > 0;
      }
      if (op == 0x04 && parts == 0) {
        // A getter of the parent class is called by its position in the parent's table.
        KnownMethodInfo getter;
        const ClassTraits* returns = nullptr;
        if (SuperMethod(t, a, Member_Getter, getter, true) &&
            (!getter.file || DeclaredClass(t, *getter.file, getter.info.returnType, returns))) {
          const TracerValue* typed = ValueOfType(t, returns);
          return Consume(t, WordOp::CallSuperMethod, 1, typed ? typed : v.Any(), {getter.position, 0, VM::kArgumentsOfCall}, 8, 8);
        }
        if (vm.IsExceptionPending()) return false;
      }
      if (op == 0x66) return Consume(t, op, 1 + parts, result, {a, 0, 0, 0, 0}, 18, 0);
      return Consume(t, op, 1 + parts, result, {a}, 18, op == 0x04 ? 1 : op == 0x59 ? 2 : 3);
    }
    case 0x61: case 0x05: case 0x68: {
      uint32_t parts = 0;
      if (!r.U30(a) || !t.RuntimeParts(a, parts)) return false;
      if (op != 0x05 && parts == 0) {
        // A data slot of the receiver's known class is written by its number.
        const TracerValue* type = nullptr;
        const int64_t binding = KnownBinding(t, a, 1, false, type);
        const uint32_t slotOp = op == 0x61 ? WordOp::SetPropertySlot : WordOp::InitPropertySlot;
        if (binding >= 0) return Consume(t, slotOp, 2, nullptr, {uint64_t(binding) + 1}, 13, op == 0x61 ? 1 : 2);
        if (vm.IsExceptionPending()) return false;
        // A bytecode setter of a known class is called by its method-table position.
        KnownMethodInfo setter;
        if (op == 0x61 && KnownMethod(t, a, 1, Member_Setter, setter)) {
          const int written = TraceSetterCall(t, setter, 0x43, 7);
          if (written != 0) return written > 0;
        }
        if (vm.IsExceptionPending()) return false;
      }
      if (op == 0x05 && parts == 0) {
        // A bytecode setter of the parent class, by its position in the parent's table.
        KnownMethodInfo setter;
        if (SuperMethod(t, a, Member_Setter, setter, false)) {
          const int written = TraceSetterCall(t, setter, WordOp::CallSuperMethod, 8);
          if (written != 0) return written > 0;
        }
        if (vm.IsExceptionPending()) return false;
      }
      return Consume(t, op, 2 + parts, nullptr, {a}, 14, op == 0x61 ? 0 : op == 0x05 ? 1 : 2);
    }
    case 0x5D: case 0x5E: case 0x60: {
      uint32_t parts = 0;
      if (!r.U30(a) || !t.RuntimeParts(a, parts)) return false;
      if (parts == 0) {
        bool failed = false;
        if (PushInnermostHolder(t, a, failed)) {
          if (op != 0x60) return true;
          const int read = TraceKnownRead(t, a);
          if (read != 0) return read > 0;
          return Consume(t, 0x66, 1, v.Any(), {a, 0, 0, 0, 0}, 18, 0);
        }
        if (failed) return false;
      }
      // findpropstrict whose object getproperty of the same name takes at once is getlex, which
      // finds and reads in one instruction (and keeps the binding it read in its cache).
      const uint8_t* const blockEnd = t.GetBlockEnd();
      if (op == 0x5D && parts == 0 && blockEnd && pc < blockEnd && *pc == 0x66 &&
          t.ScanConsumer(uint32_t(pc - t.GetCode())) == 0x66) {
        const uint8_t* next = pc + 1;
        uint32_t name = 0;
        if (ReadVarint(next, t.GetCodeEnd(), name) && name == a) {
          pc = next;
          if (const int proven = TraceProvenLookup(t, 0x60, a)) return proven > 0;
          return Consume(t, 0x60, 0, v.Any(), {a, 0, 0, 0, 0, 0, 0, 0}, 10, 2);
        }
      }
      if (parts == 0) {
        if (const int proven = TraceProvenLookup(t, op, a)) return proven > 0;
      }
      // findpropstrict and findproperty keep a holder cache entry after the name; getlex also the
      // binding it reads on the holder.
      if (op != 0x60) return Consume(t, op, parts, v.Any(), {a, 0, 0, 0, 0, 0, 0}, 10, op == 0x5E ? 0 : 1);
      return Consume(t, op, parts, v.Any(), {a, 0, 0, 0, 0, 0, 0, 0}, 10, 2);
    }
    case 0x6C:
      return r.U30(a) && Consume(t, 0x6C, 1, v.Any(), {a}, 19, 1);
    case 0x6D:
      return r.U30(a) && Consume(t, 0x6D, 2, nullptr, {a}, 13, 0);
    case 0x6E:
      return r.U30(a) && Consume(t, 0x6E, 0, v.Any(), {a}, 3, 1);
    case 0x6F:
      return r.U30(a) && Consume(t, 0x6F, 1, nullptr, {a}, 12, 1);
    case 0x32: {
      if (!r.U30(a) || !r.U30(b)) return false;
      if (!t.Local(a) || !t.Local(b) || a == b) return t.Fail(1025);
      if (!t.MakeExceptionEdges()) return false;
      TracerNode* node = t.Emit(0x32, {}, v.BooleanType(), {a, b}, 21);
      if (!t.Push(&node->out[0])) return false;
      return t.SetLocal(a, t.NewOutput(v.Any())) && t.SetLocal(b, t.NewOutput(v.IntType()));
    }

    // ---- calls and creation ----
    case 0x40: {
      if (!r.U30(a)) return false;
      if (a >= t.GetFile().GetAbcFile().GetMethodCount()) return t.Fail(1032);
      return Consume(t, 0x40, 0, v.OfType(vm.GetFunctionClass(), TracerValue::NeverNull), {a}, 3, 2);
    }
    case 0x57:
      return Consume(t, 0x57, 0, v.OfType(vm.GetObjectClass(), TracerValue::NeverNull), {}, 3, 3);
    case 0x5A:
      if (!r.U30(a)) return false;
      if (a >= t.GetHandlerCount()) return t.Fail(1107);
      return Consume(t, 0x5A, 0, v.OfType(vm.GetObjectClass(), TracerValue::NeverNull), {a}, 3, 5);
    case 0x58:
      if (!r.U30(a)) return false;
      if (a >= t.GetFile().GetAbcFile().GetInstanceInfos().GetSize()) return t.Fail(1107);
      return Consume(t, 0x58, 1, v.Any(), {a}, 10, 3);
    case 0x41:
      return r.U30(a) && Consume(t, 0x41, a + 2, v.Any(), {a}, 8, 6);
    case 0x42:
      if (!r.U30(a)) return false;
      if (const int known = TraceKnownConstruct(t, a)) return known > 0;
      return Consume(t, 0x42, a + 1, v.Any(), {a}, 8, 2);
    case 0x49:
      return r.U30(a) && Consume(t, 0x49, a + 1, nullptr, {a}, 8, 4);
    case 0x53:
      return r.U30(a) && Consume(t, 0x53, a + 1, v.Any(), {a}, 8, 11);
    case 0x55:
      if (!r.U30(a)) return false;
      if (uint64_t(a) * 2 > 0xFFFF) return t.Fail(1024);
      return Consume(t, 0x55, a * 2, v.OfType(vm.GetObjectClass(), TracerValue::NeverNull), {a}, 8, 0);
    case 0x56:
      return r.U30(a) && Consume(t, 0x56, a, v.OfType(vm.GetArrayClass(), TracerValue::NeverNull), {a}, 8, 1);
    case 0x45: case 0x46: case 0x4A: case 0x4C: case 0x4E: case 0x4F: {
      uint32_t parts = 0;
      if (!r.U30(a) || !r.U30(b) || !t.RuntimeParts(a, parts)) return false;
      const bool isVoid = op == 0x4E || op == 0x4F;
      const uint8_t sub = op == 0x4A ? 0 : op == 0x4C ? 1 : op == 0x4F ? 2 : op == 0x46 ? 3 : op == 0x45 ? 4 : 5;
      // Calls by name on the receiver keep two cache entries of {traits, binding index + 1}.
      const bool cached = op == 0x46 || op == 0x4C || op == 0x4F;
      const uint32_t n = uint64_t(b) + parts + 1 > 0xFFFFFFFFu ? 0xFFFFFFFFu : b + parts + 1;
      const TracerValue* result = isVoid ? nullptr : v.Any();
      if ((cached || op == 0x4A) && parts == 0) {
        // A class that a known object binds the name to: built by construct_o, or called.
        const int known = TraceKnownClassProperty(t, op, a, b);
        if (known != 0) return known > 0;
      }
      if ((op == 0x45 || op == 0x4E) && parts == 0) {
        const int typed = TraceSuperCall(t, op, a, b);
        if (typed != 0) return typed > 0;
        if (vm.IsExceptionPending()) return false;
      }
      if (cached && parts == 0) {
        const int typed = TraceKnownCall(t, op, a, b);
        if (typed != 0) return typed > 0;
        if (vm.IsExceptionPending()) return false;
        const int throughGetter = TraceGetterCall(t, op, a, b);
        if (throughGetter != 0) return throughGetter > 0;
        if (vm.IsExceptionPending()) return false;
      }
      if (cached && !isVoid && parts == 0) {
        if (const TracerValue* known = KnownResult(t, a, b, false)) result = known;
        if (vm.IsExceptionPending()) return false;
      }
      if (cached) return Consume(t, op, n, result, {a, b, 0, 0, 0, 0}, 9, sub);
      return Consume(t, op, n, result, {a, b}, 9, sub);
    }

    default:
      return t.Fail(1001);
  }
  // Branches and switches: their targets are blocks made when the body was cut.
  const uint32_t base = offset;
  if (op == 0x1B) {
    int32_t fallback = 0;
    uint32_t cases = 0;
    if (!r.S24(fallback) || !r.U30(cases)) return false;
    std::vector<uint32_t> targets{t.BlockAt(uint32_t(int64_t(base) + fallback))};
    for (uint64_t i = 0; i <= cases; ++i) {
      if (!r.S24(s)) return false;
      targets.push_back(t.BlockAt(uint32_t(int64_t(base) + s)));
    }
    NodeOutput* index = t.Pop();
    if (!index) return false;
    const TracerValue* known = index->value;
    const TracerValue::Kind kind = known->GetKind();
    if (Tracer::GetOptions().fold && known->IsConstant()) {
      // A known index picks its block now, as the running switch would: an int, a uint or a
      // Number through ToInt32 names a case; anything else, or a case past the last, the default.
      int64_t at = -1;
      if (kind == TracerValue::Kind_Int) at = known->payload.i;
      if (kind == TracerValue::Kind_UInt) at = known->payload.u;
      if (kind == TracerValue::Kind_Number) at = DoubleToInt32(known->payload.d);
      t.RemoveNode(index);
      const bool inRange = at >= 0 && uint64_t(at) + 1 < targets.size();
      return t.EndWithJump(inRange ? targets[size_t(at) + 1] : targets[0]);
    }
    return t.EndWithSwitch(index, targets);
  }
  if (!r.S24(s)) return false;
  return t.FoldBranch(op, t.BlockAt(uint32_t(int64_t(offset) + 4 + s)), t.BlockAt(offset + 4));
}

}  // namespace Calyxa::Orl::AS3
