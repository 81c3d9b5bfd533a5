#pragma once
// The memory context of one movie's scripts: the movie heap, the interned-string manager and the
// cycle collector made on it, the text engine's format caches when the movie hands them over, and
// the heap's limit handler. The movie root keeps it, and the movie layer may keep it past the
// root while it takes the movie down, so it is counted apart from both. The context itself lives
// on the global heap: it holds a reference to the movie heap, and a block of that heap could not
// outlive the heap's last reference.

#include "uikit/kernel/ref_count.h"
#include "uikit/orl/as3/runtime/movie_heap_limit.h"

#include <cstddef>

namespace Calyxa {
class ASStringManager;
class MemoryHeap;
}  // namespace Calyxa

namespace Calyxa::Orl {
class TextAllocator;
struct MemoryParams;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

class GcCollector;

class MemoryContext : public RefCountBase {
 public:
  // A movie heap made from the parameters (see AS3Support::CreateMemoryContext) with its string
  // manager and collector, the collector set up with the parameters' five settings and the
  // limit handler with their user limit and growth factor; null when memory runs out.
  static MemoryContext* Create(const char* name, const MemoryParams& params, bool heapOption);
  // The movie heap alone: the parameters' description with flags 3 (0x1003 with the option), its
  // limit the initial limit (128 KiB when -1) and heap id 3, owned by the calling thread; it
  // carries the user limit and growth factor to whoever installs its limit handler.
  static MemoryHeap* CreateMovieHeap(const char* name, const MemoryParams& params, bool heapOption);
  // The context of a movie heap made by the caller: a string manager and a collector on it, the
  // collector set up with the parameters' five settings (the heap's own description and limits
  // are left as they are). Null when memory runs out.
  static MemoryContext* ForHeap(MemoryHeap* heap, const MemoryParams& params);
  // The context of parts made by the caller (each counted by the context); the heap's carried
  // user limit and growth factor go to the limit handler. Null when memory runs out.
  static MemoryContext* Wrap(MemoryHeap* heap, ASStringManager* strings, GcCollector* collector);

  MemoryHeap* GetHeap() const { return heap_; }
  ASStringManager* GetStringManager() const { return strings_; }
  GcCollector* GetCollector() const { return collector_; }
  MovieHeapLimit& GetLimitHandler() { return limitHandler_; }
  // The text engine's format caches (null until the movie root asks for them): the limit handler
  // recomputes their growth limits before it collects.
  TextAllocator* GetTextCache() const { return limitHandler_.GetTextCache(); }

 protected:
  ~MemoryContext() override;

 private:
  MemoryContext(MemoryHeap* heap, ASStringManager* strings, GcCollector* collector);

  MemoryHeap* heap_;
  ASStringManager* strings_;
  GcCollector* collector_;
  MovieHeapLimit limitHandler_;
};

}  // namespace Calyxa::Orl::AS3
