#pragma once
// The object a host creates to load movies: it owns the movie layer's loader and a shared
// resource library, keeps default load flags, and carries the host's states (file opener, zlib
// support) in the loader's state bag.

#include "uikit/kernel/loader_options_state.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/state_bag.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class FileOpener;
class ZlibSupport;

namespace Orl {
class LoaderImpl;
class MovieDefImpl;
class ResourceLibHolder;
}  // namespace Orl

struct LoaderConfig {
  uint32_t DefaultLoadFlags = 0;
  FileOpener* pFileOpener = nullptr;
  ZlibSupport* pZlibSupport = nullptr;
};

class Loader : public RefCountBase, public StateBag {
 public:
  enum LoadFlags : uint32_t { Load_DebugHeap = 0x10000000 };

  // Both states are optional; the loader keeps its own references to them.
  Loader(FileOpener* fileOpener = nullptr, ZlibSupport* zlibSupport = nullptr);
  explicit Loader(const LoaderConfig& config);

  // The loader implementation's bag, or null when the loader could not be created.
  StateBag* GetStateBag() override;
  bool HasTagLoader(unsigned tagType) const;
  // A counted definition (released with Resource::Release), or null for a null or empty URL, a
  // loader without implementation, or a movie that does not load (the reason is logged).
  // `arena` is the memory arena of a new movie's heap.
  Orl::MovieDefImpl* CreateMovie(const char* url, uint32_t loadFlags = 0, size_t arena = 0);

  uint32_t GetDefaultLoadFlags() const { return defaultLoadFlags_; }
  Orl::LoaderImpl* GetLoaderImpl() const { return impl_; }

  // Reference counting comes from RefCountBase alone.
  using RefCountBase::AddRef;
  using RefCountBase::Release;

 protected:
  ~Loader() override;

 private:
  void Init(const LoaderConfig& config);

  Orl::LoaderImpl* impl_ = nullptr;
  Orl::ResourceLibHolder* resourceLib_ = nullptr;
  uint32_t defaultLoadFlags_ = 0;
};

}  // namespace Calyxa
