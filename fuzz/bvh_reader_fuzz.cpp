// libFuzzer target: reads arbitrary bytes as a BVH file into a scene through the reader's three
// steps (open, options, read): the hierarchy, the motion header, the joints' nodes, limits and
// keys, and the rotation filter after them. The input's size picks the rotation filter (none,
// gimbal killer, unroll) and whether a reference node is made, so each seed reaches all of them
// as it grows.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_scene_context.h"
#include "fuzz/motion_fuzz_settings.h"
#include "fuzz/type_check_cache.h"
#include "sdk/animation/filters/znx_filter_settings.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_bvh_reader.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  FuzzInputFile input(data, size);
  if (!input.IsOpen()) return 0;
  static FuzzMotionSettings* settings = nullptr;
  FuzzSceneContext& context = FuzzSceneContext::Get([](FuzzSceneContext& made) {
    made.KeepClassTemplates();
    settings = new FuzzMotionSettings(made.Manager(),
                                      {"Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode"});
  });
  ZnxScene* scene = context.FreshScene();
  settings->Choose(0, 1, (size / 3) % 2 == 0 ? 0 : 1);
  SetRotationFilterMode(int32_t(size % 3));
  ZnxStatus status;
  {
    ZnxBvhReader reader(context.Manager(), 0, &status);
    reader.SetIOSettings(settings->Get());
    if (reader.FileOpen(input.Path()) && reader.GetReadOptions(true)) reader.Read(scene);
  }
  settings->Restore();
  ResetFilterSettings();
  context.Finish();
  return 0;
}
