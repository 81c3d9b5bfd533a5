// libFuzzer target: reads arbitrary bytes as an Alembic archive, through the reader plug-in's
// open and the importer's whole read into a scene, then opens it again as a point cache and
// reads every array channel of every object at three times.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_scene_context.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/formats/alembic/znx_alembic_importer.h"
#include "sdk/formats/alembic/znx_alembic_object_wrapper.h"
#include "sdk/formats/alembic/znx_alembic_reader.h"
#include "sdk/scene/znx_scene.h"

namespace {

// A cache reader sizes its buffer from the channel; beyond this the target skips the read.
constexpr int32_t kMaxValues = 1 << 20;

void ReadChannels(const char* path) {
  ZnxAlembicImporter importer;
  if (!importer.Open(path)) return;
  std::vector<float> buffer;
  for (int32_t i = 0; i < importer.GetObjectCount(); ++i) {
    const ZnxAlembicObjectHandle* handle = importer.GetHandle(i);
    if (!handle || !handle->GetObjectReader()) continue;
    const std::string object = handle->GetObjectReader()->fullName;
    for (int32_t p = 0; p < handle->GetArrayPropertyCount(); ++p) {
      int32_t channel = -1;
      const std::string name = object + "[" + handle->GetArrayProperty(p).getName() + "]";
      if (!importer.GetChannelIndex(name.c_str(), channel)) continue;
      ZnxTime start, end;
      importer.GetChannelTimeRange(channel, start, end);
      const int32_t count = importer.GetChannelValueCount(channel);
      const int32_t extent = importer.GetChannelExtent(channel);
      if (count < 0 || count > kMaxValues || extent < 0 || extent > 3) continue;
      buffer.resize(size_t(count) * 3 + 1);
      for (const ZnxTime& time : {start, end, ZnxTime((start.Get() / 2) + (end.Get() / 2))}) {
        importer.ReadChannelSample(channel, buffer.data(), count, time);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSceneContext& context = FuzzSceneContext::Get([](FuzzSceneContext& made) { made.KeepClassTemplates(); });
  FuzzInputFile input(data, size);
  if (!input.IsOpen()) return 0;
  {
    ZnxStatus status;
    ZnxAlembicReader reader(context.Manager(), 0, &status);
    if (reader.FileOpen(input.Path())) reader.Read(context.FreshScene());
    reader.FileClose();
  }
  ReadChannels(input.Path());
  context.Finish();
  return 0;
}
