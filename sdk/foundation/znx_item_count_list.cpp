/*
 * Keeps parallel arrays of owned name strings and counts, one index per item.
 */
#include "sdk/foundation/znx_item_count_list.h"

#include "sdk/foundation/znx_alloc.h"

ZnxItemCountList::~ZnxItemCountList() { Clear(); }

bool ZnxItemCountList::AddItem(const char*, int32_t) { return false; }

bool ZnxItemCountList::GetItem(int32_t index, ZnxString* name, int32_t* count) const {
  // Both arrays are checked, though AppendItem keeps them the same length.
  if (index < 0 || index >= mNames.GetCount() || index >= mCounts.GetCount()) return false;
  if (name) *name = *mNames[index];
  if (count) *count = mCounts[index];
  return true;
}

void ZnxItemCountList::Clear() {
  // The names are freed here and their slots emptied, so the array's own clearing frees
  // nothing twice whatever it does with string pointers.
  for (ZnxString*& name : mNames) {
    ZnxDelete(name);
    name = nullptr;
  }
  mNames.Clear();
  mCounts.Clear();
}

void ZnxItemCountList::Assign(const ZnxItemCountList& other) {
  // Clear on itself would free the names about to be copied.
  if (this == &other) return;
  Clear();
  for (int32_t i = 0; i < other.GetCount(); ++i) {
    // A failed append stops the copy, keeping the items copied so far.
    if (!AppendItem(other.mNames[i]->CStr(), other.mCounts[i])) break;
  }
}

bool ZnxItemCountList::AppendItem(const char* name, int32_t count) {
  ZnxString* copy = ZnxNew<ZnxString>(name);
  if (mNames.Add(copy) < 0) {
    ZnxDelete(copy);
    return false;
  }
  if (mCounts.Add(count) < 0) {
    // Undoing the name keeps one count per name.
    mNames.RemoveLast();
    ZnxDelete(copy);
    return false;
  }
  return true;
}
