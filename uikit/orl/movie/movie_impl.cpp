#include "uikit/orl/movie/movie_impl.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/movie_def_impl.h"

namespace Calyxa::Orl {

MovieImpl::MovieImpl(MemoryHeap* heap) : heap_(heap) {
  heap_->AddRef();
  heap_->SetReleaseOnFree(this);
}

MovieImpl::~MovieImpl() {
  if (movieDef_) movieDef_->Release();
}

bool MovieImpl::InitRoot(MovieDefImpl* movieDef) {
  if (!movieDef) return false;
  movieDef->AddRef();
  if (movieDef_) movieDef_->Release();
  movieDef_ = movieDef;
  return true;
}

float MovieImpl::Advance(float seconds, uint32_t catchUpFrames, bool capture) {
  (void)seconds, (void)catchUpFrames, (void)capture;
  return 0;
}

}  // namespace Calyxa::Orl
