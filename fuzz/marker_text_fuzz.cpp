// libFuzzer target: the first byte picks the format (TRC, MCD or AOA by its value modulo 3) and
// the rest is read as such a file into a scene through the reader's three steps: the header, the
// names and coordinate labels (TRC), and every frame line with its empty fields and surplus
// samples. The input's size picks whether exact zeros are hidden markers and whether hidden
// markers keep their last position.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_scene_context.h"
#include "fuzz/motion_fuzz_settings.h"
#include "fuzz/type_check_cache.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_mcd_aoa_reader.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/formats/motion/znx_trc_reader.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_scene.h"

namespace {

template <typename Reader, typename... Args>
void ReadFile(ZnxManager* manager, FuzzMotionSettings* settings, ZnxScene* scene, const char* path, size_t choice,
              Args... args) {
  ZnxStatus status;
  Reader reader(manager, 0, &status, args...);
  reader.SetIOSettings(settings->Get());
  if (reader.FileOpen(path) && reader.GetReadOptions(true)) {
    settings->Choose(0, 2, choice);
    reader.Read(scene);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  if (size == 0) return 0;
  FuzzInputFile input(data + 1, size - 1);
  if (!input.IsOpen()) return 0;
  static FuzzMotionSettings* settings = nullptr;
  FuzzSceneContext& context = FuzzSceneContext::Get([](FuzzSceneContext& made) {
    made.KeepClassTemplates();
    settings = new FuzzMotionSettings(made.Manager(), {ZnxMotionOptions::kExactZeroAsOccluded,
                                                       ZnxMotionOptions::kOccludedToLastValid});
  });
  ZnxScene* scene = context.FreshScene();
  switch (data[0] % 3) {
    case 0:
      ReadFile<ZnxTrcReader>(context.Manager(), settings, scene, input.Path(), size % 4);
      break;
    case 1:
      ReadFile<ZnxMcdAoaReader>(context.Manager(), settings, scene, input.Path(), size % 4, true);
      break;
    default:
      ReadFile<ZnxMcdAoaReader>(context.Manager(), settings, scene, input.Path(), size % 4, false);
      break;
  }
  settings->Restore();
  context.Finish();
  return 0;
}
