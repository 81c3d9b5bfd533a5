#pragma once
// The translated code of one method body: the word code the interpreter runs and the slot counts
// a call frame reserves for it. The translator fills it on a method's first call.

#include <cstdint>

namespace Calyxa::Orl::AS3 {

struct MethodBodyCode {
  const uint64_t* code = nullptr;  // the first instruction
  uint32_t registerCount = 0;
  uint32_t operandCount = 0;
  uint32_t scopeCount = 0;
  uint32_t activeCalls = 0;  // frames running the body now
};

}  // namespace Calyxa::Orl::AS3
