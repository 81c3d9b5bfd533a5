// libFuzzer target of the ABC reader: the input is read as ABC data; when the read succeeds every
// entry is decoded through the entry decoders and every string and double fetched (the test dump
// does exactly that), so a position the reader recorded is never read past the data.

#include "fuzz/type_check_cache.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/abc_reader.h"
#include "uikit/orl/as3/runtime/test_abc_dump.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace Calyxa;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  if (size > (1u << 20)) return 0;
  // A copy of exactly the input's size: a read past it is caught.
  std::vector<uint8_t> bytes(data, data + size);
  Orl::AS3::AbcFile* file = new Orl::AS3::AbcFile(bytes.data(), uint32_t(bytes.size()), "fuzz");
  Orl::AS3::AbcReader reader;
  // Some entries the reader leaves unchecked (an optional value's index, say) may still be
  // refused by their decoder: only the reads themselves are under test here.
  if (reader.ReadFile(*file)) Orl::AS3::Testing::DumpAbcFile(*file);
  file->Release();
  return 0;
}
