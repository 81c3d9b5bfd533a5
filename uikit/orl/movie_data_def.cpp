/*
 * Builds the cache key that tells one movie's data from another, and the definition that owns that
 * data's heap and load state. A key holds a URL, a modify time, a file opener and an image
 * creator, and takes a reference on the last two for its lifetime. The key interface hashes and
 * compares all four fields, so the same URL read through another opener, or with another time, is
 * a separate entry. MovieDataDef makes a heap named after the file, puts its MovieLoadData on that
 * heap, and cancels and releases the load data when it is destroyed.
 */
#include "uikit/orl/movie_data_def.h"

#include "uikit/kernel/file_opener.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/loader_heap_desc.h"
#include "uikit/render/image/image_creator.h"

#include <cstring>

namespace Calyxa::Orl {

// A null URL is stored as an empty string. The opener and creator references taken here are
// dropped in the destructor.
MovieDataKeyData::MovieDataKeyData(const char* url, int64_t modifyTime, FileOpener* opener,
                                   Render::ImageCreator* creator)
    : URL(url ? url : ""), ModifyTime(modifyTime), Opener(opener), Creator(creator) {
  if (Opener) Opener->AddRef();
  if (Creator) Creator->AddRef();
}

MovieDataKeyData::~MovieDataKeyData() {
  if (Opener) Opener->Release();
  if (Creator) Creator->Release();
}

namespace {

class MovieDataKeyInterface final : public ResourceKeyInterface {
 public:
  void AddRef(void* data) override { static_cast<MovieDataKeyData*>(data)->AddRef(); }
  void Release(void* data) override { static_cast<MovieDataKeyData*>(data)->Release(); }
  uint32_t GetKeyType(void*) override { return Key_MovieData; }
  // The URL's Bernstein hash, seeded with 5381, is XORed with the modify time and with the pointer
  // bits of the opener and creator, plus their XOR shifted right by 7. The hash reads only the
  // fields KeyEquals compares, so keys that compare equal also hash equal.
  uint64_t GetHashCode(void* data) override {
    const auto* d = static_cast<MovieDataKeyData*>(data);
    const uint64_t b = String::BernsteinHash(d->URL.ToCStr(), d->URL.GetSize(), 5381);
    const uint64_t o = uint64_t(reinterpret_cast<uintptr_t>(d->Opener));
    const uint64_t c = uint64_t(reinterpret_cast<uintptr_t>(d->Creator));
    return b ^ uint64_t(d->ModifyTime) ^ o ^ c ^ ((o ^ c) >> 7);
  }
  bool KeyEquals(void* data, const ResourceKey& other) override {
    // A key made through another interface never compares equal, and the cast of its data below
    // relies on this check.
    if (other.GetInterface() != this) return false;
    const auto* a = static_cast<MovieDataKeyData*>(data);
    const auto* b = static_cast<MovieDataKeyData*>(other.GetData());
    // URLs are compared by length and then by their bytes, so the comparison is case-sensitive.
    return a->Opener == b->Opener && a->Creator == b->Creator && a->ModifyTime == b->ModifyTime &&
           a->URL.GetSize() == b->URL.GetSize() && std::memcmp(a->URL.ToCStr(), b->URL.ToCStr(), a->URL.GetSize()) == 0;
  }
  const char* GetFileURL(void* data) override { return static_cast<MovieDataKeyData*>(data)->URL.ToCStr(); }
};

MovieDataKeyInterface gMovieDataKeyInterface;

}  // namespace

ResourceKey MakeMovieDataKey(const char* url, int64_t modifyTime, FileOpener* opener, Render::ImageCreator* creator) {
  // The key keeps the data. The reference from creation is released once the key has been made
  // from it.
  auto* data = new MovieDataKeyData(url, modifyTime, opener, creator);
  if (!data) return ResourceKey();
  ResourceKey key(&gMovieDataKeyInterface, data);
  data->Release();
  return key;
}

MovieDataDef::MovieDataDef(const ResourceKey& key, int32_t fileFormat, const char* url, bool debugHeap, size_t arena)
    : key_(key), fileFormat_(fileFormat) {
  // Without a global heap, or when no heap can be made, the definition is left without load data.
  if (!GlobalHeap) return;
  // The heap is named after the file, so memory reports tell movies apart.
  String name("MovieData \"");
  name.AppendText(String::GetFileName(url ? url : ""));
  name.AppendText("\"");
  MemoryHeap* heap = GlobalHeap->CreateHeap(name.ToCStr(), LoaderHeapDesc(debugHeap, 16, 8192, 4, arena));
  if (!heap) return;
  // An image named by an image protocol is read in one go: nobody waits for it.
  const bool imageProtocol = fileFormat == FileFormat_SWF && url &&
                             (std::strncmp(url, "img://", 6) == 0 || std::strncmp(url, "imgps://", 8) == 0);
  loadData_ = new (heap) MovieLoadData(this, url, heap, !imageProtocol);
  if (!loadData_) {
    heap->Release();
    return;
  }
  // The heap goes when the load data does.
  heap->SetReleaseOnFree(loadData_);
}

MovieDataDef::~MovieDataDef() {
  if (loadData_) {
    // The load is asked to cancel before the reference goes, so a load still running on the data
    // stops.
    loadData_->RequestCancel();
    loadData_->Release();
  }
}

const char* MovieDataDef::GetResourceName() { return String::GetFileName(GetFileURL()); }

// Walks the font record list from its head. The first record with the id wins, and nullptr means
// no font has that id.
Font* MovieDataDef::FindFont(uint32_t id) {
  for (FontRecord* r = loadData_->GetFontRecords().Head; r; r = r->Next) {
    if (r->Id == id) return r->Font;
  }
  return nullptr;
}

}  // namespace Calyxa::Orl
