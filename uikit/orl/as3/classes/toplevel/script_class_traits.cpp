#include "uikit/orl/as3/classes/toplevel/script_class_traits.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/toplevel/script_global.h"
#include "uikit/orl/as3/runtime/abc_decoders.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/trait_slots.h"
#include "uikit/orl/as3/vm/abc_read.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Calyxa::Orl::AS3 {

namespace {

bool Corrupt(VM& vm) {
  vm.ThrowVerifyError(VM::Error(vm, 1107));
  return false;
}

bool OutOfMemory(VM& vm) {
  if (!vm.IsExceptionPending()) vm.ThrowMemoryError(VM::Error(vm, 1000));
  return false;
}

// The namespace and name of a trait or class name: a plain qualified name of the file.
bool QualifiedName(VMAbcFile& file, uint32_t index, GcPtr<Namespace>& ns, ASString& name) {
  VM& vm = file.GetVM();
  const MultinameRecord* record = file.GetMultinameRecord(index);
  if (!record) return false;
  if (record->kind != MultinameRecord::Kind_QName) return Corrupt(vm);
  ns = file.GetInternedNamespace(record->nsIndex);
  if (!ns) return vm.IsExceptionPending() ? false : OutOfMemory(vm);
  name = file.GetInternedString(record->nameIndex);
  return !vm.IsExceptionPending();
}

// The instance header of class i and the cursor after it (at the interface list).
bool InstanceHeader(VMAbcFile& file, uint32_t classIndex, AbcInstanceHeader& header, const uint8_t** after = nullptr) {
  const AbcFile& abc = file.GetAbcFile();
  if (classIndex >= abc.GetInstanceInfos().GetSize()) return Corrupt(file.GetVM());
  const uint8_t* cursor = abc.GetInstanceInfos()[classIndex];
  if (!DecodeInstanceHeader(cursor, abc.GetDataEnd(), header)) return Corrupt(file.GetVM());
  if (after) *after = cursor;
  return true;
}

// After the header: the interface list, the instance initialiser and the trait list.
struct InstanceTail {
  const uint8_t* interfaces = nullptr;
  uint32_t init = 0;
  const uint8_t* traits = nullptr;
};

bool DecodeInstanceTail(VMAbcFile& file, const uint8_t* cursor, InstanceTail& out) {
  const uint8_t* end = file.GetAbcFile().GetDataEnd();
  out.interfaces = cursor;
  if (!SkipIndexList(cursor, end) || !ReadVarint(cursor, end, out.init)) return Corrupt(file.GetVM());
  out.traits = cursor;
  return true;
}

bool ClassInfo(VMAbcFile& file, uint32_t classIndex, AbcClassInfo& out) {
  const AbcFile& abc = file.GetAbcFile();
  if (classIndex >= abc.GetClassInfos().GetSize()) return Corrupt(file.GetVM());
  const uint8_t* cursor = abc.GetClassInfos()[classIndex];
  return DecodeClassInfo(cursor, abc.GetDataEnd(), out) || Corrupt(file.GetVM());
}

// Runs method `method` of the file with `self` as this and no arguments (initialisers).
void RunInitialiser(VM& vm, Traits& owner, uint32_t method, Object* self, unsigned argc, const Value* argv) {
  if (vm.GetCallDepth() >= VM::kMaxCallDepth) {
    vm.ThrowError(VM::Error(vm, 1023));
    return;
  }
  Value function;
  function.SetMethodInd(method, &owner);
  Value receiver;
  receiver.AssignObject(self);
  Value result;
  vm.ExecuteMethod(function, function, receiver, result, argc, const_cast<Value*>(argv));
}

constexpr uint32_t kMaxInlineEnd = 1u << 24;

// The declared return type of a method of an ABC file: 0 for any, else the multiname index.
bool ReturnTypeOf(const Value& method, VMAbcFile*& file, uint32_t& type) {
  if (method.GetKind() != Value::Kind_MethodInd) return false;
  auto* owner = static_cast<Traits*>(method.GetOwner());
  file = owner ? owner->GetAbcFile() : nullptr;
  if (!file) return false;
  const AbcFile& abc = file->GetAbcFile();
  if (method.AsUInt() >= abc.GetMethodCount()) return false;
  const uint8_t* cursor = abc.GetMethodInfos()[method.AsUInt()];
  AbcMethodInfo info;
  if (!DecodeMethodInfo(cursor, abc.GetDataEnd(), info)) return false;
  type = info.returnType;
  return true;
}

// An override of a bytecode method declares the same return type: the same name of the same file,
// or names that find the same class. Native methods are never typed by their signature.
bool ReturnTypesFit(const Value& inherited, const Value& added) {
  VMAbcFile* oldFile = nullptr;
  VMAbcFile* newFile = nullptr;
  uint32_t oldType = 0;
  uint32_t newType = 0;
  if (!ReturnTypeOf(inherited, oldFile, oldType)) return true;
  if (!ReturnTypeOf(added, newFile, newType)) return false;
  if (oldFile == newFile && oldType == newType) return true;
  if (oldType == 0 || newType == 0) return false;
  VM& vm = newFile->GetVM();
  const ClassTraits* was = vm.GetClassTraitsForAbcIndex(*oldFile, oldType);
  const ClassTraits* now = vm.GetClassTraitsForAbcIndex(*newFile, newType);
  if (vm.IsExceptionPending()) return false;
  if (was || now) return was == now;
  // Neither names a class yet (one defined by a file still to come): the same qualified name.
  const MultinameRecord* oldRecord = oldFile->GetMultinameRecord(oldType);
  const MultinameRecord* newRecord = newFile->GetMultinameRecord(newType);
  if (!oldRecord || !newRecord) return false;
  const Multiname a(*oldFile, *oldRecord);
  const Multiname b(*newFile, *newRecord);
  const Namespace* nsA = a.GetNamespace();
  const Namespace* nsB = b.GetNamespace();
  return !vm.IsExceptionPending() && nsA && nsB && a.GetName().IsString() && b.GetName().IsString() &&
         nsA->GetKind() == nsB->GetKind() && std::strcmp(nsA->GetUri().ToCStr(), nsB->GetUri().ToCStr()) == 0 &&
         std::strcmp(a.GetName().AsString().ToCStr(), b.GetName().AsString().ToCStr()) == 0;
}

// Class initialisation walks parents and interfaces of bytecode classes; an untrusted file may
// make either chain as deep as it likes, so the depth is capped.
thread_local unsigned gBuildDepth = 0;

}  // namespace

namespace {

// The data traits of a list in slot order: a trait with a slot id takes that place (compilers
// list them in any order: haxe writes an activation's from the last slot to the first), one
// without takes the next free place, in list order. Ids past the count, repeats and gaps in
// the ids (only made by hand) close up in id order. False when the list is damaged.
bool DataTraitsInSlotOrder(VMAbcFile& file, const uint8_t* traitList, std::vector<AbcTrait>& out) {
  const uint8_t* end = file.GetAbcFile().GetDataEnd();
  const uint8_t* cursor = traitList;
  uint32_t count = 0;
  if (!cursor || !ReadVarint(cursor, end, count)) return false;
  std::vector<std::pair<uint64_t, AbcTrait>> placed;
  uint32_t order = 0;
  for (uint32_t i = 0; i < count; ++i) {
    AbcTrait trait;
    if (!DecodeTrait(cursor, end, trait)) return false;
    const uint32_t kind = trait.header.kind & 0x0F;
    if (kind != AbcTraitHeader::Kind_Slot && kind != AbcTraitHeader::Kind_Const && kind != AbcTraitHeader::Kind_Class &&
        kind != AbcTraitHeader::Kind_Function) {
      continue;
    }
    placed.emplace_back(uint64_t(trait.header.id) << 32 | order++, trait);
  }
  // Ids first: a trait without one fills the lowest place no id took.
  std::vector<bool> taken(placed.size() + 1, false);
  for (auto& [key, trait] : placed) {
    if (trait.header.id != 0 && trait.header.id <= placed.size() && !taken[trait.header.id]) {
      taken[trait.header.id] = true;
    }
  }
  uint32_t nextFree = 1;
  for (auto& [key, trait] : placed) {
    if (trait.header.id != 0) continue;
    while (nextFree < taken.size() && taken[nextFree]) ++nextFree;
    key = uint64_t(nextFree) << 32 | (key & 0xFFFFFFFF);
    if (nextFree < taken.size()) taken[nextFree] = true;
  }
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out.clear();
  for (auto& [key, trait] : placed) out.push_back(trait);
  return true;
}

// The builtin class of a slot declared int, uint, Number, Boolean or String, whose values are not
// objects: such a slot starts at its type's default (0, NaN, false, null) and every store
// converts to the type, so that an int field that nobody wrote reads 0 and one given null holds
// 0. Null for any other declared type: a class may be declared after the slot that names it, so
// those slots stay untyped here and convert to their class once it is defined.
ClassTraits* ValueTypeOfSlot(VMAbcFile& file, uint32_t typeIndex) {
  if (typeIndex == 0) return nullptr;
  VM& vm = file.GetVM();
  const MultinameRecord* record = file.GetMultinameRecord(typeIndex);
  if (!record || record->kind != MultinameRecord::Kind_QName || record->nsIndex == MultinameRecord::kNoNamespace) {
    return nullptr;
  }
  const AbcConstPool& pool = file.GetAbcFile().GetConstPool();
  if (record->nsIndex >= pool.namespaces.GetSize()) return nullptr;
  const AbcNamespaceEntry& ns = pool.namespaces[record->nsIndex];
  const char* text = nullptr;
  uint32_t length = 0;
  if (ns.kind != 0 || ns.nameLength != 0 || !file.GetAbcFile().GetString(record->nameIndex, text, length)) return nullptr;
  const std::string_view name(text, length);
  if (name == "int") return vm.GetIntClass();
  if (name == "uint") return vm.GetUIntClass();
  if (name == "Number") return vm.GetNumberClass();
  if (name == "Boolean") return vm.GetBooleanClass();
  if (name == "String") return vm.GetStringClass();
  return nullptr;
}

}  // namespace

bool AddAbcTraitBindings(Traits& traits, VMAbcFile& file, const uint8_t* traitList, uint32_t& valueCount,
                         uint32_t* inlineEnd) {
  VM& vm = file.GetVM();
  const uint8_t* end = file.GetAbcFile().GetDataEnd();
  // Data kinds first, in slot order, so that slot numbers are the file's slot ids; then the
  // methods.
  std::vector<AbcTrait> data;
  if (!DataTraitsInSlotOrder(file, traitList, data)) return Corrupt(vm);
  for (const AbcTrait& trait : data) {
    const uint32_t kind = trait.header.kind & 0x0F;
    // Only a slot or constant names its type; a class or function trait's index is the class's
    // or the method's. Script globals are typed as any other traits: a store converts.
    const bool declared = kind == AbcTraitHeader::Kind_Slot || kind == AbcTraitHeader::Kind_Const;
    ClassTraits* valueType = declared ? ValueTypeOfSlot(file, trait.header.index) : nullptr;
    const uint32_t classType = declared && !valueType ? trait.header.index : 0;
    GcPtr<Namespace> ns;
    ASString name = vm.GetBuiltin(0);
    if (!QualifiedName(file, trait.header.name, ns, name)) return false;
    // A data slot under the name and namespace of an inherited binding would hide it from
    // lookups by name, while code typed by the parent reads the parent's binding by number:
    // refused, as a method over a data slot is.
    Traits* parent = traits.GetParent();
    if (parent && !traits.IsClassTraits() && traits.GetTypeCode() != Traits::Type_Global &&
        parent->FindSlotInNamespace(name.GetNode(), *ns, nullptr)) {
      vm.ThrowVerifyError(VM::Error(vm, 1053));
      return false;
    }
    if (inlineEnd) {
      // An instance holds at most a few megabytes of slots; a list that asks for more is refused
      // before the offset could wrap.
      if (*inlineEnd > kMaxInlineEnd) return Corrupt(vm);
      const int64_t index = traits.AddInlineValueSlot(name.GetNode(), ns.Get(), int32_t(*inlineEnd),
                                                      kind == AbcTraitHeader::Kind_Const, valueType);
      if (index < 0) return OutOfMemory(vm);
      if (classType) traits.GetSlotInfo(uint64_t(index))->SetDeclaredClass(&file, classType);
      *inlineEnd += uint32_t(sizeof(Value));
      continue;
    }
    const int64_t index = traits.AddValueArraySlot(name.GetNode(), ns.Get(), int32_t(valueCount), valueType,
                                                   kind == AbcTraitHeader::Kind_Const);
    if (index < 0) return OutOfMemory(vm);
    if (classType) traits.GetSlotInfo(uint64_t(index))->SetDeclaredClass(&file, classType);
    ++valueCount;
  }
  const uint8_t* cursor = traitList;
  uint32_t count = 0;
  if (!cursor || !ReadVarint(cursor, end, count)) return Corrupt(vm);
  // The accessors this list has bound, by name, namespace and kind: a repeat keeps the first.
  // haxe writes two getters (and two setters) for a getter that overrides a native property of
  // its flash externs: the overriding body, then a forwarder that calls get_<name>, a method the
  // native class does not have, so the first is the one that works.
  std::unordered_multimap<const ASStringNode*, std::pair<const Namespace*, SlotInfo::BindingKind>> accessors;
  for (uint32_t i = 0; i < count; ++i) {
    AbcTrait trait;
    if (!DecodeTrait(cursor, end, trait)) return Corrupt(vm);
    const uint32_t kind = trait.header.kind & 0x0F;
    if (kind > AbcTraitHeader::Kind_Const) return Corrupt(vm);
    if (kind != AbcTraitHeader::Kind_Method && kind != AbcTraitHeader::Kind_Getter && kind != AbcTraitHeader::Kind_Setter) {
      continue;
    }
    GcPtr<Namespace> ns;
    ASString name = vm.GetBuiltin(0);
    if (!QualifiedName(file, trait.header.name, ns, name)) return false;
    if (trait.header.index >= file.GetAbcFile().GetMethodCount()) {
      vm.ThrowVerifyError(VM::Error(vm, 1032));
      return false;
    }
    Value method;
    method.SetMethodInd(trait.header.index, &traits);
    const SlotInfo::BindingKind binding = kind == AbcTraitHeader::Kind_Getter   ? SlotInfo::Bind_Getter
                                          : kind == AbcTraitHeader::Kind_Setter ? SlotInfo::Bind_Setter
                                                                                : SlotInfo::Bind_Method;
    if (binding != SlotInfo::Bind_Method) {
      const auto [first, last] = accessors.equal_range(name.GetNode());
      if (std::any_of(first, last, [&](const auto& seen) {
            return seen.second.second == binding && Traits::NamespacesMatch(*seen.second.first, *ns);
          })) {
        continue;
      }
      accessors.emplace(name.GetNode(), std::make_pair(ns.Get(), binding));
    }
    Traits::OverrideRules rules;
    rules.final = (trait.header.kind & AbcTraitHeader::Attr_Final) != 0;
    rules.fits = ReturnTypesFit;
    // Statics are not inherited in the language: a class may declare one its parent has.
    if (!traits.AddMethodBinding(name.GetNode(), *ns, binding, method, traits.IsClassTraits() ? nullptr : &rules)) {
      return vm.IsExceptionPending() ? false : OutOfMemory(vm);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------

ScriptObject::ScriptObject(InstanceTraits* traits, uint32_t valueCount) : Instance(traits), valueCount_(valueCount) {
  values_.Resize(valueCount);
}

ScriptClass::ScriptClass(ClassTraits* traits, uint32_t valueCount) : Class(traits) { values_.Resize(valueCount); }

// ---------------------------------------------------------------------------------------------

ScriptInstanceTraits::ScriptInstanceTraits(VM& vm, VMAbcFile& file, uint32_t classIndex, InstanceTraits* parent,
                                           Namespace* ns, const ASString& name, uint32_t headerFlags)
    : InstanceTraits(vm, parent, !(headerFlags & AbcInstanceHeader::Flag_Sealed),
                     (headerFlags & AbcInstanceHeader::Flag_Final) != 0, ns),
      file_(&file),
      classIndex_(classIndex),
      name_(name.GetNode()) {
  name_->AddRef();
  flags_ |= Flag_Abc;
  if (headerFlags & AbcInstanceHeader::Flag_Interface) flags_ |= Flag_Interface;
  auto* scriptParent = dynamic_cast<ScriptInstanceTraits*>(parent);
  if (scriptParent) {
    valueCount_ = scriptParent->valueCount_;
    native_ = scriptParent->native_;
  } else if (parent && parent->HasNativeInstances()) {
    native_ = parent;
  }
  // Over a native class the bytecode slots start at its instance size (kept aligned for Values);
  // otherwise the object is a ScriptObject and the slots are in its value array.
  const uint32_t parentSize = parent ? parent->GetInstanceSize() : 0;
  SetInstanceSize(native_ ? (parentSize + 7u) & ~7u : std::max<uint32_t>(parentSize, uint32_t(sizeof(ScriptObject))));
}

void ScriptInstanceTraits::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  InstanceTraits::VisitChildren(collector, visit);
  file_.Visit(collector, visit);
  defaults_.Visit(collector, visit);
  for (size_t i = 0; i < resolvedInterfaces_.GetSize(); ++i) resolvedInterfaces_[i].Visit(collector, visit);
}

ASString ScriptInstanceTraits::GetName() const { return ASString(name_); }

ASString ScriptInstanceTraits::GetQualifiedName() const {
  Namespace* ns = GetPackageNamespace();
  if (!ns || ns->GetUri().GetSize() == 0) return GetName();
  return ns->GetUri().ConcatText(".", 1).Concat(GetName());
}

VMAbcFile* ScriptInstanceTraits::GetAbcFile() const { return file_.Get(); }

const InstanceTraits* ScriptInstanceTraits::ResolveInterface(uint32_t i) const {
  return i < resolvedInterfaces_.GetSize() ? resolvedInterfaces_[i].Get() : nullptr;
}

bool ScriptInstanceTraits::Build() {
  VM& vm = GetVM();
  VMAbcFile& file = *file_;
  AbcInstanceHeader header;
  const uint8_t* cursor = nullptr;
  InstanceTail tail;
  if (!InstanceHeader(file, classIndex_, header, &cursor) || !DecodeInstanceTail(file, cursor, tail)) return false;
  // A library class with native fields whose instances cannot be built for a subclass cannot be
  // extended: a ScriptObject in its place would overlay those fields.
  InstanceTraits* library = nullptr;
  for (Traits* t = GetParent(); t && !library; t = t->GetParent()) {
    if (!dynamic_cast<ScriptInstanceTraits*>(t)) library = static_cast<InstanceTraits*>(t);
  }
  if (!native_ && library && library->GetInstanceSize() > sizeof(ObjectInstance)) {
    vm.ThrowVerifyError(VM::Error(vm, 1001));
    return false;
  }
  uint32_t inlineEnd = GetInstanceSize();
  if (!AddAbcTraitBindings(*this, file, tail.traits, valueCount_, native_ ? &inlineEnd : nullptr)) return false;
  if (native_) SetInstanceSize(inlineEnd);
  const uint8_t* end = file.GetAbcFile().GetDataEnd();
  const uint8_t* at = tail.interfaces;
  uint32_t count = 0;
  if (!ReadVarint(at, end, count)) return Corrupt(vm);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t index = 0;
    if (!ReadVarint(at, end, index)) return Corrupt(vm);
    const MultinameRecord* record = file.GetMultinameRecord(index);
    if (!record) return false;
    ClassTraits* found = vm.GetClassTraitsForAbcName(file, *record);
    if (vm.IsExceptionPending()) return false;
    if (auto* script = dynamic_cast<ScriptClassTraits*>(found); script && !script->EnsureInstanceTraits()) return false;
    InstanceTraits* iface = found ? found->GetInstanceTraits() : nullptr;
    if (!iface) {
      vm.ThrowVerifyError(VM::Error(vm, 1014));
      return false;
    }
    if (!resolvedInterfaces_.PushBack(GcPtr<InstanceTraits>(iface))) return OutOfMemory(vm);
  }
  if (IsInterface()) return true;
  // Code typed by an interface names the interface's methods in the interface's namespace: each
  // becomes another name of the public method that implements it here.
  for (size_t i = 0; i < resolvedInterfaces_.GetSize(); ++i) {
    if (!AliasInterfaceMethods(*resolvedInterfaces_[i].Get(), 0)) return OutOfMemory(vm);
  }
  return true;
}

bool ScriptInstanceTraits::AliasInterfaceMethods(const InstanceTraits& iface, unsigned depth) {
  // Interfaces extend interfaces; a file may make that chain as deep as it likes.
  if (depth > kMaxChainDepth) return true;
  Namespace* publicNs = GetVM().GetPublicNamespace();
  for (uint64_t index = 0; index < iface.GetSlotCount(); ++index) {
    const SlotInfo* binding = iface.GetSlotInfo(index);
    if (!binding || binding->GetKind() < SlotInfo::Bind_Method || binding->GetKind() > SlotInfo::Bind_GetterSetter) continue;
    const SlotInfo* implementation = FindSlotInNamespace(binding->GetName(), *publicNs, nullptr);
    if (!implementation || implementation->GetKind() < SlotInfo::Bind_Method) continue;
    if (!AddInterfaceAlias(binding->GetName(), binding->GetNamespace(), *implementation)) return false;
  }
  for (uint32_t i = 0; i < iface.GetInterfaceCount(); ++i) {
    const InstanceTraits* parent = iface.ResolveInterface(i);
    if (parent && !AliasInterfaceMethods(*parent, depth + 1)) return false;
  }
  return true;
}

Object* ScriptInstanceTraits::ConstructAt(void* memory, InstanceTraits* traits) {
  return native_ ? native_->ConstructAt(memory, traits) : nullptr;
}

Object* ScriptInstanceTraits::NewBareInstance(Value& made) {
  void* memory = AllocInstance();
  Object* object = nullptr;
  if (native_) {
    object = memory ? native_->ConstructAt(memory, this) : nullptr;
    if (object) made.AdoptObject(object);
  } else {
    auto* script = memory ? new (memory) ScriptObject(this, valueCount_) : nullptr;
    if (script) made.AdoptObject(script);
    object = script && script->HasValues() ? script : nullptr;
  }
  if (!object) {
    OutOfMemory(GetVM());
    return nullptr;
  }
  InitSlots(object);
  return object;
}

bool ScriptInstanceTraits::WriteChainDefaults(Object& object) {
  // Each bytecode level of the chain writes its own slots' defaults, the root's first.
  ArrayBuf<ScriptInstanceTraits*> chain;
  for (Traits* t = this; t && chain.GetSize() < kMaxChainDepth; t = t->GetParent()) {
    auto* script = dynamic_cast<ScriptInstanceTraits*>(t);
    if (!script) break;
    if (!chain.PushBack(script)) return OutOfMemory(GetVM());
  }
  for (size_t i = chain.GetSize(); i-- > 0;) {
    ScriptInstanceTraits& level = *chain[i];
    AbcInstanceHeader header;
    const uint8_t* cursor = nullptr;
    InstanceTail tail;
    if (!InstanceHeader(*level.file_, level.classIndex_, header, &cursor) ||
        !DecodeInstanceTail(*level.file_, cursor, tail) || !InitTraitSlots(level, *level.file_, tail.traits, object)) {
      return false;
    }
  }
  return true;
}

bool ScriptInstanceTraits::CopyDefaults(Object& from, Object& to) {
  if (!native_) return to.GetSlotValues()->Assign(*from.GetSlotValues()) || OutOfMemory(GetVM());
  // Over a native class the bytecode slots are Values inside the object, level by level.
  unsigned depth = 0;
  for (Traits* t = this; t && depth < kMaxChainDepth; t = t->GetParent(), ++depth) {
    if (!dynamic_cast<ScriptInstanceTraits*>(t)) break;
    const SlotTable& table = t->GetSlots();
    for (uint64_t i = table.GetFirstOwnIndex(); i < table.GetSlotCount(); ++i) {
      const SlotInfo* info = table.GetSlotInfo(i);
      if (info && info->GetKind() == SlotInfo::Bind_Value && !info->IsNative()) info->CopySlotValue(&from, &to);
    }
  }
  return true;
}

void ScriptInstanceTraits::MakeInstance(Value& out) {
  // The defaults are written once, into a template instance that the traits keep; each new
  // instance copies them from it rather than reading the bytecode again.
  if (!defaults_) {
    Value held;
    Object* made = NewBareInstance(held);
    if (!made || !WriteChainDefaults(*made)) {
      out.SetNull();
      return;
    }
    defaults_.SetPtr(made);
  }
  Value made;
  Object* object = NewBareInstance(made);
  if (!object || !CopyDefaults(*defaults_, *object)) {
    out.SetNull();
    return;
  }
  out.Swap(made);
}

void ScriptInstanceTraits::RunConstructor(Object* instance, unsigned argc, const Value* argv) {
  AbcInstanceHeader header;
  const uint8_t* cursor = nullptr;
  InstanceTail tail;
  if (!InstanceHeader(*file_, classIndex_, header, &cursor) || !DecodeInstanceTail(*file_, cursor, tail)) return;
  RunInitialiser(GetVM(), *this, tail.init, instance, argc, argv);
}

// ---------------------------------------------------------------------------------------------

ScriptClassTraits::ScriptClassTraits(VM& vm, VMAbcFile& file, uint32_t classIndex)
    : ClassTraits(vm, NoParentYet{}), file_(&file), classIndex_(classIndex) {}

void ScriptClassTraits::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  ClassTraits::VisitChildren(collector, visit);
  file_.Visit(collector, visit);
}

ASString ScriptClassTraits::GetName() const {
  if (GetInstanceTraits()) return ClassTraits::GetName();
  AbcInstanceHeader header;
  GcPtr<Namespace> ns;
  ASString name = GetVM().GetBuiltin(0);
  if (InstanceHeader(*file_, classIndex_, header) && QualifiedName(*file_, header.name, ns, name)) return name;
  return GetVM().GetBuiltin(0);
}

ASString ScriptClassTraits::GetQualifiedName() const {
  return GetInstanceTraits() ? ClassTraits::GetQualifiedName() : GetName();
}

VMAbcFile* ScriptClassTraits::GetAbcFile() const { return file_.Get(); }

bool ScriptClassTraits::EnsureInstanceTraits() {
  if (GetInstanceTraits()) return true;
  VM& vm = GetVM();
  if (gBuildDepth >= kMaxChainDepth) {
    vm.ThrowVerifyError(VM::Error(vm, 1001));
    return false;
  }
  struct DepthGuard {
    DepthGuard() { ++gBuildDepth; }
    ~DepthGuard() { --gBuildDepth; }
  } guard;
  // The chain of classes still to build, this one first, up to the first complete parent. A
  // parent already on the chain is a cycle.
  ArrayBuf<ScriptClassTraits*> chain;
  ClassTraits* base = nullptr;
  if (!chain.PushBack(this)) return OutOfMemory(vm);
  for (;;) {
    ScriptClassTraits& last = *chain[chain.GetSize() - 1];
    AbcInstanceHeader header;
    if (!InstanceHeader(*last.file_, last.classIndex_, header)) return false;
    if (header.superName == 0) {
      base = vm.GetObjectClass();
      break;
    }
    const MultinameRecord* record = last.file_->GetMultinameRecord(header.superName);
    if (!record) return false;
    ClassTraits* super = vm.GetClassTraitsForAbcName(*last.file_, *record);
    if (vm.IsExceptionPending()) return false;
    auto* script = dynamic_cast<ScriptClassTraits*>(super);
    bool cycle = false;
    for (size_t i = 0; script && i < chain.GetSize(); ++i) cycle = cycle || chain[i] == script;
    if (!super || cycle || chain.GetSize() >= kMaxChainDepth) {
      vm.ThrowVerifyError(VM::Error(vm, 1001));
      return false;
    }
    if (!script || script->GetInstanceTraits()) {
      base = super;
      break;
    }
    if (!chain.PushBack(script)) return OutOfMemory(vm);
  }
  for (size_t i = chain.GetSize(); i-- > 0;) {
    ScriptClassTraits& c = *chain[i];
    ClassTraits* parent = i + 1 < chain.GetSize() ? chain[i + 1] : base;
    AbcInstanceHeader header;
    GcPtr<Namespace> ns;
    ASString name = vm.GetBuiltin(0);
    if (!InstanceHeader(*c.file_, c.classIndex_, header) || !QualifiedName(*c.file_, header.name, ns, name) ||
        !c.BuildOne(parent, header.flags, ns.Get(), name)) {
      return false;
    }
  }
  return true;
}

bool ScriptClassTraits::BuildOne(ClassTraits* parent, uint32_t headerFlags, Namespace* ns, const ASString& name) {
  VM& vm = GetVM();
  InstanceTraits* parentInstances = parent ? parent->GetInstanceTraits() : nullptr;
  if (!parentInstances || parentInstances->IsInterface()) {
    vm.ThrowVerifyError(VM::Error(vm, 1001));
    return false;
  }
  // A final class has no subclasses: code typed by it may rely on its exact layout and methods.
  if (parentInstances->IsFinal()) {
    vm.ThrowVerifyError(VM::Error(vm, 1103));
    return false;
  }
  if (!GetParent() && !SetLateParent(parent)) return OutOfMemory(vm);
  auto* made = NewOnVMHeap<ScriptInstanceTraits>(vm, StatMV_VM_InstanceTraits_Mem, vm, *file_, classIndex_,
                                                 parentInstances, ns, name, headerFlags);
  if (!made) return OutOfMemory(vm);
  GcPtr<InstanceTraits> instances = GcPtr<InstanceTraits>::AdoptFrom(made);
  if (!made->Build()) return false;
  AbcClassInfo info;
  if (!ClassInfo(*file_, classIndex_, info)) return false;
  // The class side is built once: a retry after a failed instance side finds it done. Its
  // values follow the parent class's, so that an inherited binding never names one of them.
  if (!classSideBuilt_) {
    if (auto* scriptParent = dynamic_cast<ScriptClassTraits*>(parent)) valueCount_ = scriptParent->valueCount_;
    if (!AddAbcTraitBindings(*this, *file_, info.traits, valueCount_)) return false;
    classSideBuilt_ = true;
  }
  SetInstanceTraits(made);
  return true;
}

void ScriptClassTraits::MakeClass() {
  VM& vm = GetVM();
  if (!EnsureInstanceTraits()) return;
  auto* instances = static_cast<ScriptInstanceTraits*>(GetInstanceTraits());
  if (instances->GetClassObject()) return;
  // A class first used before its script ran runs the script, which makes the class.
  Object* global = instances->GetScriptGlobal();
  if (auto* script = dynamic_cast<ScriptGlobal*>(global); script && script->GetState() == ScriptGlobal::State_NotRun) {
    script->RunScript();
    if (instances->GetClassObject() || vm.IsExceptionPending()) return;
  }
  Value scope;
  if (global) scope.AssignObject(global);
  MakeClassObject(&scope, global ? 1 : 0);
}

Class* ScriptClassTraits::MakeClassObject(const Value* scopes, size_t scopeCount) {
  VM& vm = GetVM();
  if (!EnsureInstanceTraits()) return nullptr;
  auto* instances = static_cast<ScriptInstanceTraits*>(GetInstanceTraits());
  if (Class* made = instances->GetClassObject()) return made;
  void* memory = Class::Allocate(vm, sizeof(ScriptClass));
  if (!memory) {
    OutOfMemory(vm);
    return nullptr;
  }
  // The instance traits hold the class object from here on.
  auto* classObject = new (memory) ScriptClass(this, valueCount_);
  InitSlots(classObject);
  AbcClassInfo info;
  if (!ClassInfo(*file_, classIndex_, info) || !InitTraitSlots(*this, *file_, info.traits, *classObject)) return nullptr;
  // Static methods see the scopes of the newclass; instance methods see the class object too.
  if (!CaptureScope(scopes, scopeCount, 0) || !instances->CaptureScope(scopes, scopeCount, 1) ||
      !instances->AppendSavedScope(Value(static_cast<Object*>(classObject)))) {
    OutOfMemory(vm);
    return nullptr;
  }
  RunInitialiser(vm, *this, info.staticInit, classObject, 0, nullptr);
  return vm.IsExceptionPending() ? nullptr : classObject;
}

}  // namespace Calyxa::Orl::AS3
