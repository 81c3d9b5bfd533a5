// libFuzzer target: opens arbitrary bytes as a Collada file and reads it into a scene (the
// parse with its limits, the library index, nodes and instances, transforms, geometries).

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_scene_context.h"
#include "fuzz/type_check_cache.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  FuzzInputFile input(data, size);
  if (!input.IsOpen()) return 0;
  // The reader's messages go to the notification, as in the viewer.
  FuzzSceneContext& context = FuzzSceneContext::Get(
      [](FuzzSceneContext& made) { ZnxUserNotification::Create(made.Manager(), "", ""); });
  {
    ZnxStatus status;
    ZnxColladaReader reader(context.Manager(), 0, &status);
    // The scene is taken only for a document that parsed: most inputs do not, and clearing an
    // untouched scene (its settings made afresh, its cameras restored) cost more than the
    // parse. What the open makes is the reader's own and goes with it; Finish() clears the
    // scene all the same if anything is left in the manager.
    if (reader.FileOpen(input.Path())) reader.Read(context.FreshScene());
  }
  // The messages go with the input: kept, they grew the heap with every input, and libFuzzer
  // then checked the whole heap for leaks after nearly every one (most of a run's time).
  context.Manager()->GetUserNotification()->Initialize();
  context.Finish();
  return 0;
}
