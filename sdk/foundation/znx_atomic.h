#pragma once
// Sequentially consistent operations on a 64-bit word shared between threads. The word must
// be 8-byte aligned. Arithmetic wraps around in two's complement.

#include <cstdint>

void ZnxAtomicIncrement(int64_t* word);
void ZnxAtomicDecrement(int64_t* word);

// These always answer true.
bool ZnxAtomicAdd(int64_t* word, int64_t n);
bool ZnxAtomicSubtract(int64_t* word, int64_t n);
bool ZnxAtomicAnd(int64_t* word, int64_t n);
bool ZnxAtomicOr(int64_t* word, int64_t n);
bool ZnxAtomicXor(int64_t* word, int64_t n);
// New value = NOT (old AND n).
bool ZnxAtomicNand(int64_t* word, int64_t n);

// True when the word held the expected value and now holds the new one.
bool ZnxAtomicCompareExchange(int64_t* word, int64_t expected, int64_t desired);
// Returns the old value.
int64_t ZnxAtomicExchange(int64_t* word, int64_t value);
int64_t ZnxAtomicLoad(const int64_t* word);

// Return the value before the change.
int64_t ZnxAtomicFetchIncrement(int64_t* word);
int64_t ZnxAtomicFetchDecrement(int64_t* word);
int64_t ZnxAtomicFetchAdd(int64_t* word, int64_t n);
int64_t ZnxAtomicFetchSubtract(int64_t* word, int64_t n);
int64_t ZnxAtomicFetchOr(int64_t* word, int64_t n);
int64_t ZnxAtomicFetchAnd(int64_t* word, int64_t n);
int64_t ZnxAtomicFetchXor(int64_t* word, int64_t n);
int64_t ZnxAtomicFetchNand(int64_t* word, int64_t n);

// Return the value after the change.
int64_t ZnxAtomicIncrementFetch(int64_t* word);
int64_t ZnxAtomicDecrementFetch(int64_t* word);
int64_t ZnxAtomicAddFetch(int64_t* word, int64_t n);
int64_t ZnxAtomicSubtractFetch(int64_t* word, int64_t n);
int64_t ZnxAtomicOrFetch(int64_t* word, int64_t n);
int64_t ZnxAtomicAndFetch(int64_t* word, int64_t n);
int64_t ZnxAtomicXorFetch(int64_t* word, int64_t n);
int64_t ZnxAtomicNandFetch(int64_t* word, int64_t n);
