#pragma once
// The undefined-behaviour checker remembers, in a small table shared by the whole process, which
// (object type, static type) pairs it has already verified, and takes its slow path on a miss. In
// the fuzz build that hit-or-miss branch carries coverage counters, so whether a virtual call or a
// downcast in the code under test "missed" depended on the inputs run before: the same input
// covered different edges from run to run (about 25 counters per movie input), and libFuzzer took
// those as new features and kept rare-feature entries for them. Emptying the table before each
// input makes the counters depend on the input alone. The checks stay whole: an empty table only
// sends every first check of a pair through the full verification again.

#include <cstdint>
#include <cstring>

// Defined by the checker's runtime when the vptr check is on; absent (null) otherwise.
extern "C" __attribute__((weak)) uintptr_t __ubsan_vptr_type_cache[];

namespace Calyxa::Fuzz {

inline void ForgetCheckedTypes() {
  // The compiler indexes the table with the low 7 bits of the pair's hash: 128 entries.
  constexpr size_t kEntries = 128;
  if (__ubsan_vptr_type_cache) std::memset(__ubsan_vptr_type_cache, 0, kEntries * sizeof(uintptr_t));
}

}  // namespace Calyxa::Fuzz
