/*
 * Adapts ZnxAlembicImporter to the cache object's Alembic source interface. Each override forwards
 * to the importer, which is created on the first Open. Without an importer, each call answers 0 or
 * false, or leaves its outputs untouched. Registering installs ZnxNewAlembicCacheSource as the
 * cache's factory.
 */
#include "sdk/formats/alembic/znx_alembic_cache_source.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/alembic/znx_alembic_importer.h"
#include "sdk/shading/znx_cache.h"

namespace {

class AlembicCacheSource final : public ZnxCacheAlembicSource {
 public:
  bool Open(const char* path) override {
    if (!path) return false;
    // A second Open without a Close in between reuses the same importer.
    if (!mImporter) mImporter = ZnxNew<ZnxAlembicImporter>();
    return mImporter && mImporter->Open(path);
  }
  void Close() override {
    // Deletes and nulls the importer, so the destructor's Close and any later calls see none, and
    // the next Open makes a new one.
    ZnxDelete(mImporter);
    mImporter = nullptr;
  }
  ~AlembicCacheSource() override { Close(); }

  int32_t GetChannelCount() override { return mImporter ? mImporter->GetChannelCount() : 0; }
  bool GetChannelIndex(const char* name, int32_t& index) override {
    return mImporter && mImporter->GetChannelIndex(name, index);
  }
  bool GetChannelName(int32_t index, ZnxString& name) override {
    return mImporter && mImporter->GetChannelName(index, name);
  }
  int32_t GetChannelSampleCount(int32_t index) override {
    return mImporter ? mImporter->GetChannelSampleCount(index) : 0;
  }
  // With no importer, start and stop keep the caller's values.
  void GetTimeRange(int32_t index, ZnxTime& start, ZnxTime& stop) override {
    if (mImporter) mImporter->GetChannelTimeRange(index, start, stop);
  }
  int32_t GetChannelSize(int32_t index) override { return mImporter ? mImporter->GetChannelElementSize(index) : 0; }
  int32_t GetChannelComponents(int32_t index) override { return mImporter ? mImporter->GetChannelExtent(index) : 0; }
  int32_t GetChannelPointCount(int32_t index) override {
    return mImporter ? mImporter->GetChannelValueCount(index) : 0;
  }
  bool GetChannelFlag(int32_t index) override { return mImporter && mImporter->IsChannelFloat(index); }
  bool ReadChannel(int32_t index, float* buffer, int32_t points, ZnxTime time) override {
    // A null buffer fails here before the importer is asked.
    return mImporter && buffer && mImporter->ReadChannelSample(index, buffer, points, time);
  }

 private:
  ZnxAlembicImporter* mImporter = nullptr;
};

}  // namespace

ZnxCacheAlembicSource* ZnxNewAlembicCacheSource() { return ZnxNew<AlembicCacheSource>(); }

void ZnxRegisterAlembicCacheSource() { ZnxSetCacheAlembicSourceFactory(&ZnxNewAlembicCacheSource); }
