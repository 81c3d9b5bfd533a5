// libFuzzer target: reads arbitrary bytes as a YZR file, through the chunk toolkit's database
// loading and the reader's whole import (meshes, materials, lights, cameras, key-framer), then
// imports a good file in the same process, which must succeed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_scene_context.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/yzr/toolkit/yzr_test_writer.h"
#include "sdk/formats/yzr/znx_yzr_reader.h"
#include "sdk/scene/znx_scene.h"

namespace {

bool ImportYzr(FuzzSceneContext& context, const uint8_t* data, size_t size) {
  FuzzInputFile input(data, size);
  if (!input.IsOpen()) return false;
  ZnxScene* scene = context.FreshScene();
  ZnxStatus status;
  ZnxYzrReader reader(context.Manager(), 0, &status);
  reader.FileOpen(input.Path());
  const bool ok = reader.Read(scene);
  reader.FileClose();
  return ok;
}

const std::string& GoodFile() {
  using namespace yzr_test;
  static const std::string bytes =
      MeshFile({MeshObject("Box", {PointArray({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), FaceArray({{0, 1, 2}})})},
               {Node(0xB002, 0, "Box", 0xFFFF, {Track(0xB020, {{0, 0, {}, {1, 2, 3}}})})})
          .Bytes();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSceneContext& context = FuzzSceneContext::Get([](FuzzSceneContext& made) { made.KeepClassTemplates(); });
  ImportYzr(context, data, size);
  // Whatever the input did, the next import in this process starts clean.
  const std::string& good = GoodFile();
  if (!ImportYzr(context, reinterpret_cast<const uint8_t*>(good.data()), good.size())) std::abort();
  context.Finish();
  return 0;
}
