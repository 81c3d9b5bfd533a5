#pragma once
// The resource-library key of an image file loaded while a movie is bound: the same file name,
// opened with the same file opener, made by the same image creator on the same heap, is loaded
// once per library.

#include "uikit/kernel/ref_count.h"
#include "uikit/orl/resource.h"

namespace Calyxa {

class FileOpener;
class MemoryHeap;

namespace Render {
class ImageCreator;
}

namespace Orl {

class ImageFileInfoBase;

class ImageFileKey : public RefCountBase {
 public:
  // Copies the base of `info`; counts the opener and the creator (either may be null).
  ImageFileKey(const ImageFileInfoBase& info, FileOpener* opener, Render::ImageCreator* creator, MemoryHeap* heap);

  ImageFileInfoBase* Info;
  FileOpener* Opener;
  Render::ImageCreator* Creator;
  MemoryHeap* Heap;  // not counted

 protected:
  ~ImageFileKey() override;
};

// On `heap`, or the global heap when none; an empty key when memory is short.
ResourceKey MakeImageFileKey(const ImageFileInfoBase& info, FileOpener* opener, Render::ImageCreator* creator,
                             MemoryHeap* heap);

}  // namespace Orl
}  // namespace Calyxa
