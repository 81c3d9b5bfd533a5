#pragma once
// One of the VM's three stacks of values (registers, operands, scopes): pages of at least 256
// values on the VM's heap. A call frame reserves its slots when its method body starts and gives
// them back when it ends; a page that no frame uses any more goes to a list of spare pages, so a
// deep call sequence allocates its pages once.

#include "uikit/orl/as3/vm/value.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {
class MemoryHeap;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

class ValueStack {
 public:
  static constexpr size_t kMinPageValues = 256;

  struct Page;
  // Where a frame found the stack: restored when the frame ends.
  struct Position {
    Page* page = nullptr;
    size_t used = 0;
    Page* slots = nullptr;  // the page that holds the frame's slots
  };

  ValueStack() = default;
  ValueStack(const ValueStack&) = delete;
  ValueStack& operator=(const ValueStack&) = delete;
  ~ValueStack() { Destroy(); }

  // The first page; false when memory is short.
  bool Init(MemoryHeap* heap);
  // Releases every value and frees every page.
  void Destroy();
  bool IsReady() const { return current_ != nullptr; }

  // n slots (undefined) for one frame; the position before them goes to saved. Null when memory
  // is short (the stack is then unchanged).
  Value* Reserve(size_t n, Position& saved);
  // Back to a position saved by Reserve: every value above it is released.
  void Restore(const Position& saved);
  // Appends one value above everything reserved (a result handed back to running code). False
  // when memory is short.
  bool Push(const Value& v);
  // The last value pushed or reserved; null on an empty stack.
  Value* Top() const;

  size_t GetUsed() const;
  size_t GetPageCount() const;
  size_t GetSparePageCount() const;

 private:
  Page* NewPage(size_t capacity);

  MemoryHeap* heap_ = nullptr;
  Page* current_ = nullptr;
  Page* spare_ = nullptr;
};

}  // namespace Calyxa::Orl::AS3
