// A harness with a fault kept on purpose, for the check that a replay fails on a faulty input:
// an input that starts with "overflow" is read one byte past its end.

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 8 && std::memcmp(data, "overflow", 8) == 0) {
    volatile uint8_t past = data[size];
    (void)past;
  }
  return 0;
}
