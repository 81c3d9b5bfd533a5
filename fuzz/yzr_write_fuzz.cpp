// libFuzzer target: reads arbitrary bytes as a YZR file and, when the read succeeds, writes the
// scene back as a YZR file with the writer and reads that again. Scenes from damaged files
// reach every conversion of the writer (names, meshes, materials, texture copies, lights,
// cameras, key-framer tracks), and what it writes must read back.
//
// The written file and any texture copies go into one private folder of the process, emptied
// after each input; the toolkit's per-thread state must be idle after each, as in the reader's
// target.

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_scene_context.h"
#include "fuzz/type_check_cache.h"
#include "fuzz/yzr_fuzz_support.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/yzr/znx_yzr_writer.h"
#include "sdk/scene/znx_scene.h"

namespace {

// The folder, made at the first input and removed (empty, as every input leaves it) at exit.
const std::string& OutputFolder() {
  static const struct Folder {
    Folder() {
      char pattern[] = "/tmp/yzr-write-fuzz-XXXXXX";
      const char* made = mkdtemp(pattern);
      path = made ? made : "";
    }
    ~Folder() {
      if (!path.empty()) rmdir(path.c_str());
    }
    std::string path;
  } folder;
  return folder.path;
}

void EmptyOutputFolder() {
  DIR* folder = opendir(OutputFolder().c_str());
  if (!folder) return;
  while (dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") unlink((OutputFolder() + "/" + name).c_str());
  }
  closedir(folder);
}

void WriteAndReadBack(FuzzSceneContext& context, const uint8_t* data, size_t size) {
  FuzzInputFile input(data, size);
  if (!input.IsOpen() || OutputFolder().empty()) return;
  ZnxScene* scene = context.FreshScene();
  if (!YzrFuzzRead(context, scene, input.Path())) return;
  const std::string output = OutputFolder() + "/out.yzr";
  ZnxStatus status;
  bool written = false;
  {
    ZnxYzrWriter writer(context.Manager(), 0, &status);
    written = writer.FileCreate(output.c_str()) && writer.Write(scene);
    writer.FileClose();
  }
  if (written && !YzrFuzzRead(context, context.FreshScene(), output.c_str())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  FuzzSceneContext& context = FuzzSceneContext::Get([](FuzzSceneContext& made) { made.KeepClassTemplates(); });
  WriteAndReadBack(context, data, size);
  EmptyOutputFolder();
  if (!YzrToolkitIsIdle()) std::abort();
  context.Finish();
  return 0;
}
