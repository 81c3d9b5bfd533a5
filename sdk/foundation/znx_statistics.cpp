/*
 * Keeps the (name, count) pairs in two parallel arrays, each name a separately allocated string;
 * copying rebuilds the pairs through Append.
 */
#include "sdk/foundation/znx_statistics.h"

#include "sdk/foundation/znx_alloc.h"

ZnxStatistics::ZnxStatistics(const ZnxStatistics& other) { *this = other; }

ZnxStatistics& ZnxStatistics::operator=(const ZnxStatistics& other) {
  if (this == &other) return *this;
  Reset();
  for (int32_t i = 0; i < other.mCounts.GetCount(); ++i) {
    // Calls Append directly, so a copy never depends on what a subclass's AddItem keeps.
    Append(other.mNames[i]->CStr(), other.mCounts[i]);
  }
  return *this;
}

ZnxStatistics::~ZnxStatistics() { Reset(); }

bool ZnxStatistics::GetItem(int32_t index, ZnxString& name, int32_t& count) const {
  if (index < 0 || index >= mCounts.GetCount()) return false;
  name = *mNames[index];
  count = mCounts[index];
  return true;
}

bool ZnxStatistics::AddItem(const char* /*name*/, int32_t /*count*/) { return false; }

void ZnxStatistics::Reset() {
  mNames.Clear();  // frees the names it holds
  mCounts.Clear();
}

void ZnxStatistics::Append(const char* name, int32_t count) {
  // A null name is stored as the empty text.
  mNames.Add(ZnxNew<ZnxString>(name ? name : ""));
  mCounts.Add(count);
}
