#pragma once
// Makes a movie font's resource in each binding: the same font from a glyph movie the load
// imports, when one has it with glyphs, else a FontResource around the movie's own font.

#include "uikit/orl/movie_load_records.h"

namespace Calyxa::Orl {

class FontDataCreator final : public ResourceDataCreator {
 public:
  // The data is a Font.
  void AddRef(void* data) override;
  void Release(void* data) override;
  bool CreateResource(void* data, ResourceBindData* out, LoadStates* loadStates, MemoryHeap* heap) override;

  static FontDataCreator Instance;
};

}  // namespace Calyxa::Orl
