#pragma once
// Insertion and removal by index in the kit's growable arrays of plain records, for the movie's
// short lists (levels, timers, kept resources, top-most objects).

#include "uikit/kernel/array_buf.h"

#include <cstddef>

namespace Calyxa::Orl {

template <typename T>
bool ArrayInsert(ArrayBuf<T>* array, size_t at, const T& value) {
  if (!array->PushBack(value)) return false;
  for (size_t i = array->GetSize() - 1; i > at; --i) (*array)[i] = (*array)[i - 1];
  (*array)[at] = value;
  return true;
}

template <typename T>
void ArrayRemove(ArrayBuf<T>* array, size_t at) {
  for (size_t i = at + 1; i < array->GetSize(); ++i) (*array)[i - 1] = (*array)[i];
  array->Resize(array->GetSize() - 1);
}

}  // namespace Calyxa::Orl
