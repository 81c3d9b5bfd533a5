#include "sdk/object/znx_property_walk_index.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_property_page.h"

// The few indexes a family keeps, by page, the least recently used making room.
struct ZnxPropertyWalkCache {
  static constexpr int kPages = 4;
  const ZnxPropertyPage* mPages[kPages] = {};
  ZnxPropertyWalkIndex* mIndexes[kPages] = {};
  uint32_t mUsed[kPages] = {};
  uint32_t mClock = 0;
};

bool ZnxPropertyWalkIndex::Build(const ZnxPropertyPage* page) {
  using Map = decltype(page->mIds);
  using Node = Map::Node;
  mChainLength = 0;
  for (const ZnxPropertyPage* p = page; p; p = p->mTemplate) {
    if (mChainLength == kMaxChain) return false;
    const Node* last = p->mIds.Last();
    mChain[mChainLength] = p;
    mChainLast[mChainLength] = last ? last->mKey : -1;
    ++mChainLength;
  }
  mNextId = page->mFamily->mNextId;
  mRemovedIds = page->mFamily->mRemovedIds;

  // The chain's own ids merged in ascending order; the nearest page's entry gives the parent,
  // as FindEntry would.
  Node* at[kMaxChain];
  int32_t total = 0;
  for (int k = 0; k < mChainLength; ++k) {
    at[k] = mChain[k]->mIds.Begin();
    total += mChain[k]->mIds.GetCount();
  }
  ZnxArray<int32_t> parents;
  if (!mIds.ResizeToFill(total) || !parents.ResizeToFill(total)) return false;
  int32_t count = 0;
  for (;;) {
    int nearest = -1;
    for (int k = 0; k < mChainLength; ++k) {
      if (at[k] && (nearest < 0 || at[k]->mKey < at[nearest]->mKey)) nearest = k;
    }
    if (nearest < 0) break;
    const int32_t id = at[nearest]->mKey;
    mIds[count] = id;
    parents[count] = at[nearest]->mValue.mParent;
    ++count;
    for (int k = 0; k < mChainLength; ++k) {
      if (at[k] && at[k]->mKey == id) at[k] = Map::Next(at[k]);
    }
  }
  mIds.ResizeToFill(count);
  mDense = count > 0 && mIds[count - 1] - mIds[0] == count - 1;

  // Children in id order under each parent. Children whose parent the page does not show
  // (left behind by a removal) are chained among themselves: their first one is found by a
  // scan, the rest by the index.
  ZnxArray<int32_t> lastChild;
  if (!mFirstChild.ResizeToFill(count) || !mNextSibling.ResizeToFill(count) || !lastChild.ResizeToFill(count)) {
    return false;
  }
  for (int32_t i = 0; i < count; ++i) mFirstChild[i] = mNextSibling[i] = lastChild[i] = -1;
  std::unordered_map<int32_t, int32_t> lastOrphan;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t parent = parents[i];
    if (parent == -1) continue;
    const int32_t p = Find(parent);
    int32_t* previous = nullptr;
    if (p >= 0) {
      if (lastChild[p] < 0) mFirstChild[p] = i;
      previous = &lastChild[p];
    } else {
      previous = &lastOrphan.emplace(parent, -1).first->second;
    }
    if (*previous >= 0) mNextSibling[*previous] = i;
    *previous = i;
  }
  return true;
}

bool ZnxPropertyWalkIndex::IsCurrent(const ZnxPropertyPage* page) {
  // Chains only lose pages (a template that goes leaves its heirs on their own): the same
  // pages in the same places mean the same chain.
  int k = 0;
  for (const ZnxPropertyPage* p = page; p; p = p->mTemplate, ++k) {
    if (k == mChainLength || mChain[k] != p) return false;
  }
  if (k != mChainLength) return false;
  const ZnxPropertyFamily* family = page->mFamily;
  if (family->mNextId == mNextId) return true;
  // Ids were added in the family since. Ids only grow, so a page of this chain that took one
  // now holds an id from the build's next id on; a page that took an older id only copied one
  // it showed already.
  for (k = 0; k < mChainLength; ++k) {
    const auto* last = mChain[k]->mIds.Last();
    if (last && last->mKey >= mNextId) return false;
  }
  mNextId = family->mNextId;
  return true;
}

bool ZnxPropertyWalkIndex::MayHoldRemoved(const ZnxPropertyFamily* family) const {
  return family->mRemovedIds != mRemovedIds;
}

int32_t ZnxPropertyWalkIndex::Find(int32_t id) const {
  const int32_t count = mIds.GetCount();
  if (count == 0) return -1;
  if (mDense) {
    const int64_t at = int64_t(id) - mIds[0];
    return at >= 0 && at < count ? int32_t(at) : -1;
  }
  const int32_t* begin = &mIds[0];
  const int32_t* found = std::lower_bound(begin, begin + count, id);
  return found != begin + count && *found == id ? int32_t(found - begin) : -1;
}

const ZnxPropertyWalkIndex* ZnxFindWalkIndex(ZnxPropertyFamily* family, const ZnxPropertyPage* page,
                                             int32_t minIds) {
  if (!family || !page) return nullptr;
  ZnxPropertyWalkCache* cache = family->mWalks;
  int slot = -1;
  for (int i = 0; cache && i < ZnxPropertyWalkCache::kPages && slot < 0; ++i) {
    if (cache->mPages[i] == page) slot = i;
  }
  if (slot >= 0 && cache->mIndexes[slot]->IsCurrent(page)) {
    cache->mUsed[slot] = ++cache->mClock;
    return cache->mIndexes[slot];
  }
  if (page->GetIdCount() < minIds) return nullptr;
  if (!cache) cache = family->mWalks = ZnxNew<ZnxPropertyWalkCache>();
  if (slot < 0) {
    slot = 0;
    for (int i = 1; i < ZnxPropertyWalkCache::kPages; ++i) {
      if (cache->mUsed[i] < cache->mUsed[slot]) slot = i;
    }
    if (!cache->mIndexes[slot]) cache->mIndexes[slot] = ZnxNew<ZnxPropertyWalkIndex>();
    cache->mPages[slot] = page;
  }
  cache->mUsed[slot] = ++cache->mClock;
  if (!cache->mIndexes[slot]->Build(page)) {
    cache->mPages[slot] = nullptr;
    cache->mUsed[slot] = 0;
    return nullptr;
  }
  return cache->mIndexes[slot];
}

void ZnxForgetWalkIndex(ZnxPropertyFamily* family, const ZnxPropertyPage* page) {
  ZnxPropertyWalkCache* cache = family ? family->mWalks : nullptr;
  if (!cache) return;
  for (int i = 0; i < ZnxPropertyWalkCache::kPages; ++i) {
    if (cache->mPages[i] != page) continue;
    cache->mPages[i] = nullptr;
    cache->mUsed[i] = 0;
  }
}

void ZnxForgetWalkIndexes(ZnxPropertyFamily* family) {
  ZnxPropertyWalkCache* cache = family ? family->mWalks : nullptr;
  if (!cache) return;
  for (ZnxPropertyWalkIndex* index : cache->mIndexes) ZnxDelete(index);
  ZnxDelete(cache);
  family->mWalks = nullptr;
}
