// libFuzzer target: reads arbitrary bytes as a DDS file's header and lays out its subresources,
// with and without a maximum size, as the viewer does before it creates a texture.

#include <cstddef>
#include <cstdint>

#include "fuzz/type_check_cache.h"
#include "viewer/dds_texture_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  for (uint32_t maxSize : {0u, 64u}) {
    DdsTextureLayout layout;
    ReadDdsLayout(data, size, maxSize, &layout);
  }
  return 0;
}
