// The load task's part in image tags: the movie's JPEG tables and the images the tags make.

#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/image/image_source_creator.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/resource_handle.h"
#include "uikit/render/image/image_creator.h"
#include "uikit/render/image/image_file_handler.h"
#include "uikit/render/image/jpeg_tables_data.h"

namespace Calyxa::Orl {

namespace {
// Images wait for each binding's image creator even when the load has one.
constexpr uint32_t kLoadImagesPerBinding = 0x80000000u;
}  // namespace

void MovieLoadTask::SetJpegTables(JPEGTablesData* tables) {
  if (tables) tables->AddRef();
  if (jpegTables_) jpegTables_->Release();
  jpegTables_ = tables;
}

bool MovieLoadTask::AddImageResource(uint32_t id, Render::ImageBase* picture) {
  if (!picture) return false;
  Render::ImageCreator* creator = GetLoadStates()->GetImageCreator();
  if (!(loadFlags_ & kLoadImagesPerBinding) && creator) {
    MemoryHeap* heap = loadData_->GetHeap();
    Render::Image* image = picture->GetAsImage();
    if (image) {
      image->AddRef();
    } else {
      Render::ImageCreateInfo info;
      info.Heap = heap;
      info.Kind = 1;
      image = creator->CreateImage(info, static_cast<Render::ImageSource*>(picture));
    }
    if (!image) return false;
    auto* resource = new (heap) ImageResource(image, 1);
    image->Release();
    if (!resource) return false;
    const bool added = selector_ != List_Root || loadData_->AddResource(id, resource);
    resource->Release();
    return added;
  }
  // Without a creator of its own the picture becomes an image that decodes when first needed;
  // each binding's creator makes its own image from it.
  Render::Image* deferred = picture->GetAsImage();
  if (deferred) {
    deferred->AddRef();
  } else {
    Render::ImageCreateArgs args;
    args.Heap = loadData_->GetHeap();
    deferred = static_cast<Render::ImageSource*>(picture)->CreateImage(args);
  }
  if (!deferred) return false;
  ResourceData data;
  data.Creator = &ImageSourceCreator::Instance;
  data.Data = deferred;
  ResourceHandle handle;
  const bool added = AddDataResource(&handle, id, data);
  deferred->Release();
  return added;
}

}  // namespace Calyxa::Orl
