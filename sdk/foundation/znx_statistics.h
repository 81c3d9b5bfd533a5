#pragma once
// How many objects of each type a file announces, as (type name, count) pairs in the order
// the file gives them. Readers fill it; the importer copies it to size its progress.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_array.h"

class ZnxStatistics {
 public:
  ZnxStatistics() = default;
  ZnxStatistics(const ZnxStatistics& other);
  ZnxStatistics& operator=(const ZnxStatistics& other);
  virtual ~ZnxStatistics();

  int32_t GetItemCount() const { return mCounts.GetCount(); }
  // False for an index out of range, leaving the outputs alone.
  bool GetItem(int32_t index, ZnxString& name, int32_t& count) const;
  // The base keeps nothing: a reader's own statistics decide whether a pair is stored.
  virtual bool AddItem(const char* name, int32_t count);
  void Reset();

 protected:
  // Stores the pair; for subclasses that keep what they are given.
  void Append(const char* name, int32_t count);

 private:
  ZnxArray<ZnxString*> mNames;
  ZnxArray<int32_t> mCounts;
};
