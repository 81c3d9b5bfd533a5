#pragma once
// The children of the properties one page shows, in id order, so that a walk by first child
// and next sibling takes one look per step: asked without it, a leaf's first child meant a scan
// over every later id of the page, and a walk over a page grew with the square of its size.
//
// A page's family keeps the indexes of the few pages walked last. An index is built again when
// an id was added to a page of its chain since; ids removed since stay in it, and the walk
// passes over those the page no longer shows.

#include <cstdint>

#include "sdk/foundation/znx_array.h"

class ZnxPropertyPage;
struct ZnxPropertyFamily;

class ZnxPropertyWalkIndex {
 public:
  // Template chains deeper than this walk without an index.
  static constexpr int kMaxChain = 8;

  // Indexes what the page shows; false when its chain is too deep.
  bool Build(const ZnxPropertyPage* page);
  // Whether no id was added to a page of the page's chain since the build.
  bool IsCurrent(const ZnxPropertyPage* page);
  // Whether an id was removed from a page of the family since the build.
  bool MayHoldRemoved(const ZnxPropertyFamily* family) const;

  // The position of the id, or -1 when the index does not hold it.
  int32_t Find(int32_t id) const;
  int32_t IdAt(int32_t position) const { return mIds[position]; }
  // Positions of the first child and of the next sibling, or -1.
  int32_t FirstChildAt(int32_t position) const { return mFirstChild[position]; }
  int32_t NextSiblingAt(int32_t position) const { return mNextSibling[position]; }

 private:
  ZnxArray<int32_t> mIds;  // ascending
  ZnxArray<int32_t> mFirstChild;
  ZnxArray<int32_t> mNextSibling;
  // The ids run without gaps from mIds[0]: a position is the id's distance from it.
  bool mDense = false;
  // What the chain looked like at the build: its pages and each one's highest id.
  const ZnxPropertyPage* mChain[kMaxChain] = {};
  int32_t mChainLast[kMaxChain] = {};
  int32_t mChainLength = 0;
  // The family's next id and removal count at the build (or at the last check that found the
  // chain unchanged).
  int32_t mNextId = 0;
  int32_t mRemovedIds = 0;
};

// The current index of the page (built when missing or out of date) from the family's few,
// or null when the page cannot have one or shows ids below minIds only (a scan over so few
// costs less than an index).
const ZnxPropertyWalkIndex* ZnxFindWalkIndex(ZnxPropertyFamily* family, const ZnxPropertyPage* page,
                                             int32_t minIds);
// Forgets the page's index: the page goes, and its address may be taken by another.
void ZnxForgetWalkIndex(ZnxPropertyFamily* family, const ZnxPropertyPage* page);
// Forgets every index of the family: what its pages show changed in a way the checks miss.
void ZnxForgetWalkIndexes(ZnxPropertyFamily* family);
