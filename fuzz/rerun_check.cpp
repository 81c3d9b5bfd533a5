// Rerun check of a fuzz target (`ninja <target>_rerun`, not built by default): runs every input
// of the given folders twice in a row in one process and prints each coverage counter whose
// hit-count class differs between the two runs. libFuzzer takes such a difference as a new
// feature, so a target that prints many is paying for state that one input leaves to the next
// (a cache, a process-wide counter, a table's history) instead of for the code under test.
//   build/fuzz/fuzz/movie_play_fuzz_rerun fuzz/corpus/movie_play_fuzz my_corpus/
// prints "<input> <counts in run 1> <counts in run 2> <function and place>" per counter (with the
// function it was inlined into), then a summary line. Exits 1 when any input differed.

#include <sanitizer/common_interface_defs.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" uint8_t __start___sancov_cntrs[];
extern "C" uint8_t __stop___sancov_cntrs[];
extern "C" uintptr_t __start___sancov_pcs[];
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// libFuzzer's classes of a counter's value: 1, 2, 3, 4-7, 8-15, 16-31, 32-127, 128-255 (0: not hit).
__attribute__((no_sanitize("coverage"))) int CountClass(uint8_t count) {
  if (count == 0) return 0;
  if (count >= 128) return 8;
  if (count >= 32) return 7;
  if (count >= 16) return 6;
  if (count >= 8) return 5;
  if (count >= 4) return 4;
  return count;
}

__attribute__((no_sanitize("coverage"))) void RunOnce(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& counts) {
  const size_t n = size_t(__stop___sancov_cntrs - __start___sancov_cntrs);
  std::memset(__start___sancov_cntrs, 0, n);
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  counts.assign(__start___sancov_cntrs, __stop___sancov_cntrs);
}

}  // namespace

__attribute__((no_sanitize("coverage"))) int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(argv[i], error), end; !error && it != end; it.increment(error)) {
      if (it->is_regular_file()) inputs.push_back(it->path());
    }
    if (error) {
      std::fprintf(stderr, "%s: %s\n", argv[i], error.message().c_str());
      return 2;
    }
  }
  size_t differing = 0;
  size_t counters = 0;
  std::vector<uint8_t> first;
  std::vector<uint8_t> second;
  for (const auto& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RunOnce(bytes, first);
    RunOnce(bytes, second);
    bool differs = false;
    for (size_t i = 0; i < first.size(); ++i) {
      if (CountClass(first[i]) == CountClass(second[i])) continue;
      // The symbolizer writes one text per inlined frame, each ended by a zero byte: the first
      // is where the counter's code came from, the last the function compiled with it (the one
      // a coverage ignore list names).
      char where[2048] = {};
      __sanitizer_symbolize_pc(reinterpret_cast<void*>(__start___sancov_pcs[2 * i]), "%F %L", where, sizeof(where) - 1);
      const char* outer = where;
      for (const char* frame = where; *frame && frame < where + sizeof(where) - 1; frame += std::strlen(frame) + 1) {
        outer = frame;
      }
      std::printf("%s %u %u %s%s%s\n", path.filename().c_str(), first[i], second[i], where, outer == where ? "" : " inlined into ",
                  outer == where ? "" : outer);
      differs = true;
      ++counters;
    }
    if (differs) ++differing;
  }
  std::printf("%zu of %zu inputs differ on a rerun (%zu counters)\n", differing, inputs.size(), counters);
  return differing ? 1 : 0;
}
