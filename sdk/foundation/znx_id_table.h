#pragma once
// Running ids by key: a key asked for the first time gets the next id, a known key keeps the id
// it was given. Ids are never reused.

#include <cstdint>

#include "sdk/foundation/znx_map.h"

template <typename K>
class ZnxIdTable {
 public:
  explicit ZnxIdTable(int32_t firstId) : mNext(firstId) {}

  // The id of key (or of a value Less compares with K); 0 only when the table cannot grow.
  template <typename Q>
  int32_t GetId(const Q& key) {
    auto [node, inserted] = mIds.Insert(key, mNext);
    if (!node) return 0;
    if (inserted) ++mNext;
    return node->GetValue();
  }

 private:
  ZnxMap<K, int32_t> mIds;
  int32_t mNext;
};
