#pragma once
// Bit helpers of the heaps, hash tables and the ActionScript virtual machine.

#include <cstdint>

namespace Calyxa {

// Index of the highest set bit; 0 for 0 and 1.
unsigned UpperBit(uint64_t value);
// 2^ceil(log2(value)) over the value's low 8 bits: 0 and 1 give 1, 17 gives 32, 129..255 give 256.
unsigned PowerOfTwoAtLeast(unsigned value);

}  // namespace Calyxa
