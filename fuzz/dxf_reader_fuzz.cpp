// libFuzzer target: reads arbitrary bytes as a DXF file into a scene, through every section,
// table, block and entity reader. The input's size picks the object derivation (by layer, by
// entity, by block) and welding, so each seed reaches all of them as it grows. Block inserts
// are held to small limits: a run is about faults, not about how far a drawing may multiply.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_scene_context.h"
#include "fuzz/type_check_cache.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/dxf/znx_dxf_reader.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  FuzzInputFile input(data, size);
  if (!input.IsOpen()) return 0;
  // One settings object for each choice, set once: setting a value away from its default and
  // back made and freed its entry, so every other input ended with more blocks than it freed
  // and libFuzzer ran it again for a leak check.
  static ZnxIOSettings* settings[3][2] = {};
  FuzzSceneContext& context = FuzzSceneContext::Get([](FuzzSceneContext& made) {
    for (int32_t derivation = 0; derivation < 3; ++derivation) {
      for (int32_t weld = 0; weld < 2; ++weld) {
        ZnxIOSettings* choice = ZnxIOSettings::Create(made.Manager(), "IOSRoot");
        choice->SetEnumProp("Import|AdvOptGrp|Dxf|ObjectDerivation", derivation);
        choice->SetBoolProp("Import|AdvOptGrp|Dxf|WeldVertices", weld == 1);
        settings[derivation][weld] = choice;
      }
    }
  });
  ZnxScene* scene = context.FreshScene();
  {
    ZnxStatus status;
    ZnxDxfReader reader(context.Manager(), 0, &status);
    reader.SetIOSettings(settings[size % 3][(size / 3) % 2 == 0 ? 1 : 0]);
    reader.SetInsertLimits(2000, int64_t(4) << 20);
    if (reader.FileOpen(input.Path())) reader.Read(scene);
  }
  context.Finish();
  return 0;
}
