#pragma once
// The arguments of a call made by running code: up to eight values inline, more in a heap array,
// and the operand-stack slot that holds the receiver and receives the result.

#include "uikit/orl/as3/vm/value.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

struct ArgPack {
  static constexpr uint32_t kInline = 8;

  ArgPack() = default;
  ArgPack(const ArgPack&) = delete;
  ArgPack& operator=(const ArgPack&) = delete;

  // Room for n arguments (undefined), inline up to eight. False when memory is short.
  bool Resize(uint32_t n) {
    argc = n;
    if (n <= kInline) return true;
    return heap.Resize(n);
  }
  Value* GetArgs() { return argc <= kInline ? inlineArgs : heap.GetData(); }

  Value* top = nullptr;  // the operand-stack top the arguments were taken from
  uint32_t argc = 0;
  Value inlineArgs[kInline];
  ValueArray heap;
  Value* receiver = nullptr;  // holds this; receives the result
};

}  // namespace Calyxa::Orl::AS3
