#pragma once
// Binding tables map a bound object's properties (or constants, or operator results) to the
// parameters of a shader. The base holds the entries; a table adds where its shader code and
// description live, a binding operator (its own file) names a built-in function instead.

#include <cstdint>

#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"
#include "sdk/shading/znx_binding_table_entry.h"

class ZnxBindingTableBase : public ZnxObject {
 public:
  static ZnxClassId ClassId;
  ZnxClassId GetClassId() const override { return ClassId; }
  // Null: the base has no allocator of its own.
  static ZnxBindingTableBase* Create(ZnxManager* manager, const char* name);
  static ZnxBindingTableBase* Create(ZnxObject* container, const char* name);

  // Entries and the texts of the other's entries; user data is not carried over.
  ZnxObject& Copy(const ZnxObject& source) override;

  // A default entry appended at the end. The reference, like those of GetEntry, stays valid
  // until the next append.
  ZnxBindingTableEntry& AddNewEntry();
  uint64_t GetEntryCount() const { return mCount; }
  uint64_t GetEntryCapacity() const { return mCapacity; }
  // The index must be below the count.
  ZnxBindingTableEntry& GetEntry(uint64_t index) { return mEntries[index]; }
  const ZnxBindingTableEntry& GetEntry(uint64_t index) const { return mEntries[index]; }
  // The first entry whose text equals the given one (byte-wise), or null.
  const ZnxBindingTableEntry* GetEntryForSource(const char* source) const;
  const ZnxBindingTableEntry* GetEntryForDestination(const char* destination) const;

 protected:
  ZnxBindingTableBase(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
  ~ZnxBindingTableBase() override;

 private:
  void Reserve(uint64_t capacity);
  void ClearEntries();

  ZnxBindingTableEntry* mEntries = nullptr;
  uint64_t mCapacity = 0;
  uint64_t mCount = 0;
};

class ZnxBindingTable : public ZnxBindingTableBase {
  ZNX_OBJECT_DECLARE(ZnxBindingTable);

 public:
  void ConstructProperties(bool force) override;

  ZnxProperty TargetName;
  ZnxProperty TargetType;
  ZnxProperty DescRelativeURL;
  ZnxProperty DescAbsoluteURL;
  ZnxProperty DescTAG;
  ZnxProperty CodeRelativeURL;
  ZnxProperty CodeAbsoluteURL;
  ZnxProperty CodeTAG;

 protected:
  ZnxBindingTable(ZnxManager* manager, const char* name) : ZnxBindingTableBase(manager, name) {}
};
