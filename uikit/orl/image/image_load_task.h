#pragma once
// Reads an image file (JPEG, PNG, TGA, DDS and the like) that the loader is to show as a
// one-frame movie, through the image file handler registry, and makes the movie that shows it.
// An image it cannot read (a GIF, a missing reader) fails the load, which then answers null.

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
