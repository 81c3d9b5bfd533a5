#pragma once
// A sparse two-way table of weighted relations between a source set and a destination set.
// Every relation is stored under its source element (naming the destination) and under its
// destination element (naming the source), so both directions can be walked and normalised.

#include <cstdint>

#include "sdk/foundation/znx_array.h"

class ZnxWeightedMapping {
 public:
  enum ESet : int32_t { eSource = 0, eDestination = 1 };

  struct Element {
    int32_t mIndex;
    double mWeight;
  };

  ZnxWeightedMapping(int32_t sourceCount, int32_t destinationCount);
  ~ZnxWeightedMapping();
  ZnxWeightedMapping(const ZnxWeightedMapping&) = delete;
  ZnxWeightedMapping& operator=(const ZnxWeightedMapping&) = delete;

  // Both tables emptied, then given the counts of empty lists (negative counts give none).
  void Reset(int32_t sourceCount, int32_t destinationCount);
  void Clear();

  // Position of the destination table's new entry, or -1 (also for indices outside the sets).
  int32_t Add(int32_t sourceIndex, int32_t destinationIndex, double weight);

  int32_t GetElementCount(int32_t table) const;
  int32_t GetRelationCount(int32_t table, int32_t element) const;
  // Null outside the table, the element or the list.
  Element* GetRelation(int32_t table, int32_t element, int32_t position);
  const Element* GetRelation(int32_t table, int32_t element, int32_t position) const;
  int32_t GetRelationIndex(int32_t table, int32_t element, int32_t otherIndex) const;
  double GetRelationSum(int32_t table, int32_t element, bool absolute) const;

  // Scales the weights of each element of the table to sum 1 (absolute values with the flag),
  // in both copies of every relation; an element whose sum is 0 gets weights 0.
  void Normalize(int32_t table, bool absolute);

  // Copies the other's lists over this mapping's lists of the same elements.
  void Assign(const ZnxWeightedMapping& other);

 private:
  using List = ZnxArray<Element>;
  List* GetList(int32_t table, int32_t element) const;

  ZnxArray<List*> mTables[2];
};
