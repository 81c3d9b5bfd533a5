#pragma once
// Array's sort and sortOn, and the two pieces the typed vectors sort with too: the bounded
// quicksort and the String order of sorts.

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Calyxa {
struct ASStringNode;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

class VM;

// The option bits of sort and sortOn: the Array class constants, and 1024 for collation.
enum SortOption : uint32_t {
  Sort_CaseInsensitive = 1,
  Sort_Descending = 2,
  Sort_UniqueSort = 4,
  Sort_ReturnIndexedArray = 8,
  Sort_Numeric = 16,
  Sort_Collate = 1024,
};

// The String order of sorts: negative when a goes first. Without collate, the UTF-8 bytes as
// unsigned (ASCII letters folded to lower case with caseInsensitive) and the sign turned for
// descending; with collate, the UTF-16 code units (the order of the C locale, which the kit never
// changes), ASCII letters folded likewise, the operands exchanged for descending.
int SortStringCompare(const ASStringNode* a, const ASStringNode* b, bool descending, bool caseInsensitive, bool collate);

// Sorts items[start, end) so that before(x, y) orders them: median-of-three quicksort over at
// most 40 pending ranges, insertion below 10 items. A comparison that contradicts itself can
// drive an index out of the range; the sort then stops where it is and returns false (the items
// are all still there, partly ordered). Items exchange through their Swap.
template <typename Item, typename Before>
bool QuickSort(Item* items, int64_t start, int64_t end, Before&& before) {
  constexpr int kStackDepth = 40;
  constexpr int64_t kInsertionBelow = 10;
  struct Range {
    int64_t start, end;
  };
  Range pending[kStackDepth];
  int depth = 0;
  for (;;) {
    while (end - start >= kInsertionBelow) {
      items[start].Swap(items[start + (end - start) / 2]);
      int64_t i = start + 1;
      int64_t j = end - 1;
      if (before(items[j], items[i])) items[i].Swap(items[j]);
      if (before(items[start], items[i])) items[start].Swap(items[i]);
      if (before(items[j], items[start])) items[start].Swap(items[j]);
      const Item& pivot = items[start];
      for (;;) {
        do {
          if (++i >= end) return false;
        } while (before(items[i], pivot));
        do {
          if (--j < 0) return false;
        } while (before(pivot, items[j]));
        if (j < i) break;
        items[i].Swap(items[j]);
      }
      items[start].Swap(items[j]);
      // The larger side waits; the smaller goes on, so the pending ranges stay few.
      Range later{i, end};
      Range now{start, j};
      if (j - start > end - i) std::swap(later, now);
      if (depth == kStackDepth) return false;
      pending[depth++] = later;
      start = now.start;
      end = now.end;
    }
    for (int64_t k = start + 1; k < end; ++k) {
      for (int64_t m = k - 1; m >= start && before(items[m + 1], items[m]); --m) items[m].Swap(items[m + 1]);
    }
    if (depth == 0) return true;
    --depth;
    start = pending[depth].start;
    end = pending[depth].end;
  }
}

// Sorts the items and, when unique is asked, compares each pair of neighbours once more: true
// when a pair is equal (the sort then fails).
template <typename Item, typename Before, typename Equal>
bool SortItems(std::vector<Item>& items, bool unique, Before&& before, Equal&& equal) {
  QuickSort(items.data(), 0, int64_t(items.size()), before);
  if (!unique) return false;
  for (size_t i = 1; i < items.size(); ++i) {
    if (equal(items[i - 1], items[i])) return true;
  }
  return false;
}

// The items of sorts, Array's and the vectors' alike: each holds a counted copy of its element,
// so that a compare function or a conversion that changes the collection leaves the items valid.
struct PlainSortItem {
  Value value;
  uint32_t index = 0;
  void Swap(PlainSortItem& other) {
    value.Swap(other.value);
    std::swap(index, other.index);
  }
};

struct NumericSortItem {
  double key = 0;
  Value value;
  uint32_t index = 0;
  void Swap(NumericSortItem& other) {
    std::swap(key, other.key);
    value.Swap(other.value);
    std::swap(index, other.index);
  }
};

struct StringSortItem {
  Value text;
  Value value;
  uint32_t index = 0;
  const ASStringNode* Text() const { return text.GetStringNode(); }
  void Swap(StringSortItem& other) {
    text.Swap(other.text);
    value.Swap(other.value);
    std::swap(index, other.index);
  }
};

// A script compare function's answer for (x, y), called with undefined as this: -1 puts x first,
// 1 puts it after (NaN and +0 too, -0 before); only a failed call gives 0, and after a failure
// the function is not called again.
int CallCompareFunction(VM& vm, const Value& function, const Value& x, const Value& y);

// The methods (Array's native call).
void ArraySort(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv);
void ArraySortOn(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv);

}  // namespace Calyxa::Orl::AS3
