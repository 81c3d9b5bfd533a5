#pragma once
// Makes an image tag's image in each binding with that binding's image creator, when the load
// left it to the bindings (no image creator while loading, or images asked to wait for binding).

#include "uikit/orl/movie_load_records.h"

namespace Calyxa::Orl {

class ImageSourceCreator final : public ResourceDataCreator {
 public:
  // The data is a Render::Image that decodes when first needed.
  void AddRef(void* data) override;
  void Release(void* data) override;
  bool CreateResource(void* data, ResourceBindData* out, LoadStates* loadStates, MemoryHeap* heap) override;

  static ImageSourceCreator Instance;
};

}  // namespace Calyxa::Orl
