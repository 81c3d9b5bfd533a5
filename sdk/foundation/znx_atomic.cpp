/*
 * Implements the shared-word operations by wrapping the caller's word in a std::atomic_ref for
 * each single call, so every operation uses the default sequentially consistent order. The Fetch
 * forms return what the atomic operation hands back. The forms that return the new value rebuild
 * it from that old value and the operand, because reading the word again could see another
 * thread's later change.
 */
#include "sdk/foundation/znx_atomic.h"

#include <atomic>

namespace {

using Ref = std::atomic_ref<int64_t>;

// Adding and subtracting as unsigned keeps wraparound defined: Plus(INT64_MAX, 1) gives INT64_MIN,
// matching what fetch_add stored.
int64_t Wrap(uint64_t v) { return static_cast<int64_t>(v); }
int64_t Plus(int64_t a, int64_t b) { return Wrap(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
int64_t Minus(int64_t a, int64_t b) { return Wrap(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }

// There is no fetch-NAND instruction; a compare-exchange loop gives it.
int64_t FetchNand(int64_t* word, int64_t n) {
  Ref ref(*word);
  int64_t old = ref.load();
  // On failure compare_exchange_weak reloads old with the current value, so each retry recomputes
  // the NAND from fresh data; spurious failures just loop again.
  while (!ref.compare_exchange_weak(old, ~(old & n))) {
  }
  return old;
}

}  // namespace

void ZnxAtomicIncrement(int64_t* word) { Ref(*word).fetch_add(1); }
void ZnxAtomicDecrement(int64_t* word) { Ref(*word).fetch_sub(1); }

bool ZnxAtomicAdd(int64_t* word, int64_t n) { Ref(*word).fetch_add(n); return true; }
bool ZnxAtomicSubtract(int64_t* word, int64_t n) { Ref(*word).fetch_sub(n); return true; }
bool ZnxAtomicAnd(int64_t* word, int64_t n) { Ref(*word).fetch_and(n); return true; }
bool ZnxAtomicOr(int64_t* word, int64_t n) { Ref(*word).fetch_or(n); return true; }
bool ZnxAtomicXor(int64_t* word, int64_t n) { Ref(*word).fetch_xor(n); return true; }
bool ZnxAtomicNand(int64_t* word, int64_t n) { FetchNand(word, n); return true; }

// expected is a local copy, so the current value written into it on failure is dropped and the
// caller sees only the result.
bool ZnxAtomicCompareExchange(int64_t* word, int64_t expected, int64_t desired) {
  return Ref(*word).compare_exchange_strong(expected, desired);
}

int64_t ZnxAtomicExchange(int64_t* word, int64_t value) { return Ref(*word).exchange(value); }

int64_t ZnxAtomicLoad(const int64_t* word) {
  // atomic_ref needs a non-const object, hence the cast; load only reads the word.
  return std::atomic_ref<int64_t>(*const_cast<int64_t*>(word)).load();
}

int64_t ZnxAtomicFetchIncrement(int64_t* word) { return Ref(*word).fetch_add(1); }
int64_t ZnxAtomicFetchDecrement(int64_t* word) { return Ref(*word).fetch_sub(1); }
int64_t ZnxAtomicFetchAdd(int64_t* word, int64_t n) { return Ref(*word).fetch_add(n); }
int64_t ZnxAtomicFetchSubtract(int64_t* word, int64_t n) { return Ref(*word).fetch_sub(n); }
int64_t ZnxAtomicFetchOr(int64_t* word, int64_t n) { return Ref(*word).fetch_or(n); }
int64_t ZnxAtomicFetchAnd(int64_t* word, int64_t n) { return Ref(*word).fetch_and(n); }
int64_t ZnxAtomicFetchXor(int64_t* word, int64_t n) { return Ref(*word).fetch_xor(n); }
int64_t ZnxAtomicFetchNand(int64_t* word, int64_t n) { return FetchNand(word, n); }

int64_t ZnxAtomicIncrementFetch(int64_t* word) { return Plus(Ref(*word).fetch_add(1), 1); }
int64_t ZnxAtomicDecrementFetch(int64_t* word) { return Minus(Ref(*word).fetch_sub(1), 1); }
int64_t ZnxAtomicAddFetch(int64_t* word, int64_t n) { return Plus(Ref(*word).fetch_add(n), n); }
int64_t ZnxAtomicSubtractFetch(int64_t* word, int64_t n) { return Minus(Ref(*word).fetch_sub(n), n); }
// old | n equals the value fetch_or stored; the AND, XOR and NAND forms likewise reapply their
// operation to the old value.
int64_t ZnxAtomicOrFetch(int64_t* word, int64_t n) { return Ref(*word).fetch_or(n) | n; }
int64_t ZnxAtomicAndFetch(int64_t* word, int64_t n) { return Ref(*word).fetch_and(n) & n; }
int64_t ZnxAtomicXorFetch(int64_t* word, int64_t n) { return Ref(*word).fetch_xor(n) ^ n; }
int64_t ZnxAtomicNandFetch(int64_t* word, int64_t n) { return ~(FetchNand(word, n) & n); }
