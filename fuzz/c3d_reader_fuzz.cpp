// libFuzzer target: reads arbitrary bytes as a C3D file into a scene through the reader's three
// steps (open, options, read): the processor type and header block, the parameter records (the
// time code in the options step, then the labels, units and screen axes), and the point records
// of every frame in the integer or floating layout. The input's size picks whether duplicate
// names are renamed and whether hidden markers keep their last position.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_scene_context.h"
#include "fuzz/motion_fuzz_settings.h"
#include "fuzz/type_check_cache.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_c3d_reader.h"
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
                                      {ZnxMotionOptions::kRenameDuplicates, ZnxMotionOptions::kOccludedToLastValid});
  });
  ZnxScene* scene = context.FreshScene();
  ZnxStatus status;
  {
    ZnxC3dReader reader(context.Manager(), 0, &status);
    reader.SetIOSettings(settings->Get());
    if (reader.FileOpen(input.Path()) && reader.GetReadOptions(true)) {
      // A host's choices after the options step, which sets the reader's own.
      settings->Choose(0, 2, size % 4);
      reader.Read(scene);
    }
  }
  settings->Restore();
  context.Finish();
  return 0;
}
