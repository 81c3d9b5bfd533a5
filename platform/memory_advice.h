#pragma once
// Hints to the system about how a block of ordinary heap memory is about to be used. Hints
// only: the block's contents never change and a refusal is ignored.

#include <cstddef>

namespace platform {

// The caller is about to write every byte of [block, block + size) of a fresh, large block:
// map its pages now, in large pages where the system allows them, instead of taking one fault
// per small page on first touch. Only the whole pages inside the block are touched.
void PrepareForFullWrite(void* block, size_t size);

}  // namespace platform
