/*
 * Keeps a binding table's entries in a growable block of raw storage and adds the eight text and
 * URL properties a table carries. Entries are built in place with placement new and destroyed by
 * explicit destructor calls. Appends go through AddNewEntry, which grows the block through
 * Reserve. Lookups scan the entries in order. ClearEntries destroys and frees everything; the
 * destructor runs it, and so does Copy before it refills the table.
 */
#include "sdk/shading/znx_binding_table.h"

#include <cstring>
#include <new>
#include <utility>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"

ZnxClassId ZnxBindingTableBase::ClassId;

ZnxBindingTableBase* ZnxBindingTableBase::Create(ZnxManager* manager, const char* name) {
  return static_cast<ZnxBindingTableBase*>(ZnxCreateObject(ClassId, manager, nullptr, name));
}

ZnxBindingTableBase* ZnxBindingTableBase::Create(ZnxObject* container, const char* name) {
  // A null container gives null rather than a table without a container, since the manager is read
  // from the container.
  if (!container) return nullptr;
  return static_cast<ZnxBindingTableBase*>(
      ZnxCreateObject(ClassId, container->GetManager(), container, name));
}

ZnxBindingTableBase::~ZnxBindingTableBase() { ClearEntries(); }

void ZnxBindingTableBase::ClearEntries() {
  // Only the first mCount slots hold constructed entries. Slots between count and capacity are raw
  // memory and must not be destroyed.
  for (uint64_t i = 0; i < mCount; ++i) mEntries[i].~ZnxBindingTableEntry();
  ZnxFree(mEntries);
  // Resetting the pointer and sizes lets a later Reserve start from empty storage, and keeps a
  // second ClearEntries (the destructor after Copy) from seeing the freed block again.
  mEntries = nullptr;
  mCapacity = 0;
  mCount = 0;
}

void ZnxBindingTableBase::Reserve(uint64_t capacity) {
  // Never shrinks. A request at or below the current capacity keeps the block, so references into
  // it stay valid.
  if (capacity <= mCapacity) return;
  auto* storage =
      static_cast<ZnxBindingTableEntry*>(ZnxMalloc(capacity * sizeof(ZnxBindingTableEntry)));
  for (uint64_t i = 0; i < mCount; ++i) {
    // Each live entry is moved into the new block and its old copy destroyed, one by one, because
    // entries are objects with members of their own rather than plain bytes.
    new (&storage[i]) ZnxBindingTableEntry(std::move(mEntries[i]));
    mEntries[i].~ZnxBindingTableEntry();
  }
  // Freeing the old block is what invalidates references handed out earlier by AddNewEntry and
  // GetEntry.
  ZnxFree(mEntries);
  mEntries = storage;
  mCapacity = capacity;
}

ZnxBindingTableEntry& ZnxBindingTableBase::AddNewEntry() {
  const uint64_t needed = mCount + 1;
  if (needed > mCapacity) {
    // Grows by half again. Capacity 4 becomes 6 and 2 becomes 3. From 0 or 1 the half adds
    // nothing, so the larger of grown and needed gives 1, then 2.
    const uint64_t grown = mCapacity + mCapacity / 2;
    Reserve(grown > needed ? grown : needed);
  }
  // The slot at mCount is raw memory until this builds a default entry, with both kinds
  // "ZnxUnknownEntry".
  new (&mEntries[mCount]) ZnxBindingTableEntry();
  return mEntries[mCount++];
}

const ZnxBindingTableEntry* ZnxBindingTableBase::GetEntryForSource(const char* source) const {
  // A null text is matched as the empty text, which is also what an entry holds after its text was
  // set to null.
  const char* wanted = source ? source : "";
  for (uint64_t i = 0; i < mCount; ++i) {
    if (std::strcmp(mEntries[i].GetSource(), wanted) == 0) return &mEntries[i];
  }
  return nullptr;
}

const ZnxBindingTableEntry* ZnxBindingTableBase::GetEntryForDestination(
    const char* destination) const {
  const char* wanted = destination ? destination : "";
  for (uint64_t i = 0; i < mCount; ++i) {
    if (std::strcmp(mEntries[i].GetDestination(), wanted) == 0) return &mEntries[i];
  }
  return nullptr;
}

ZnxObject& ZnxBindingTableBase::Copy(const ZnxObject& source) {
  // A source of another class is ignored, and this table is returned unchanged.
  if (!HasSameClassAs(&source)) return *this;
  ZnxObject::Copy(source);
  const auto& other = static_cast<const ZnxBindingTableBase&>(source);
  ClearEntries();
  // Reserving the exact count first means the AddNewEntry calls in the loop never reallocate.
  Reserve(other.mCount);
  for (uint64_t i = 0; i < other.mCount; ++i) {
    ZnxBindingTableEntry& entry = AddNewEntry();
    // The assignment also brings over the source entry's user-data pointer, which is why the next
    // line clears it.
    entry = other.mEntries[i];
    entry.SetUserDataPtr(nullptr);
  }
  return *this;
}

ZNX_OBJECT_IMPLEMENT(ZnxBindingTable)

void ZnxBindingTable::ConstructProperties(bool force) {
  // The base properties are constructed before this class adds its own.
  ZnxBindingTableBase::ConstructProperties(force);
  const ZnxString empty;
  const ZnxString shader("shader");
  // The two defaults differ only in text: empty for the names and URLs, "shader" for the two TAG
  // properties.
  const ZnxPropertyDefault none{&empty, 18};
  const ZnxPropertyDefault shaderTag{&shader, 18};
  TargetName = ZnxConstructProperty(this, ZnxWqStringDT, "TargetName", none, force);
  TargetType = ZnxConstructProperty(this, ZnxWqStringDT, "TargetType", none, force);
  CodeAbsoluteURL = ZnxConstructProperty(this, ZnxXRefUrlDT, "CodeAbsoluteURL", none, force);
  CodeRelativeURL = ZnxConstructProperty(this, ZnxXRefUrlDT, "CodeRelativeURL", none, force);
  CodeTAG = ZnxConstructProperty(this, ZnxWqStringDT, "CodeTAG", shaderTag, force);
  DescAbsoluteURL = ZnxConstructProperty(this, ZnxXRefUrlDT, "DescAbsoluteURL", none, force);
  DescRelativeURL = ZnxConstructProperty(this, ZnxXRefUrlDT, "DescRelativeURL", none, force);
  DescTAG = ZnxConstructProperty(this, ZnxWqStringDT, "DescTAG", shaderTag, force);
}
