// libFuzzer target: reads arbitrary bytes as an HTR file into a scene through the reader's three
// steps (open, options, read): the header alone, then the header, hierarchy and base positions
// again, the segments' nodes with their base transforms and end nodes, the frame sections as
// keys, the filters after them and the rest pose, or the rollback of a read that fails. The
// input's size picks the reference node, where the base translation and rotation go, and the
// rotation filter.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_scene_context.h"
#include "fuzz/motion_fuzz_settings.h"
#include "fuzz/type_check_cache.h"
#include "sdk/animation/filters/znx_filter_settings.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_htr_reader.h"
#include "sdk/formats/motion/znx_motion_options.h"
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
                                      {ZnxMotionOptions::kHtrCreateReferenceNode, ZnxMotionOptions::kHtrBaseTInOffset,
                                       ZnxMotionOptions::kHtrBaseRInPrerotation});
  });
  ZnxScene* scene = context.FreshScene();
  SetRotationFilterMode(int32_t(size % 3));
  ZnxStatus status;
  {
    ZnxHtrReader reader(context.Manager(), 0, &status);
    reader.SetIOSettings(settings->Get());
    if (reader.FileOpen(input.Path()) && reader.GetReadOptions(true)) {
      // A host's choices after the options step, which sets the reader's own.
      settings->Choose(0, 3, (size / 3) % 8);
      reader.Read(scene);
    }
  }
  settings->Restore();
  ResetFilterSettings();
  context.Finish();
  return 0;
}
