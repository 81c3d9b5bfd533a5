#pragma once
// Reads an image file (JPEG, PNG, GIF, TGA, DDS and the like) that the loader is to show as a
// one-frame movie. Decoding belongs to the image layer; until it is there the task makes no
// image, and the loader answers such a load with null.

#include "uikit/orl/load_task.h"

#include <cstdint>

namespace Calyxa {

class File;

namespace Orl {

class MovieDataDef;
class MovieDefImpl;
class Resource;

class ImageLoadTask : public LoadTask {
 public:
  // Keeps references to the definitions and the open file.
  ImageLoadTask(LoadStates* loadStates, MovieDataDef* dataDef, MovieDefImpl* movieDef, File* file, int32_t format);

  void Execute() override;
  // The image resource it made, or null.
  Resource* GetImageResource() const { return image_; }
  int32_t GetFormat() const { return format_; }

 protected:
  ~ImageLoadTask() override;

 private:
  MovieDataDef* dataDef_;
  MovieDefImpl* movieDef_;
  File* file_;
  int32_t format_;
  Resource* image_ = nullptr;
};

}  // namespace Orl
}  // namespace Calyxa
