/*
 * Small helpers for the library traits: the interface traits' settings, the no-op instance maker
 * of primitive classes, and VM heap allocation under a memory statistic.
 */
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/vm/vm.h"

#include <algorithm>

namespace Calyxa::Orl::AS3 {

InterfaceInstanceTraits::InterfaceInstanceTraits(VM& vm, const ClassInfoRecord& info) : ObjectInstanceTraits(vm, info) {
  flags_ |= Flag_Interface;
  // An interface gets only the 64-byte instance header that ObjectInstance is asserted to occupy.
  instanceSize_ = 64;
}

void PrimitiveInstanceTraits::MakeInstance(Value&) {}

void* AllocOnVMHeap(VM& vm, size_t size, unsigned statId) {
  AllocInfo info;
  info.StatId = statId;
  return vm.GetHeap()->Alloc(size, &info);
}

// The end of the furthest class member: the largest offset plus that member's storage size, or 0
// with no members.
size_t ClassMemberEnd(const ClassInfoRecord& info) {
  size_t end = 0;
  for (uint32_t i = 0; i < info.type->classMemberCount; ++i) {
    const MemberSlotEntry& member = info.classMembers[i];
    end = std::max(end, size_t(member.GetOffset()) + SlotInfo::GetStorageSize(SlotInfo::BindingKind(member.GetStorage())));
  }
  return end;
}

}  // namespace Calyxa::Orl::AS3
