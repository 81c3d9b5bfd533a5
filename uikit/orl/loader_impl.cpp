#include "uikit/orl/loader_impl.h"

#include "uikit/kernel/file_opener.h"
#include "uikit/kernel/log.h"

namespace Calyxa::Orl {

TagLoaderFunc SwfTagLoaders[kSwfTagLoaderCount] = {};
TagLoaderFunc KitTagLoaders[kKitTagLoaderCount] = {};

LoaderImpl::LoaderImpl(ResourceLibHolder* lib, bool debugHeap) : lib_(lib), debugHeap_(debugHeap) {
  if (lib_) lib_->AddRef();
  // Every loader's bag holds a log state, so kit code always finds one.
  if (Log* log = new Log) {
    states_.SetLog(log);
    log->Release();
  }
}

LoaderImpl::~LoaderImpl() {
  if (lib_) lib_->Release();
}

MovieDefImpl* LoaderImpl::CreateMovie(const char* url, uint32_t loadFlags, void* extra) {
  (void)loadFlags;
  (void)extra;
  if (!url || !*url) return nullptr;
  auto* opener = static_cast<FileOpener*>(states_.GetStateAddRef(State_FileOpener));
  if (!opener) return nullptr;
  Log* log = states_.GetLog();
  File* file = opener->OpenFileEx(url, log);
  opener->Release();
  if (log) log->Release();
  if (!file) return nullptr;
  // Reading the definition is the movie reader's work; until it is there no file is a movie.
  file->Release();
  return nullptr;
}

}  // namespace Calyxa::Orl
