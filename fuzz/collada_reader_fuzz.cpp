// libFuzzer target: opens arbitrary bytes as a Collada file and reads it into a scene (the
// parse with its limits, the library index, nodes and instances, transforms, geometries).

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInputFile input(data, size);
  if (!input.IsOpen()) return 0;
  ZnxManager* manager = ZnxManager::Create();
  if (!manager) return 0;
  // The reader's messages go to the notification, as in the viewer.
  ZnxUserNotification::Create(manager, "", "");
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  ZnxStatus status;
  {
    ZnxColladaReader reader(manager, 0, &status);
    if (reader.FileOpen(input.Path())) reader.Read(scene);
  }
  manager->Destroy();
  return 0;
}
