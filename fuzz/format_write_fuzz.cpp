// libFuzzer target: the first byte picks a format (OBJ, DXF, BVH, or an Acclaim ASF with its AMC
// after the first NUL byte); the rest is read by that format's reader through the importer, the
// scene is written back by the same format's writer through the exporter, and what was written
// is read again. The writers meet what a reader makes of any bytes: meshes with odd polygons and
// indices, materials and textures, skeletons of any shape and their takes. The files go to a
// private folder, emptied after each input.

#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/format_write_seeds.h"
#include "fuzz/fuzz_scene_context.h"
#include "fuzz/motion_fuzz_settings.h"
#include "fuzz/type_check_cache.h"
#include "sdk/animation/filters/znx_filter_settings.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

// The process's private folder for the written files.
const std::string& OutputFolder() {
  static const std::string folder = [] {
    char name[] = "/tmp/format_write_fuzz_XXXXXX";
    const char* made = mkdtemp(name);
    if (!made) std::abort();
    return std::string(made);
  }();
  return folder;
}

// Removes what the last input wrote (texture copies included).
void EmptyOutputFolder() {
  DIR* folder = opendir(OutputFolder().c_str());
  if (!folder) return;
  while (const dirent* entry = readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      unlink((OutputFolder() + "/" + entry->d_name).c_str());
    }
  }
  closedir(folder);
}

bool Import(ZnxManager* manager, ZnxIOSettings* settings, ZnxScene* scene, const char* path, const char* extension) {
  const int32_t format = manager->GetIOPluginRegistry()->FindReaderByExtension(extension);
  ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
  const bool ok = importer->Initialize(path, format, settings) && importer->Import(scene);
  importer->Destroy();
  return ok;
}

bool Export(ZnxManager* manager, ZnxIOSettings* settings, ZnxScene* scene, const std::string& path, int32_t frames) {
  ZnxExporter* exporter = ZnxExporter::Create(manager, "exporter");
  bool ok = exporter->Initialize(path.c_str(), -1, settings) && exporter->GetExportOptions();
  if (ok) {
    settings->SetIntProp(ZnxMotionOptions::kExportFrameCount, frames);
    settings->SetTimeProp(ZnxMotionOptions::kExportStart, ZnxTime(0));
    ok = exporter->Export(scene);
  }
  exporter->Destroy();
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Calyxa::Fuzz::ForgetCheckedTypes();
  static const char* const kFormats[4] = {"obj", "dxf", "bvh", "asf"};
  const char* extension = kFormats[data[0] % 4];
  const bool acclaim = data[0] % 4 == 3;
  ++data;
  --size;
  static FuzzMotionSettings* settings = nullptr;
  FuzzSceneContext& context = FuzzSceneContext::Get([](FuzzSceneContext& made) {
    made.KeepClassTemplates();
    settings = new FuzzMotionSettings(made.Manager(), {});
  });
  ZnxManager* manager = context.Manager();
  ZnxScene* scene = context.FreshScene();
  SetRotationFilterMode(int32_t(size % 3));
  // A few frames at most: the written motion is as long as the frame count asked.
  const int32_t frames = int32_t(size % 5);
  const uint8_t* split = acclaim ? static_cast<const uint8_t*>(std::memchr(data, 0, size)) : nullptr;
  const size_t first = split ? size_t(split - data) : size;
  bool read = false;
  {
    FuzzInputFile input(data, first);
    read = input.IsOpen() && Import(manager, settings->Get(), scene, input.Path(), extension);
  }
  if (read && split) {
    FuzzInputFile motion(split + 1, size - first - 1);
    read = motion.IsOpen() && Import(manager, settings->Get(), scene, motion.Path(), "amc");
  }
  if (read) {
    FormatWriteSeeds::SelectExportedNode(scene);
    const std::string written = OutputFolder() + "/out." + extension, motion = OutputFolder() + "/out.amc";
    bool ok = Export(manager, settings->Get(), scene, written, frames);
    if (ok && acclaim) ok = Export(manager, settings->Get(), scene, motion, frames);
    // What was written reads back with the same settings, into a scene of its own.
    settings->Get()->GetImportTiming().ResetTiming(ZnxMotionTimingInfo::eImport);
    ZnxScene* again = ZnxScene::Create(manager, "again");
    if (ok && Import(manager, settings->Get(), again, written.c_str(), extension) && acclaim) {
      Import(manager, settings->Get(), again, motion.c_str(), "amc");
    }
  }
  EmptyOutputFolder();
  settings->Get()->GetExportTiming().ResetTiming(ZnxMotionTimingInfo::eExport);
  settings->Restore();
  ResetFilterSettings();
  context.Finish();
  return 0;
}
