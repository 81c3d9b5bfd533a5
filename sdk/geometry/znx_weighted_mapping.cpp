/*
 * Keeps two arrays of heap-allocated relation lists, one list per source element and one per
 * destination element. Add writes each relation into both, and every lookup goes through GetList's
 * range check. Normalize rescales one side and updates each mirrored copy. The mapping owns its
 * lists: Clear frees them, and Reset and the destructor both call it.
 */
#include "sdk/geometry/znx_weighted_mapping.h"

#include <cmath>

#include "sdk/foundation/znx_alloc.h"

ZnxWeightedMapping::ZnxWeightedMapping(int32_t sourceCount, int32_t destinationCount) {
  Reset(sourceCount, destinationCount);
}

ZnxWeightedMapping::~ZnxWeightedMapping() { Clear(); }

void ZnxWeightedMapping::Clear() {
  for (auto& table : mTables) {
    // Each list was made by ZnxNew in Reset, so each is freed with ZnxDelete before the pointer
    // array is emptied.
    for (List* list : table) ZnxDelete(list);
    table.Clear();
  }
}

void ZnxWeightedMapping::Reset(int32_t sourceCount, int32_t destinationCount) {
  Clear();
  const int32_t counts[2] = {sourceCount, destinationCount};
  for (int32_t t = 0; t < 2; ++t) {
    // A zero or negative count leaves that table with no elements, so every Add naming it returns
    // -1.
    if (counts[t] <= 0) continue;
    mTables[t].Resize(counts[t]);
    for (int32_t i = 0; i < counts[t]; ++i) mTables[t][i] = ZnxNew<List>();
  }
}

ZnxWeightedMapping::List* ZnxWeightedMapping::GetList(int32_t table, int32_t element) const {
  if (table < 0 || table > 1) return nullptr;
  if (element < 0 || element >= mTables[table].GetCount()) return nullptr;
  return mTables[table][element];
}

int32_t ZnxWeightedMapping::Add(int32_t sourceIndex, int32_t destinationIndex, double weight) {
  List* source = GetList(eSource, sourceIndex);
  List* destination = GetList(eDestination, destinationIndex);
  if (!source || !destination) return -1;
  if (source->Add(Element{destinationIndex, weight}) < 0) return -1;
  // The result is the entry's position in the destination list. For example, Add(1, 1, 1.5) after
  // Add(0, 1, 0.5) returns 1.
  return destination->Add(Element{sourceIndex, weight});
}

int32_t ZnxWeightedMapping::GetElementCount(int32_t table) const {
  return (table == 0 || table == 1) ? mTables[table].GetCount() : 0;
}

int32_t ZnxWeightedMapping::GetRelationCount(int32_t table, int32_t element) const {
  const List* list = GetList(table, element);
  return list ? list->GetCount() : 0;
}

ZnxWeightedMapping::Element* ZnxWeightedMapping::GetRelation(int32_t table, int32_t element,
                                                             int32_t position) {
  List* list = GetList(table, element);
  if (!list || position < 0 || position >= list->GetCount()) return nullptr;
  return &(*list)[position];
}

const ZnxWeightedMapping::Element* ZnxWeightedMapping::GetRelation(int32_t table,
                                                                   int32_t element,
                                                                   int32_t position) const {
  // The const overload reuses the non-const lookup; nothing is changed through it.
  return const_cast<ZnxWeightedMapping*>(this)->GetRelation(table, element, position);
}

int32_t ZnxWeightedMapping::GetRelationIndex(int32_t table, int32_t element,
                                             int32_t otherIndex) const {
  const List* list = GetList(table, element);
  if (!list) return -1;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    if ((*list)[i].mIndex == otherIndex) return i;
  }
  return -1;
}

double ZnxWeightedMapping::GetRelationSum(int32_t table, int32_t element, bool absolute) const {
  const List* list = GetList(table, element);
  double sum = 0.0;
  if (!list) return sum;
  for (const Element& e : *list) sum += absolute ? std::fabs(e.mWeight) : e.mWeight;
  return sum;
}

void ZnxWeightedMapping::Normalize(int32_t table, bool absolute) {
  if (table < 0 || table > 1) return;
  // The other table holds the mirrored entries whose index names element i.
  const int32_t other = 1 - table;
  for (int32_t i = 0; i < mTables[table].GetCount(); ++i) {
    const double sum = GetRelationSum(table, i, absolute);
    List* list = mTables[table][i];
    for (Element& e : *list) {
      double weight = 0.0;
      // A zero sum gives every entry weight 0 instead of dividing, so 1.0 and -1.0 both become 0.
      if (sum != 0.0) {
        weight = e.mWeight / sum;
        // With absolute, weights 3 and -1 over the sum 4 become 0.75 and 0.25, both positive.
        if (absolute) weight = std::fabs(weight);
      }
      // The partner entry is the one in the other table's list that names this element.
      // Entries that name it several times are matched in order.
      List* partner = GetList(other, e.mIndex);
      if (partner) {
        for (Element& p : *partner) {
          // The partner is found by index and by the old weight, so it must be matched before
          // e.mWeight is overwritten below.
          if (p.mIndex == i && p.mWeight == e.mWeight) {
            p.mWeight = weight;
            break;
          }
        }
      }
      e.mWeight = weight;
    }
  }
}

void ZnxWeightedMapping::Assign(const ZnxWeightedMapping& other) {
  // Copying a mapping onto itself is a no-op.
  if (&other == this) return;
  for (int32_t t = 0; t < 2; ++t) {
    const int32_t count = other.mTables[t].GetCount();
    // Only elements present in both mappings are copied. Extra elements of this mapping keep their
    // lists, and extra elements of the other are skipped.
    for (int32_t i = 0; i < count && i < mTables[t].GetCount(); ++i) {
      *mTables[t][i] = *other.mTables[t][i];
    }
  }
}
