/*
 * Implements the global object of the class library. It keeps Infinity, -Infinity, NaN, undefined
 * and the describeType flags as native fields named by a member table, and exposes classes as
 * value-array slots that each hold one reference. Class info records are registered under name and
 * package and built on first lookup by their factory, and created_ keeps each built class alive.
 * ResolveSlot turns a failed public lookup into a new class slot; calling or constructing the
 * global throws.
 */
#include "uikit/orl/as3/classes/toplevel/library_global.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/number_util.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/xml_support.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

uint64_t LibraryGlobal::HashClassName(const char* name) {
  uint64_t h = 5381;
  // Bytes are read from last to first, with wraparound modulo 2^64. For "ab": 'b' (98) gives 5381
  // × 33 = 177573, xor 98 = 177607; then 'a' (97) gives 5861031, xor 97 = 5861062.
  for (size_t i = std::strlen(name); i-- > 0;) h = (h * 33) ^ uint8_t(name[i]);
  return h;
}

// Only the name is hashed, so classes of one name in different packages share a bucket; KeyEqual's
// package compare keeps them apart.
uint64_t LibraryGlobal::KeyHash::operator()(const Key& key) const { return HashClassName(key.name); }

bool LibraryGlobal::KeyEqual::operator()(const Key& a, const Key& b) const {
  return std::strcmp(a.name, b.name) == 0 && std::strcmp(a.package, b.package) == 0;
}

// The first eleven values are single bits 0 to 10; 1535 is bits 0 to 8 and bit 10 (511 + 1024), so
// it leaves out bit 9.
const uint32_t LibraryGlobal::kDescribeTypeFlags[kFlagCount] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 1535};

// Flag i is a four-byte field at kFlagsOffset + 4 × i, so the table's order must match
// kDescribeTypeFlags.
#define VISTREL_GLOBAL_FLAG(name, i) {name, nullptr, PackMember(kFlagsOffset + 4 * (i), 7, true)}
const MemberSlotEntry LibraryGlobal::kConstantMembers[kConstantCount] = {
    {"Infinity", nullptr, PackMember(kInfinityOffset, 8, true)},
    {"-Infinity", nullptr, PackMember(kNegativeInfinityOffset, 8, true)},
    {"NaN", nullptr, PackMember(kNaNOffset, 8, true)},
    {"undefined", nullptr, PackMember(kUndefinedOffset, 2, true)},
    VISTREL_GLOBAL_FLAG("HIDE_NSURI_METHODS", 0),
    VISTREL_GLOBAL_FLAG("INCLUDE_BASES", 1),
    VISTREL_GLOBAL_FLAG("INCLUDE_INTERFACES", 2),
    VISTREL_GLOBAL_FLAG("INCLUDE_VARIABLES", 3),
    VISTREL_GLOBAL_FLAG("INCLUDE_ACCESSORS", 4),
    VISTREL_GLOBAL_FLAG("INCLUDE_METHODS", 5),
    VISTREL_GLOBAL_FLAG("INCLUDE_METADATA", 6),
    VISTREL_GLOBAL_FLAG("INCLUDE_CONSTRUCTOR", 7),
    VISTREL_GLOBAL_FLAG("INCLUDE_TRAITS", 8),
    VISTREL_GLOBAL_FLAG("USE_ITRAITS", 9),
    VISTREL_GLOBAL_FLAG("HIDE_OBJECT", 10),
    VISTREL_GLOBAL_FLAG("FLASH10_FLAGS", 11),
};
#undef VISTREL_GLOBAL_FLAG

LibraryGlobal::LibraryGlobal(VM& vm, InstanceTraits* globalTraits)
    : Instance(globalTraits),
      infinity_(NumberUtil::PositiveInfinity()),
      negativeInfinity_(NumberUtil::NegativeInfinity()),
      nan_(NumberUtil::NaN()) {
  (void)vm;
  // The flag values are copied into the instance, since the member table reads them from its
  // native fields.
  for (unsigned i = 0; i < kFlagCount; ++i) flags_[i] = kDescribeTypeFlags[i];
}

InstanceTraits* MakeGlobalTraits(VM& vm) {
  auto* traits = NewOnVMHeap<ObjectInstanceTraits>(vm, StatMV_VM_InstanceTraits_Mem, vm, kGlobalClassInfo);
  if (!traits) return nullptr;
  traits->SetTypeCode(Traits::Type_Global);
  // Incomplete traits are released and null returned, as MakeFunctionTraits does.
  if (!traits->IsComplete()) {
    traits->Release();
    return nullptr;
  }
  return traits;
}

// The created_ entry holds a reference; false when the array cannot grow.
bool LibraryGlobal::KeepClass(ClassTraits* traits) { return created_.PushBack(GcPtr<ClassTraits>(traits)); }


LibraryGlobal::~LibraryGlobal() = default;

void LibraryGlobal::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  // The class values are visited through their value-array slots (the traits' slot walk): each
  // value is one reference and must be visited once, or a collection's trial deletion takes more
  // from a class object than the global holds and the class never goes.
  Instance::VisitChildren(collector, visit);
  for (size_t i = 0; i < created_.GetSize(); ++i) created_[i].Visit(collector, visit);
}

int64_t LibraryGlobal::AddClass(Class* classObject) {
  if (!classObject) return -1;
  VM& vm = GetVM();
  ClassTraits* classTraits = static_cast<ClassTraits*>(classObject->GetTraits());
  InstanceTraits* instances = classTraits ? classTraits->GetInstanceTraits() : nullptr;
  // A class without a package namespace goes under the public one.
  Namespace* ns = instances ? instances->GetPackageNamespace() : nullptr;
  if (!ns) ns = vm.GetPublicNamespace();
  const ASString name = classTraits->GetName();
  const size_t position = values_.GetSize();
  // The value goes in first, at the position the slot will name.
  if (!values_.PushBack(Value(static_cast<Object*>(classObject)))) return -1;
  const int64_t index = traits_->AddValueArraySlot(name.GetNode(), ns, int32_t(position), classTraits);
  if (index < 0) {
    // A failed slot drops the value again, so values_ and the slots stay in step.
    values_.Resize(position);
    return -1;
  }
  // Scripts find the class by name from now on; a class already there stays as it is.
  VMAppDomain* system = vm.GetSystemDomain();
  if (system && !system->FindOwnClassTraits(name, *ns)) system->AddClassTraits(name, *ns, classTraits);
  return index;
}

SlotInfo* LibraryGlobal::ResolveSlot(SlotInfo* slot, ASStringNode* name, const Namespace* ns, uint64_t& index) {
  // A slot that was found, a non-public namespace or a missing name returns unchanged; only a
  // public miss goes on to the class lookup.
  if (slot || !ns || ns->GetKind() != NS_Public || !name) return slot;
  VM& vm = GetVM();
  // The held pointer keeps the namespace alive during a lookup that may run scripts or factories.
  GcPtr<Namespace> held(const_cast<Namespace*>(ns));
  ClassTraits* found = vm.GetClassTraitsInDomain(ASString(name), *held, vm.GetCurrentAppDomain());
  InstanceTraits* instances = found ? found->GetInstanceTraits() : nullptr;
  Class* classObject = instances ? instances->GetClass() : nullptr;
  // An exception from the lookup gives no slot even if a class came back.
  if (!classObject || vm.IsExceptionPending()) return nullptr;
  const int64_t added = AddClass(classObject);
  if (added < 0) return nullptr;
  // index is written only on success.
  index = uint64_t(added);
  return traits_->GetSlotInfo(index);
}

// Each entry gets its own method; the first failure stops the loop, and the functions already
// added stay.
bool LibraryGlobal::BindPackageFunctions(const char* package, const MethodThunkEntry* entries, size_t count) {
  // A class info with an empty name and the package: each function lands in the package's
  // public namespace (the top level's in the public namespace).
  const ClassTypeRecord type = {ClassTypeRecord::Flag_Present, 64, 0, 0, 0, 0, "", package ? package : "", nullptr, kNoInterfaces};
  const ClassInfoRecord info = {&type, nullptr, nullptr, nullptr, nullptr, nullptr};
  for (size_t i = 0; i < count; ++i) {
    if (!traits_->AddMethod(info, entries[i])) return false;
  }
  return true;
}

bool LibraryGlobal::AddBuiltinClasses() {
  VM& vm = GetVM();
  // This order fixes the slot positions: Object is always slot 0 when the global starts empty.
  const VM::BuiltinClass order[] = {VM::Builtin_Object, VM::Builtin_Class,  VM::Builtin_Namespace, VM::Builtin_Function,
                                    VM::Builtin_Boolean, VM::Builtin_Number, VM::Builtin_Int,       VM::Builtin_UInt,
                                    VM::Builtin_String, VM::Builtin_Array,  VM::Builtin_QName};
  for (VM::BuiltinClass which : order) {
    ClassTraits* traits = vm.GetBuiltinClass(which);
    InstanceTraits* instances = traits ? traits->GetInstanceTraits() : nullptr;
    Class* classObject = instances ? instances->GetClass() : nullptr;
    // The first failure returns false; classes already added keep their slots.
    if (!classObject || vm.IsExceptionPending() || AddClass(classObject) < 0) return false;
  }
  // The XML classes come with the machine's XML support, when it has it.
  XMLSupport* xml = vm.GetXMLSupport();
  if (xml && xml->IsEnabled()) {
    for (const ClassTypeRecord* type : {&kXMLType, &kXMLListType}) {
      ClassTraits* traits = vm.GetClassTraitsForType(*type);
      InstanceTraits* instances = traits ? traits->GetInstanceTraits() : nullptr;
      Class* classObject = instances ? instances->GetClass() : nullptr;
      if (!classObject || vm.IsExceptionPending() || AddClass(classObject) < 0) return false;
    }
  }
  return true;
}

void LibraryGlobal::Call(const Value&, Value&, unsigned, Value*) {
  VM& vm = GetVM();
  // Calling the global throws TypeError 1006.
  vm.ThrowTypeError(VM::Error(vm, 1006));
}

void LibraryGlobal::Construct(Value&, unsigned, Value*) {
  VM& vm = GetVM();
  // Constructing it throws TypeError 1007.
  vm.ThrowTypeError(VM::Error(vm, 1007));
}

bool LibraryGlobal::RegisterClassList(const ClassInfoRecord* const* list, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ClassTypeRecord& type = *list[i]->type;
    // A missing name or package becomes the empty string.
    const Key key{type.name ? type.name : "", type.package ? type.package : ""};
    // A key already present is skipped, so the first list to register a class wins.
    if (registry_.Get(key)) continue;
    // A failed add stops the loop; entries added before it stay.
    if (!registry_.Add(key, Entry{list[i], nullptr, false})) return false;
  }
  return true;
}

ClassTraits* LibraryGlobal::FindClassTraits(const ASString& name, const Namespace& ns) {
  if (ns.GetKind() != NS_Public) return nullptr;
  // Two classes of one name in different packages are two entries: the package is part of the key.
  Entry* entry = registry_.Get(Key{name.ToCStr(), ns.GetUri().ToCStr()});
  // A record without a factory is never built.
  if (!entry || !entry->info->factory) return nullptr;
  if (entry->built) return entry->built;
  // A class whose building asks for itself (through its interfaces, say) finds nothing.
  if (entry->building) return nullptr;
  entry->building = true;
  GcPtr<ClassTraits> built;
  // The factory may call back here for other classes, and for this one, which the building flag
  // turns away.
  entry->info->factory(built, GetVM());
  // The factory may have grown the registry: look the entry up again.
  entry = registry_.Get(Key{name.ToCStr(), ns.GetUri().ToCStr()});
  entry->building = false;
  if (!built) return nullptr;
  const size_t n = created_.GetSize();
  // On failure built is released at scope end and the entry stays unbuilt, so a later lookup
  // builds it again.
  if (!created_.Resize(n + 1)) return nullptr;
  created_[n] = std::move(built);
  // The entry keeps a plain pointer; created_ holds the reference that keeps the class alive.
  entry->built = created_[n].Get();
  return entry->built;
}

}  // namespace Calyxa::Orl::AS3
