// libFuzzer target: reads arbitrary bytes as a DXF file into a scene, through every section,
// table, block and entity reader. The input's size picks the object derivation (by layer, by
// entity, by block) and welding, so each seed reaches all of them as it grows. Block inserts
// are held to small limits: a run is about faults, not about how far a drawing may multiply.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_scene_context.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/dxf/znx_dxf_reader.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInputFile input(data, size);
  if (!input.IsOpen()) return 0;
  static ZnxIOSettings* settings = nullptr;
  FuzzSceneContext& context = FuzzSceneContext::Get(
      [](FuzzSceneContext& made) { settings = ZnxIOSettings::Create(made.Manager(), "IOSRoot"); });
  ZnxScene* scene = context.FreshScene();
  settings->SetEnumProp("Import|AdvOptGrp|Dxf|ObjectDerivation", int32_t(size % 3));
  settings->SetBoolProp("Import|AdvOptGrp|Dxf|WeldVertices", (size / 3) % 2 == 0);
  {
    ZnxStatus status;
    ZnxDxfReader reader(context.Manager(), 0, &status);
    reader.SetIOSettings(settings);
    reader.SetInsertLimits(2000, int64_t(4) << 20);
    if (reader.FileOpen(input.Path())) reader.Read(scene);
  }
  context.Finish();
  return 0;
}
