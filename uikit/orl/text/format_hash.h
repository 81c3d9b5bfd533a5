#pragma once
// The formats' hash of fixed words: 5381, then h = h * 65599 + byte over the words' bytes in
// little-endian order, taken from the last byte to the first.

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {

inline uint64_t HashBytesBackward(const uint8_t* bytes, size_t size, uint64_t h = 5381) {
  while (size > 0) h = h * 65599 + bytes[--size];
  return h;
}

inline uint64_t HashWordsBackward(const uint64_t* words, size_t count) {
  uint64_t h = 5381;
  for (size_t w = count; w-- > 0;) {
    for (int b = 7; b >= 0; --b) h = h * 65599 + uint8_t(words[w] >> (8 * b));
  }
  return h;
}

}  // namespace Calyxa::Orl
