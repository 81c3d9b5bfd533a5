#include "uikit/orl/as3/classes/toplevel/library_global.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/number_util.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

uint64_t LibraryGlobal::KeyHash::operator()(const Key& key) const {
  uint64_t h = 5381;
  for (size_t i = std::strlen(key.name); i-- > 0;) h = (h * 33) ^ uint8_t(key.name[i]);
  return h;
}

bool LibraryGlobal::KeyEqual::operator()(const Key& a, const Key& b) const {
  return std::strcmp(a.name, b.name) == 0 && std::strcmp(a.package, b.package) == 0;
}

const MemberSlotEntry LibraryGlobal::kConstantMembers[kConstantCount] = {
    {"Infinity", nullptr, PackMember(kInfinityOffset, 8, true)},
    {"-Infinity", nullptr, PackMember(kNegativeInfinityOffset, 8, true)},
    {"NaN", nullptr, PackMember(kNaNOffset, 8, true)},
    {"undefined", nullptr, PackMember(kUndefinedOffset, 2, true)},
};

LibraryGlobal::LibraryGlobal(VM& vm, InstanceTraits* globalTraits)
    : Instance(globalTraits),
      infinity_(NumberUtil::PositiveInfinity()),
      negativeInfinity_(NumberUtil::NegativeInfinity()),
      nan_(NumberUtil::NaN()) {
  (void)vm;
}

InstanceTraits* MakeGlobalTraits(VM& vm) {
  auto* traits = NewOnVMHeap<ObjectInstanceTraits>(vm, StatMV_VM_InstanceTraits_Mem, vm, kGlobalClassInfo);
  if (!traits) return nullptr;
  traits->SetTypeCode(Traits::Type_Global);
  if (!traits->IsComplete()) {
    traits->Release();
    return nullptr;
  }
  return traits;
}

bool LibraryGlobal::KeepClass(ClassTraits* traits) { return created_.PushBack(GcPtr<ClassTraits>(traits)); }

LibraryGlobal::~LibraryGlobal() = default;

void LibraryGlobal::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  Instance::VisitChildren(collector, visit);
  for (size_t i = 0; i < created_.GetSize(); ++i) created_[i].Visit(collector, visit);
}

void LibraryGlobal::Call(const Value&, Value&, unsigned, Value*) {
  VM& vm = GetVM();
  vm.ThrowTypeError(VM::Error(vm, 1006));
}

void LibraryGlobal::Construct(Value&, unsigned, Value*) {
  VM& vm = GetVM();
  vm.ThrowTypeError(VM::Error(vm, 1007));
}

bool LibraryGlobal::RegisterClassList(const ClassInfoRecord* const* list, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ClassTypeRecord& type = *list[i]->type;
    const Key key{type.name ? type.name : "", type.package ? type.package : ""};
    if (registry_.Get(key)) continue;
    if (!registry_.Add(key, Entry{list[i], nullptr, false})) return false;
  }
  return true;
}

ClassTraits* LibraryGlobal::FindClassTraits(const ASString& name, const Namespace& ns) {
  if (ns.GetKind() != NS_Public) return nullptr;
  // Two classes of one name in different packages are two entries: the package is part of the key.
  Entry* entry = registry_.Get(Key{name.ToCStr(), ns.GetUri().ToCStr()});
  if (!entry || !entry->info->factory) return nullptr;
  if (entry->built) return entry->built;
  // A class whose building asks for itself (through its interfaces, say) finds nothing.
  if (entry->building) return nullptr;
  entry->building = true;
  GcPtr<ClassTraits> built;
  entry->info->factory(built, GetVM());
  // The factory may have grown the registry: look the entry up again.
  entry = registry_.Get(Key{name.ToCStr(), ns.GetUri().ToCStr()});
  entry->building = false;
  if (!built) return nullptr;
  const size_t n = created_.GetSize();
  if (!created_.Resize(n + 1)) return nullptr;
  created_[n] = std::move(built);
  entry->built = created_[n].Get();
  return entry->built;
}

}  // namespace Calyxa::Orl::AS3
