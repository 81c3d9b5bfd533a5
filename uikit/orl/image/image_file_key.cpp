/*
 * Builds the resource-library key under which a loaded image file is shared. ImageFileKey holds
 * its own copy of the info's base fields, plus references to the file opener and the image
 * creator; the heap pointer is stored without a reference. MakeImageFileKey wraps the key in a
 * ResourceKey through a single interface object. That object forwards counting, and it hashes and
 * compares keys by file name, opener, creator and heap, so two bindings share a load only when all
 * four match.
 */
#include "uikit/orl/image/image_file_key.h"

#include "uikit/kernel/file_opener.h"
#include "uikit/orl/image/image_file_info.h"
#include "uikit/render/image/image_creator.h"

#include <cstring>

namespace Calyxa::Orl {

ImageFileKey::ImageFileKey(const ImageFileInfoBase& info, FileOpener* opener, Render::ImageCreator* creator,
                           MemoryHeap* heap)
    : Info(new ImageFileInfoBase(info)), Opener(opener), Creator(creator), Heap(heap) {
  if (Opener) Opener->AddRef();
  if (Creator) Creator->AddRef();
}

ImageFileKey::~ImageFileKey() {
  if (Info) Info->Release();
  if (Opener) Opener->Release();
  if (Creator) Creator->Release();
}

namespace {

class ImageFileKeyInterface final : public ResourceKeyInterface {
 public:
  void AddRef(void* data) override { static_cast<ImageFileKey*>(data)->AddRef(); }
  void Release(void* data) override { static_cast<ImageFileKey*>(data)->Release(); }
  uint32_t GetKeyType(void*) override { return Key_ImageFile; }
  uint64_t GetHashCode(void* data) override {
    const auto* key = static_cast<ImageFileKey*>(data);
    const uint64_t o = uint64_t(reinterpret_cast<uintptr_t>(key->Opener));
    const uint64_t c = uint64_t(reinterpret_cast<uintptr_t>(key->Creator));
    const uint64_t p = uint64_t(reinterpret_cast<uintptr_t>(key->Heap));
    // Mixes the name-and-format hash with the three pointer identities, both as they are and
    // shifted right by 7, so that their low bits vary.
    return key->Info->GetHashCode() ^ ((o ^ c ^ p) >> 7) ^ o ^ c ^ p;
  }
  bool KeyEquals(void* data, const ResourceKey& other) override {
    // A key made through any other interface is never equal.
    if (other.GetInterface() != this) return false;
    const auto* a = static_cast<ImageFileKey*>(data);
    const auto* b = static_cast<ImageFileKey*>(other.GetData());
    const String& na = a->Info->FileName;
    const String& nb = b->Info->FileName;
    // Opener, creator and heap are compared by pointer. File names are compared by length first,
    // then byte for byte.
    return a->Opener == b->Opener && a->Creator == b->Creator && a->Heap == b->Heap && na.GetSize() == nb.GetSize() &&
           std::memcmp(na.ToCStr(), nb.ToCStr(), na.GetSize()) == 0;
  }
  const char* GetFileURL(void* data) override { return static_cast<ImageFileKey*>(data)->Info->FileName.ToCStr(); }
};

ImageFileKeyInterface gImageFileKeyInterface;

}  // namespace

ResourceKey MakeImageFileKey(const ImageFileInfoBase& info, FileOpener* opener, Render::ImageCreator* creator,
                             MemoryHeap* heap) {
  // Without a heap the key is placed on the global heap, but Heap is still stored as given, so
  // null takes part in equality.
  auto* key = new (heap ? heap : GlobalHeap) ImageFileKey(info, opener, creator, heap);
  if (!key) return ResourceKey();
  // If the copy of the info could not be made, an empty key is returned instead of a half-built
  // one.
  if (!key->Info) {
    key->Release();
    return ResourceKey();
  }
  ResourceKey result(&gImageFileKeyInterface, key);
  // This function's reference is dropped once the key has been wrapped in the ResourceKey.
  key->Release();
  return result;
}

}  // namespace Calyxa::Orl
