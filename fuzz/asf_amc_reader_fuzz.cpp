// libFuzzer target: reads arbitrary bytes as an Acclaim skeleton (ASF) and, after the first NUL
// byte, its motion (AMC), both through their readers with one IO settings object as a host
// would: the skeleton's sections, bones and hierarchy, its nodes, then the motion's frames and
// keys on them. The input's size picks the options (DOF-less bones kept, limits, where the rest
// pose goes) and the rotation filter, so each seed reaches all of them as it grows.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_scene_context.h"
#include "fuzz/motion_fuzz_settings.h"
#include "fuzz/type_check_cache.h"
#include "sdk/animation/filters/znx_filter_settings.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_amc_reader.h"
#include "sdk/formats/motion/znx_asf_reader.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"

namespace {

std::vector<std::string> AcclaimOptions() {
  std::vector<std::string> paths;
  for (const char* group : {"Acclaim_ASF", "Acclaim_AMC"}) {
    for (const char* name : {"MotionDummyNodes", "MotionLimits", "MotionBaseTInOffset", "MotionBaseRInPrerotation",
                             "MotionCreateReferenceNode"}) {
      paths.push_back(std::string("Import|AdvOptGrp|FileFormat|") + group + "|" + name);
    }
  }
  return paths;
}

template <typename Reader>
void ReadFile(ZnxManager* manager, ZnxIOSettings* settings, ZnxScene* scene, const uint8_t* data, size_t size) {
  FuzzInputFile input(data, size);
  if (!input.IsOpen()) return;
  ZnxStatus status;
  Reader reader(manager, 0, &status);
  reader.SetIOSettings(settings);
  if (reader.FileOpen(input.Path()) && reader.GetReadOptions(true)) reader.Read(scene);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t asfSize = split ? size_t(split - data) : size;
  static FuzzMotionSettings* settings = nullptr;
  FuzzSceneContext& context = FuzzSceneContext::Get(
      [](FuzzSceneContext& made) {
        made.KeepClassTemplates();
        settings = new FuzzMotionSettings(made.Manager(), AcclaimOptions());
      });
  ZnxManager* manager = context.Manager();
  ZnxScene* scene = context.FreshScene();
  settings->Choose(0, 5, size);
  settings->Choose(5, 5, size / 32);
  SetRotationFilterMode(int32_t(size % 3));
  ReadFile<ZnxAsfReader>(manager, settings->Get(), scene, data, asfSize);
  if (split) ReadFile<ZnxAmcReader>(manager, settings->Get(), scene, split + 1, size - asfSize - 1);
  settings->Restore();
  ResetFilterSettings();
  context.Finish();
  return 0;
}
