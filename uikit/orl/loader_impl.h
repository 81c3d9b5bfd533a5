#pragma once
// The movie layer's loader: it keeps the loader's states (with a log state from the start) and
// loads movie definitions by URL, sharing them through the resource library.

#include "uikit/kernel/ref_count.h"
#include "uikit/orl/state_bag.h"

#include <cstdint>

namespace Calyxa::Orl {

class MovieDefImpl;

// The definitions that loaders share, so that one movie is loaded once.
class ResourceLib : public RefCountBase {
 public:
  explicit ResourceLib(bool debugHeap) : debugHeap_(debugHeap) {}
  bool IsDebugHeap() const { return debugHeap_; }

 private:
  bool debugHeap_;
};

// What the loader front object holds of the resource library.
class ResourceLibHolder : public RefCountBase {
 public:
  explicit ResourceLibHolder(bool debugHeap) : lib_(new ResourceLib(debugHeap)), debugHeap_(debugHeap) {}
  ResourceLib* GetLib() const { return lib_; }
  bool IsDebugHeap() const { return debugHeap_; }

 protected:
  ~ResourceLibHolder() override {
    if (lib_) lib_->Release();
  }

 private:
  ResourceLib* lib_;
  bool debugHeap_;
};

class LoaderImpl : public RefCountBase {
 public:
  // Keeps a reference to the holder; installs a log state over the kit's own (silent) Log.
  LoaderImpl(ResourceLibHolder* lib, bool debugHeap);

  StateBag* GetStateBag() { return &states_; }
  ResourceLibHolder* GetResourceLib() const { return lib_; }

  // The definition of the movie at the URL, or null when the file cannot be opened (reported
  // through the log state) or is no movie.
  MovieDefImpl* CreateMovie(const char* url, uint32_t loadFlags, void* extra);

 protected:
  ~LoaderImpl() override;

 private:
  ResourceLibHolder* lib_;
  bool debugHeap_;
  StateBagImpl states_;
};

// The movie layer's tag loaders by tag type: SWF tags 0-91 and the kit's own tags 1000-1009.
// An entry stays empty until the movie layer fills it.
using TagLoaderFunc = void (*)(void* loadProcess, const void* tagInfo);
constexpr unsigned kSwfTagLoaderCount = 92;
constexpr unsigned kKitTagLoaderFirst = 1000;
constexpr unsigned kKitTagLoaderCount = 10;
extern TagLoaderFunc SwfTagLoaders[kSwfTagLoaderCount];
extern TagLoaderFunc KitTagLoaders[kKitTagLoaderCount];

}  // namespace Calyxa::Orl
