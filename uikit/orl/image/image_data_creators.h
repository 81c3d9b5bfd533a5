#pragma once
// Makes the images a movie names but cannot make once for every binding: an image file next to
// the movie, opened and decoded with the binding's states and shared through the resource library
// by its key, and a rectangle of another image as that image is bound.

#include "uikit/orl/movie_load_records.h"

#include <cstdint>

namespace Calyxa::Orl {

class ImageFileInfo;
class MovieLoadTask;
class ResourceHandle;
class SubImageInfo;

class ImageFileCreator final : public ResourceDataCreator {
 public:
  // The data is an ImageFileInfo.
  void AddRef(void* data) override;
  void Release(void* data) override;
  bool CreateResource(void* data, ResourceBindData* out, LoadStates* loadStates, MemoryHeap* heap) override;

  static ImageFileCreator Instance;
};

class SubImageCreator final : public ResourceDataCreator {
 public:
  // The data is a SubImageInfo.
  void AddRef(void* data) override;
  void Release(void* data) override;
  bool CreateResource(void* data, ResourceBindData* out, LoadStates* loadStates, MemoryHeap* heap) override;

  static SubImageCreator Instance;
};

// Registers an image file for the bindings to load under the resource id; `out` receives the
// handle. Use 3 when bits 16-27 of the id are 6 (font textures), else 1.
bool CreateImageFileInfo(MovieLoadTask* task, uint32_t resourceId, const char* fileName, const char* exportName,
                         int32_t format, uint16_t targetWidth, uint16_t targetHeight, ResourceHandle* out);

// Whether a file name a movie gives may be opened: relative, with no ".." part, no drive and
// no server.
bool IsConfinedImageName(const char* name);

// The transform scale of an image of `size` pixels shown at `target` (0: its own size).
float ImageTargetScale(uint32_t target, uint32_t size);

}  // namespace Calyxa::Orl
