// libFuzzer target: arbitrary bytes as an MTL material library, reached as the viewer reaches
// one: an OBJ file beside it names it with "mtllib" and takes each material it defines into use
// ("usemtl") on a face. Both files sit in a folder of this process's own, in memory where the
// system has a memory file system.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_scene_context.h"
#include "fuzz/side_file.h"
#include "fuzz/type_check_cache.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/dxfobj/znx_obj_reader.h"

namespace {

// The OBJ: a triangle for each of the first materials the library names, each in use.
std::string ObjFor(std::string_view library) {
  std::string obj = "mtllib in.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";
  size_t at = 0;
  for (int used = 0; used < 16 && (at = library.find("newmtl", at)) != std::string_view::npos; ++used) {
    at += 6;
    size_t start = library.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const size_t end = library.find_first_of(" \t\r\n", start);
    const std::string_view name = library.substr(start, end == std::string_view::npos ? end : end - start);
    if (name.empty() || name.find('\0') != std::string_view::npos) continue;
    obj += "usemtl " + std::string(name) + "\nf 1/1 2/2 3/3\n";
  }
  return obj;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  static const std::string folder = FuzzSideFolder();
  if (folder.empty()) return 0;
  static SideFile libraryFile(folder + "in.mtl", false);
  static const std::string objPath = folder + "scene.obj";
  static SideFile objFile(objPath, true);
  const std::string_view library(reinterpret_cast<const char*>(data), size);
  if (!libraryFile.Write(library) || !objFile.Write(ObjFor(library))) return 0;
  FuzzSceneContext& context = FuzzSceneContext::Get();
  ZnxScene* scene = context.FreshScene();
  {
    ZnxStatus status;
    ZnxObjReader reader(context.Manager(), 0, &status);
    if (reader.FileOpen(objPath.c_str())) reader.Read(scene);
    reader.FileClose();
  }
  context.Finish();
  return 0;
}
