#include "uikit/orl/movie_def_impl.h"

#include "uikit/orl/load_states.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie_data_def.h"

#include <cmath>
#include <cstring>

namespace Calyxa::Orl {

MovieDefKeyData::MovieDefKeyData(MovieDataDef* dataDef, BindStates* bindStates) : DataDef(dataDef), States(bindStates) {
  if (DataDef) DataDef->AddRef();
  if (States) States->AddRef();
}

MovieDefKeyData::~MovieDefKeyData() {
  if (DataDef) DataDef->Release();
  if (States) States->Release();
}

namespace {

class MovieDefKeyInterface final : public ResourceKeyInterface {
 public:
  void AddRef(void* data) override { static_cast<MovieDefKeyData*>(data)->AddRef(); }
  void Release(void* data) override { static_cast<MovieDefKeyData*>(data)->Release(); }
  uint32_t GetKeyType(void*) override { return Key_MovieDef; }
  uint64_t GetHashCode(void* data) override {
    const auto* d = static_cast<MovieDefKeyData*>(data);
    uint64_t x = uint64_t(reinterpret_cast<uintptr_t>(d->DataDef));
    for (unsigned i = 0; i < BindStates::kCount; ++i) {
      x ^= uint64_t(reinterpret_cast<uintptr_t>(d->States ? d->States->GetState(i) : nullptr));
    }
    return x ^ (x >> 7);
  }
  bool KeyEquals(void* data, const ResourceKey& other) override {
    if (other.GetInterface() != this) return false;
    const auto* a = static_cast<MovieDefKeyData*>(data);
    const auto* b = static_cast<MovieDefKeyData*>(other.GetData());
    if (a->DataDef != b->DataDef) return false;
    if (!a->States || !b->States) return a->States == b->States;
    return *a->States == *b->States;
  }
};

MovieDefKeyInterface gMovieDefKeyInterface;

}  // namespace

ResourceKey MakeMovieDefKey(MovieDataDef* dataDef, BindStates* bindStates) {
  auto* data = new MovieDefKeyData(dataDef, bindStates);
  if (!data) return ResourceKey();
  ResourceKey key(&gMovieDefKeyInterface, data);
  data->Release();
  return key;
}

MovieDefImpl::MovieDefImpl(MovieDataDef* dataDef, BindStates* bindStates, LoaderImpl* loader, uint32_t loadFlags)
    : dataDef_(dataDef), bindStates_(bindStates), loader_(loader), loadFlags_(loadFlags) {
  dataDef_->AddRef();
  if (bindStates_) bindStates_->AddRef();
  if (loader_) loader_->AddRef();
}

MovieDefImpl::~MovieDefImpl() {
  dataDef_->Release();
  if (bindStates_) bindStates_->Release();
  if (loader_) loader_->Release();
}

ResourceKey MovieDefImpl::GetKey() { return MakeMovieDefKey(dataDef_, bindStates_); }

int32_t MovieDefImpl::GetVersion() const { return dataDef_->GetVersion(); }
uint32_t MovieDefImpl::GetFrameCount() const { return dataDef_->GetFrameCount(); }
float MovieDefImpl::GetFrameRate() const { return dataDef_->GetFrameRate(); }
uint32_t MovieDefImpl::GetLoadingFrame() const { return dataDef_->GetLoadingFrame(); }
uint32_t MovieDefImpl::GetSWFFlags() const { return dataDef_->GetSWFFlags(); }
const char* MovieDefImpl::GetFileURL() const { return dataDef_->GetFileURL(); }
uint32_t MovieDefImpl::GetFileAttributes() const { return dataDef_->GetFileAttributes(); }
const ExporterInfo* MovieDefImpl::GetExporterInfo() const { return dataDef_->GetExporterInfo(); }
MemoryHeap* MovieDefImpl::GetDataHeap() const { return dataDef_->GetLoadData()->GetHeap(); }

RectF MovieDefImpl::GetFrameRect() const {
  const RectF& twips = dataDef_->GetFrameRect();
  RectF r;
  r.x1 = twips.x1 * 0.05f;
  r.y1 = twips.y1 * 0.05f;
  r.x2 = twips.x2 * 0.05f;
  r.y2 = twips.y2 * 0.05f;
  return r;
}

float MovieDefImpl::GetWidth() const {
  const RectF& r = dataDef_->GetFrameRect();
  return std::ceil((r.x2 - r.x1) * 0.05f);
}

float MovieDefImpl::GetHeight() const {
  const RectF& r = dataDef_->GetFrameRect();
  return std::ceil((r.y2 - r.y1) * 0.05f);
}

uint32_t MovieDefImpl::GetMetadata(uint8_t* buffer, uint32_t size) const {
  const MovieLoadData* data = dataDef_->GetLoadData();
  if (!buffer) return data->GetMetadataLength();
  const uint32_t n = size < data->GetMetadataLength() ? size : data->GetMetadataLength();
  if (n > 0) std::memcpy(buffer, data->GetMetadata(), n);
  return n;
}

void MovieDefImpl::WaitForLoadFinish(bool cancel) {
  MovieLoadData* data = dataDef_->GetLoadData();
  if (cancel) data->RequestCancel();
  data->WaitForLoadFinish();
}

void MovieDefImpl::WaitForFrame(uint32_t frame) { dataDef_->GetLoadData()->WaitForFrame(frame); }

bool MovieDefImpl::WaitForBindState(uint32_t bits) {
  MovieLoadData* data = dataDef_->GetLoadData();
  if (bits & Bind_LastFrame) {
    data->WaitForFrame(0xFFFFFFFFu);
    return data->GetLoadState() == MovieLoadData::Load_Finished;
  }
  data->WaitForFrame(0);
  const int32_t state = data->GetLoadState();
  return state == MovieLoadData::Load_Finished || (state < MovieLoadData::Load_Finished && data->GetLoadedFrames() > 0);
}

}  // namespace Calyxa::Orl
