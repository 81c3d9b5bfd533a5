// libFuzzer target of the filter list reader: the input is read as a FILTERLIST from memory (as
// placements keep it) and from the movie stream (as button records read it); both forms must
// stop inside the input and agree on the filters made.

#include "fuzz/type_check_cache.h"
#include "uikit/kernel/stream.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/memory_bit_reader.h"
#include "uikit/orl/text/filter_list_reader.h"
#include "uikit/render/context/filter_set.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Calyxa;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  if (size > (1u << 16)) return 0;
  auto* fromMemory = new Render::FilterSet();
  Orl::MemoryBitReader reader(data, uint32_t(size));
  const bool memoryResult = Orl::FilterListReader::ReadFilters(&reader, fromMemory);
  if (reader.GetByteOffset() > size) std::abort();
  auto* fromStream = new Render::FilterSet();
  Orl::Stream stream(data, uint32_t(size), nullptr);
  const bool streamResult = Orl::FilterListReader::ReadFilters(&stream, fromStream);
  if (memoryResult != streamResult || fromMemory->GetFilterCount() != fromStream->GetFilterCount()) std::abort();
  for (size_t i = 0; i < fromMemory->GetFilterCount(); ++i) {
    const Render::Filter* f = fromMemory->GetFilter(i);
    if (f->Type != fromStream->GetFilter(i)->Type) std::abort();
    f->HasEffect();
  }
  fromMemory->Release();
  fromStream->Release();
  // Without a set the list is only read past.
  Orl::MemoryBitReader again(data, uint32_t(size));
  Orl::FilterListReader::ReadFilters(&again, nullptr);
  return 0;
}
