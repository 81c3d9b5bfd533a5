// libFuzzer target: reads arbitrary bytes as a YZR file, through the chunk toolkit's database
// loading and the reader's whole import (meshes, materials, lights, cameras, key-framer).
//
// The toolkit keeps per-thread state between reads: its table of open files, the current file,
// the key-framer's node list and the status it reports to. After each input the target checks
// that the read left none of it behind, so the next input reads as in a new process. (It used
// to import a good file after every input for that; the second import and its scene clear were
// two thirds of each run, and libFuzzer's bookkeeping of the good file's edges most of that.
// The good file is a seed instead.)

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_scene_context.h"
#include "fuzz/type_check_cache.h"
#include "fuzz/yzr_fuzz_support.h"

namespace {

void ImportYzr(FuzzSceneContext& context, const uint8_t* data, size_t size) {
  FuzzInputFile input(data, size);
  if (!input.IsOpen()) return;
  YzrFuzzRead(context, context.FreshScene(), input.Path());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  FuzzSceneContext& context = FuzzSceneContext::Get([](FuzzSceneContext& made) { made.KeepClassTemplates(); });
  ImportYzr(context, data, size);
  if (!YzrToolkitIsIdle()) std::abort();
  context.Finish();
  return 0;
}
