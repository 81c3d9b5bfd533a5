#include "uikit/orl/image/image_load_task.h"

#include "uikit/kernel/file.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"

namespace Calyxa::Orl {

ImageLoadTask::ImageLoadTask(LoadStates* loadStates, MovieDataDef* dataDef, MovieDefImpl* movieDef, File* file,
                             int32_t format)
    : LoadTask(Type_ImageLoad, loadStates), dataDef_(dataDef), movieDef_(movieDef), file_(file), format_(format) {
  if (dataDef_) dataDef_->AddRef();
  if (movieDef_) movieDef_->AddRef();
  if (file_) file_->AddRef();
}

ImageLoadTask::~ImageLoadTask() {
  if (image_) image_->Release();
  if (file_) file_->Release();
  if (movieDef_) movieDef_->Release();
  if (dataDef_) dataDef_->Release();
}

void ImageLoadTask::Execute() {
  // No image reader yet: the load ends without an image.
  if (dataDef_ && dataDef_->GetLoadData()) {
    MovieLoadData* data = dataDef_->GetLoadData();
    data->SetLoadState(data->GetLoadedFrames(), MovieLoadData::Load_Finished);
  }
}

}  // namespace Calyxa::Orl
