#pragma once
// Seeds of the writers: what the OBJ, DXF and ASF/AMC writers make of seeds of their readers'
// targets joins those targets' seeds (the BVH writer's already does, as printed.bvh); then every
// seed of the four reader targets, behind its format's byte, is a seed of format_write_fuzz.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace FormatWriteSeeds {

// The names of the files of a folder, sorted.
inline std::vector<std::string> FilesOf(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The node the skeleton writers export: the first skeleton node down the chain of first
// children (a reader's reference node above it would make the ASF writer refuse a "root" bone
// below the exported node), else the first node below the root.
inline void SelectExportedNode(ZnxScene* scene) {
  ZnxNode* root = scene->GetRootNode();
  ZnxNode* first = root && root->GetChildCount() > 0 ? root->GetChild(0) : nullptr;
  ZnxNode* node = first;
  while (node && !node->GetSkeleton() && node->GetChildCount() > 0) node = node->GetChild(0);
  if (node && node->GetSkeleton()) first = node;
  if (first) first->SetSelected(true);
}

// Reads the files (with one settings object) and writes the scene to the outputs (with
// another), the exported node selected and two frames asked; false when a step
// fails.
inline bool ReadAndWrite(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  ZnxIOSettings* read = ZnxIOSettings::Create(manager, "IOSRoot");
  ZnxIOSettings* write = ZnxIOSettings::Create(manager, "IOSRoot");
  bool ok = true;
  for (const std::string& input : inputs) {
    ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
    ok = ok && importer->Initialize(input.c_str(), -1, read) && importer->Import(scene);
    importer->Destroy();
  }
  if (ok) SelectExportedNode(scene);
  for (const std::string& output : outputs) {
    ZnxExporter* exporter = ZnxExporter::Create(manager, "exporter");
    ok = ok && exporter->Initialize(output.c_str(), -1, write) && exporter->GetExportOptions();
    if (ok) {
      write->SetIntProp(ZnxMotionOptions::kExportFrameCount, 2);
      write->SetTimeProp(ZnxMotionOptions::kExportStart, ZnxTime(0));
      ok = exporter->Export(scene);
    }
    exporter->Destroy();
  }
  manager->Destroy();
  return ok;
}

template <typename StoreF, typename ReadF>
bool Write(const std::string& corpus, const std::string& scratch, StoreF Store, ReadF ReadAll) {
  bool ok = true;
  // OBJ and DXF: a reader seed written back.
  const struct {
    const char* folder;
    const char* seed;
    const char* extension;
  } geometry[] = {{"obj_reader_fuzz", "two_groups.obj", "obj"}, {"dxf_reader_fuzz", "polyface.dxf", "dxf"}};
  for (const auto& g : geometry) {
    const std::string source = scratch + "/source." + g.extension, written = scratch + "/written." + g.extension;
    const std::string bytes = ReadAll(corpus + "/" + g.folder + "/" + g.seed);
    ok = !bytes.empty() && Store(scratch, std::string("source.") + g.extension, bytes) &&
         ReadAndWrite({source}, {written}) && Store(corpus + "/" + g.folder, std::string("written.") + g.extension,
                                                    ReadAll(written)) &&
         ok;
    unlink(source.c_str());
    unlink(written.c_str());
  }
  // ASF and AMC: the skeleton and its motion of a seed, written as a pair.
  const std::string pair = ReadAll(corpus + "/asf_amc_reader_fuzz/arm.asf-amc");
  const size_t split = pair.find('\0');
  const std::string asf = scratch + "/source.asf", amc = scratch + "/source.amc";
  const std::string outAsf = scratch + "/written.asf", outAmc = scratch + "/written.amc";
  ok = split != std::string::npos && Store(scratch, "source.asf", pair.substr(0, split)) &&
       Store(scratch, "source.amc", pair.substr(split + 1)) && ReadAndWrite({asf, amc}, {outAsf, outAmc}) &&
       Store(corpus + "/asf_amc_reader_fuzz", "written.asf-amc", ReadAll(outAsf) + std::string(1, '\0') + ReadAll(outAmc)) &&
       ok;
  for (const std::string& path : {asf, amc, outAsf, outAmc}) unlink(path.c_str());

  // Every seed of the readers' targets, behind its format's byte.
  const char* const readers[4] = {"obj_reader_fuzz", "dxf_reader_fuzz", "bvh_reader_fuzz", "asf_amc_reader_fuzz"};
  for (int32_t format = 0; format < 4; ++format) {
    const std::string folder = corpus + "/" + readers[format];
    for (const std::string& name : FilesOf(folder)) {
      const std::string bytes = ReadAll(folder + "/" + name);
      ok = !bytes.empty() && Store(corpus + "/format_write_fuzz", name, std::string(1, char(format)) + bytes) && ok;
    }
  }
  return ok;
}

}  // namespace FormatWriteSeeds
