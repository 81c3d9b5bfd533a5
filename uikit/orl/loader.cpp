/*
 * Builds the host-facing loader: Init makes the resource library holder and the implementation,
 * then sets the file opener, a new loader-options state and zlib support as states. Movie creation
 * goes to the implementation, and destruction cancels queued load tasks before releasing both.
 */
#include "uikit/orl/loader.h"

#include "uikit/kernel/file_opener.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/resource_lib.h"
#include "uikit/orl/tag_loader_table.h"

namespace Calyxa {

Loader::Loader(FileOpener* fileOpener, ZlibSupport* zlibSupport) {
  LoaderConfig config;
  config.pFileOpener = fileOpener;
  config.pZlibSupport = zlibSupport;
  Init(config);
}

Loader::Loader(const LoaderConfig& config) { Init(config); }

void Loader::Init(const LoaderConfig& config) {
  defaultLoadFlags_ = config.DefaultLoadFlags;
  const bool debugHeap = (config.DefaultLoadFlags & Load_DebugHeap) != 0;
  resourceLib_ = new Orl::ResourceLibHolder(debugHeap);
  impl_ = resourceLib_ ? new Orl::LoaderImpl(resourceLib_, debugHeap) : nullptr;
  // With no implementation Init sets no state, so GetStateBag and CreateMovie then return null.
  if (!impl_) return;
  SetState(State_FileOpener, config.pFileOpener);
  if (auto* options = new LoaderOptionsState) {
    SetState(State_LoaderOptions, options);
    options->Release();
  }
  SetState(State_ZlibSupport, config.pZlibSupport);
}

Loader::~Loader() {
  if (impl_) {
    // Definitions may keep the implementation alive; its queued loads end with the loader.
    impl_->CancelLoadTasks();
    impl_->Release();
  }
  if (resourceLib_) resourceLib_->Release();
}

StateBag* Loader::GetStateBag() { return impl_ ? impl_->GetStateBag() : nullptr; }

bool Loader::HasTagLoader(unsigned tagType) const { return impl_ && Orl::GetTagLoader(tagType) != nullptr; }

Orl::MovieDefImpl* Loader::CreateMovie(const char* url, uint32_t loadFlags, size_t arena) {
  if (!url || !*url || !impl_) return nullptr;
  // The defaults are OR'd in, so a caller can add flags but never clear a default; e.g. defaults
  // Load_DebugHeap with flags 0 give Load_DebugHeap.
  return impl_->CreateMovie(url, loadFlags | defaultLoadFlags_, arena);
}

}  // namespace Calyxa
