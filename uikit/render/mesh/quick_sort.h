#pragma once
// The sorts of the geometry code, over any array indexed by element number (paged arrays, arena
// buffers, plain pointers). Neither allocates: the quicksort keeps its ranges on a fixed local
// stack, which is enough because the larger half is the one pushed.
//
// QuickSort is not stable. InsertionSort is, and is used where the order of detection of equal
// keys matters. LowerBound searches a range sorted by the same `less`.

#include <cstdint>
#include <utility>

namespace Calyxa::Render {

// Ranges shorter than this are finished by insertion.
constexpr uint64_t kQuickSortCutoff = 10;

template <typename Array, typename Less>
void InsertionSort(Array& a, uint64_t first, uint64_t last, Less less) {
  for (uint64_t i = first + 1; i < last; ++i) {
    for (uint64_t j = i; j > first && less(a[j], a[j - 1]); --j) {
      using std::swap;
      swap(a[j], a[j - 1]);
    }
  }
}

template <typename Array, typename Less>
void QuickSort(Array& a, uint64_t first, uint64_t last, Less less) {
  using std::swap;
  if (last <= first || last - first < 2) return;
  // Each pushed range is the larger part, so the stack never holds more than log2(n) ranges.
  struct Range {
    uint64_t first, last;
  } stack[40];
  unsigned top = 0;
  for (;;) {
    while (last - first >= kQuickSortCutoff) {
      // Median of first, middle and last into a[first]: the pivot.
      swap(a[first + (last - first) / 2], a[first]);
      if (less(a[last - 1], a[first + 1])) swap(a[last - 1], a[first + 1]);
      if (less(a[first], a[first + 1])) swap(a[first], a[first + 1]);
      if (less(a[last - 1], a[first])) swap(a[last - 1], a[first]);
      // a[first + 1] <= pivot <= a[last - 1] stop both scans before they leave the range.
      uint64_t i = first + 1, j = last - 1;
      for (;;) {
        do ++i;
        while (less(a[i], a[first]));
        do --j;
        while (less(a[first], a[j]));
        if (j < i) break;
        swap(a[i], a[j]);
      }
      swap(a[first], a[j]);
      if (j - first > last - i) {
        stack[top++] = {first, j};
        first = i;
      } else {
        stack[top++] = {i, last};
        last = j;
      }
    }
    InsertionSort(a, first, last, less);
    if (top == 0) return;
    --top;
    first = stack[top].first;
    last = stack[top].last;
  }
}

// The first index in [first, last) whose element is not less than `key` (`less(element, key)`
// false), or `last`.
template <typename Array, typename Key, typename Less>
uint64_t LowerBound(const Array& a, uint64_t first, uint64_t last, const Key& key, Less less) {
  while (first < last) {
    const uint64_t mid = first + (last - first) / 2;
    if (less(a[mid], key)) {
      first = mid + 1;
    } else {
      last = mid;
    }
  }
  return first;
}

}  // namespace Calyxa::Render
