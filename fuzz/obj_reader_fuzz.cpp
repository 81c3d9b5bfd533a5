// libFuzzer target: reads arbitrary bytes as an OBJ file into a scene (statements, groups,
// meshes and free-form surfaces; no material library is reachable from a fuzz input).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sdk/foundation/znx_status.h"
#include "sdk/formats/dxfobj/znx_obj_reader.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZnxManager* manager = ZnxManager::Create();
  if (!manager) return 0;
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  ZnxStatus status;
  {
    ZnxObjReader reader(manager, 0, &status);
    reader.ReadText(std::string_view(reinterpret_cast<const char*>(data), size), scene);
  }
  manager->Destroy();
  return 0;
}
