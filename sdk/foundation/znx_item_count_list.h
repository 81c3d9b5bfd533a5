#pragma once
// Names with a count each: the object counts a file announces ("Model" 3, "Material" 2 ...).
// The base list takes no items of its own; readers derive a list whose AddItem appends.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"

class ZnxItemCountList {
 public:
  ZnxItemCountList() = default;
  virtual ~ZnxItemCountList();

  ZnxItemCountList(const ZnxItemCountList&) = delete;
  ZnxItemCountList& operator=(const ZnxItemCountList&) = delete;

  // Adds nothing here and answers false.
  virtual bool AddItem(const char* name, int32_t count);

  int32_t GetCount() const { return mNames.GetCount(); }
  // False for an index out of range; each output may be null.
  bool GetItem(int32_t index, ZnxString* name, int32_t* count) const;
  void Clear();
  // Replaces the items by copies of the other list's, in order.
  void Assign(const ZnxItemCountList& other);

 protected:
  // Appends a copy of the name with its count; false when the list cannot grow.
  bool AppendItem(const char* name, int32_t count);

  ZnxArray<ZnxString*> mNames;
  ZnxArray<int32_t> mCounts;
};
