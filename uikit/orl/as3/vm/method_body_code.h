#pragma once
// The translated code of one method body: the word code the interpreter runs and the slot counts
// a call frame reserves for it. The counts are read from the body's header on the method's first
// call; the translator fills the code (until it does, code is null).

#include <cstdint>

namespace Calyxa::Orl::AS3 {

struct MethodBodyCode {
  const uint64_t* code = nullptr;  // the first instruction
  uint32_t registerCount = 0;
  uint32_t operandCount = 0;
  uint32_t scopeCount = 0;
  uint32_t activeCalls = 0;  // frames running the body now
  bool prepared = false;     // the counts are read
};

}  // namespace Calyxa::Orl::AS3
