/*
 * Loads a whole image file as a one-frame movie on a load task. The constructor takes references
 * to both definitions and to the file. Execute reads the file through DefaultImageLoader, wraps
 * the image in an ImageResource, lets InitImageMovie build the frame and then sets the binding's
 * state. The destructor reports the task as finished to the load data.
 */
#include "uikit/orl/image/image_load_task.h"

#include "uikit/kernel/file.h"
#include "uikit/orl/image/image_movie.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie_bind_data.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/resource_lib.h"
#include "uikit/render/image/image_creator.h"

namespace Calyxa::Orl {

ImageLoadTask::ImageLoadTask(LoadStates* loadStates, MovieDataDef* dataDef, MovieDefImpl* movieDef, File* file,
                             int32_t format)
    : LoadTask(Type_ImageLoad, loadStates), dataDef_(dataDef), movieDef_(movieDef), file_(file), format_(format) {
  if (dataDef_) dataDef_->AddRef();
  if (movieDef_) movieDef_->AddRef();
  if (file_) file_->AddRef();
}

ImageLoadTask::~ImageLoadTask() {
  // This is signalled here rather than in Execute so the load data hears that the task ended on
  // every path, including Execute's early return.
  if (dataDef_ && dataDef_->GetLoadData()) dataDef_->GetLoadData()->SetLoadTaskFinished();
  if (image_) image_->Release();
  if (file_) file_->Release();
  if (movieDef_) movieDef_->Release();
  if (dataDef_) dataDef_->Release();
}

void ImageLoadTask::Execute() {
  if (!dataDef_ || !dataDef_->GetLoadData() || !movieDef_) return;
  LoadStates* states = GetLoadStates();
  ResourceLib* lib = states->GetResourceLib();
  MemoryHeap* heap = lib && lib->GetImageHeap() ? lib->GetImageHeap() : GlobalHeap;
  Render::Image* image = DefaultImageLoader(file_, format_, states, states->GetLog(), heap);
  if (image) {
    auto* resource = new (heap) ImageResource(image, 1);
    if (resource) {
      if (image_) image_->Release();
      image_ = resource;
    }
  }
  MovieBindData* bind = movieDef_->GetBindData();
  if (image_) {
    auto* creator = static_cast<Render::ImageCreator*>(movieDef_->GetStateBag()->GetStateAddRef(State_ImageCreator));
    const int64_t length = file_ ? file_->LGetLength() : 0;
    // A length that is not positive or does not fit in 32 bits becomes 0, so a 5 GB file reports
    // length 0.
    const uint32_t fileLength = length > 0 && length < int64_t(UINT32_MAX) ? uint32_t(length) : 0;
    const bool ok = InitImageMovie(dataDef_, fileLength, static_cast<ImageResource*>(image_), creator, states->GetLog(), true);
    if (creator) creator->Release();
    if (ok) {
      bind->SetProgress(dataDef_->GetFrameCount(), fileLength);
      bind->SetBindState(MovieBindData::Bind_Finished | MovieBindData::Bind_FirstFrame | MovieBindData::Bind_LastFrame);
    } else {
      bind->SetBindState(MovieBindData::Bind_Failed);
      // When the movie cannot be built, no image is kept, so GetImageResource answers null.
      image_->Release();
      image_ = nullptr;
    }
  } else {
    MovieLoadData* data = dataDef_->GetLoadData();
    data->SetLoadState(data->GetLoadedFrames(), MovieLoadData::Load_Failed);
    bind->SetBindState(MovieBindData::Bind_Failed);
  }
  // The resource took its own reference in its constructor, so the loader's reference is dropped
  // on every path.
  if (image) image->Release();
}

}  // namespace Calyxa::Orl
