#include "uikit/orl/movie_load_task.h"

#include "uikit/kernel/loader.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie_data_def.h"

namespace Calyxa::Orl {

MovieLoadTask::MovieLoadTask(MovieDataDef* dataDef, LoadStates* loadStates, uint32_t loadFlags)
    : LoadTask(Type_MovieLoad, loadStates),
      dataDef_(dataDef),
      stream_(nullptr, loadStates->GetLog(), loadStates->GetParseControl()),
      loadFlags_(loadFlags) {
  if (LoaderOptionsState* control = loadStates->GetParseControl()) parseFlags_ = uint32_t(control->Value);
  loadData_ = dataDef ? dataDef->GetLoadData() : nullptr;
  if (loadData_) loadData_->AddRef();
}

MovieLoadTask::~MovieLoadTask() {
  if (loadData_) {
    const String& url = loadData_->GetURL();
    if (url.HasProtocol()) {
      if (LoaderImpl* loader = GetLoadStates()->GetLoader()) loader->ReleaseURLData(url);
    }
  }
  stream_.ShutDown();
  if (loadData_) {
    loadData_->SetLoadTaskFinished();
    loadData_->Release();
  }
}

bool MovieLoadTask::ReadHeader(File* file) {
  if (!loadData_) return false;
  LoadStates* states = GetLoadStates();
  if (!ReadMovieHeader(&stream_, &header_, &body_, file, states->GetLog(), states->GetZlibSupport(),
                       states->GetParseControl(), true)) {
    return false;
  }
  loadData_->SetFileAttributes(body_.FileAttributes);
  loadData_->SetHeader(header_);
  return true;
}

void MovieLoadTask::Execute() {
  if (!loadData_) return;
  if (loadData_->IsCancelRequested()) {
    loadData_->SetLoadState(loadData_->GetLoadedFrames(), MovieLoadData::Load_Cancelled);
    return;
  }
  loadData_->SetLoadState(loadData_->GetLoadedFrames(), MovieLoadData::Load_Finished);
}

void MovieLoadTask::OnAbandon(bool started) {
  if (started && loadData_) loadData_->RequestCancel();
}

}  // namespace Calyxa::Orl
