#pragma once
// Doubly linked lists threaded through two link fields of their elements, with the list's first
// and last element held by its owner. The render context keeps most of its lists this way: pages,
// free entries, update and destroyed nodes, page versions, display handles, attached contexts.

namespace Calyxa::Render {

template <typename T, T* T::*Next, T* T::*Prev>
struct ListLinks {
  static void PushFront(T*& first, T*& last, T* n) {
    n->*Prev = nullptr;
    n->*Next = first;
    if (first) {
      first->*Prev = n;
    } else {
      last = n;
    }
    first = n;
  }

  static void PushBack(T*& first, T*& last, T* n) {
    n->*Next = nullptr;
    n->*Prev = last;
    if (last) {
      last->*Next = n;
    } else {
      first = n;
    }
    last = n;
  }

  // Leaves the element's links null.
  static void Unlink(T*& first, T*& last, T* n) {
    if (n->*Prev) {
      (n->*Prev)->*Next = n->*Next;
    } else {
      first = n->*Next;
    }
    if (n->*Next) {
      (n->*Next)->*Prev = n->*Prev;
    } else {
      last = n->*Prev;
    }
    n->*Next = n->*Prev = nullptr;
  }
};

}  // namespace Calyxa::Render
