#pragma once
// What the bitmap tag targets add to the one-tag movie of swf_tag_fuzz.h: the built-in image
// readers on its loader, and the full decode of the image the tag registered.

#include "fuzz/swf_tag_fuzz.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/image_file_handler.h"
#include "uikit/render/image/raw_image.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace BitmapTagFuzz {

// Pixel memory of one decode. A few input bytes can declare an image of up to 2^28 pixels, of
// which a failing decode touches only the first rows; from the heap, ASan maps, poisons and
// later unmaps the whole block, which took three quarters of a run. Mapped here, only the pages
// the decoder writes are ever touched, while every access outside the bytes asked for still
// fails: an inaccessible page on either side, and ASan poison over the rest of the last page.
class GuardedBytes {
 public:
  GuardedBytes() = default;
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  ~GuardedBytes() { Unmap(); }

  // Null when the mapping fails (as a heap that cannot hold the block returns null).
  uint8_t* Map(uint64_t bytes) {
    Unmap();
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    const uint64_t inside = (bytes + page - 1) / page * page;
    if (bytes == 0 || bytes > (uint64_t(1) << 40)) return nullptr;
    void* base = mmap(nullptr, inside + 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    base_ = static_cast<uint8_t*>(base);
    length_ = inside + 2 * page;
    bytes_ = bytes;
    mprotect(base_, page, PROT_NONE);
    mprotect(base_ + page + inside, page, PROT_NONE);
    ASAN_POISON_MEMORY_REGION(base_ + page + bytes, inside - bytes);
    return base_ + page;
  }

 private:
  void Unmap() {
    if (!base_) return;
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    ASAN_UNPOISON_MEMORY_REGION(base_ + page + bytes_, length_ - 2 * page - bytes_);
    munmap(base_, length_);
    base_ = nullptr;
  }

  uint8_t* base_ = nullptr;
  uint64_t length_ = 0, bytes_ = 0;
};

// The single-level destination RawImage::Create would make for the image, its planes in guarded
// memory; false where Create refuses the size.
inline bool MakeDestination(const Calyxa::Render::Image& image, Calyxa::Render::ImageData* data,
                            std::unique_ptr<GuardedBytes[]>* planes) {
  using namespace Calyxa::Render;
  const ImageFormat format = image.GetFormat();
  const ImageSize size = image.GetSize();
  if (size.Width > kMaxImageSide || size.Height > kMaxImageSide || uint64_t(size.Width) * size.Height > kMaxImagePixels) {
    return false;
  }
  if (!data->Allocate(format, 1, false)) return false;
  const uint32_t count = GetPlaneCount(format);
  planes->reset(new GuardedBytes[count]);
  for (uint32_t p = 0; p < count; ++p) {
    const ImageSize planeSize = GetPlaneSize(format, size, p);
    const uint64_t bytes = GetMipChainSize(format, planeSize, 1);
    uint8_t* memory = bytes ? (*planes)[p].Map(bytes) : nullptr;
    if (!memory && bytes) return false;
    ImagePlane& entry = data->Planes[p];
    entry.Width = planeSize.Width;
    entry.Height = planeSize.Height;
    entry.Pitch = GetPitch(format, planeSize.Width);
    entry.DataSize = bytes;
    entry.Data = memory;
  }
  return true;
}

inline Calyxa::Loader* StartLoader() {
  static Calyxa::Loader* const loader = [] {
    Calyxa::Loader* l = SwfTagFuzz::GetLoader();
    auto* registry = new Calyxa::Render::ImageFileHandlerRegistry(true);
    l->SetState(Calyxa::State_ImageFileRegistry, registry);
    registry->Release();
    return l;
  }();
  return loader;
}

// Loads the tags (the last one fuzzed) as one frame and decodes image `id` completely.
inline void LoadAndDecode(const std::vector<Calyxa::Testing::SwfBytes>& before, const Calyxa::Testing::SwfBytes& tag,
                          uint32_t id) {
  using namespace Calyxa;
  StartLoader();
  Orl::MovieDefImpl* def = SwfTagFuzz::LoadTagMovie(before, tag);
  if (!def) return;
  {
    Orl::CharacterLookup found;
    Orl::Resource* r = def->LookupCharacter(id, &found) ? found.Entry.GetResource() : nullptr;
    if (r && (r->GetResourceTypeCode() & 0xFF00) == Orl::ResourceType_Image) {
      Render::Image* image = static_cast<Orl::ImageResource*>(r)->GetImage();
      Render::ImageData pixels;
      std::unique_ptr<GuardedBytes[]> memory;
      if (image && MakeDestination(*image, &pixels, &memory)) image->Decode(&pixels, Render::CopyScanline, nullptr);
    }
  }
  def->Release();
}

}  // namespace BitmapTagFuzz
