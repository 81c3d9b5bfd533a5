// libFuzzer target: reads arbitrary bytes as an OBJ file into a scene (statements, groups,
// meshes and free-form surfaces; no material library is reachable from a fuzz input).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_scene_context.h"
#include "fuzz/type_check_cache.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/dxfobj/znx_obj_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  FuzzSceneContext& context = FuzzSceneContext::Get();
  ZnxScene* scene = context.FreshScene();
  {
    ZnxStatus status;
    ZnxObjReader reader(context.Manager(), 0, &status);
    reader.ReadText(std::string_view(reinterpret_cast<const char*>(data), size), scene);
  }
  context.Finish();
  return 0;
}
