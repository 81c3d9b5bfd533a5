#pragma once
// Applies a ZnxRenamingStrategy set up for one numbered mode to the objects of a scene:
// nodes, node attributes, poses, global settings, materials, textures, videos, deformers,
// sub-deformers and constraints, each class on its own (names clash only within a class).
// Writers run mode 3 before writing.

#include <cstdint>

class ZnxScene;
class ZnxRenamingStrategy;

class ZnxSceneNameConverter {
 public:
  explicit ZnxSceneNameConverter(ZnxScene* scene) : mScene(scene) {}
  virtual ~ZnxSceneNameConverter() = default;
  ZnxSceneNameConverter(const ZnxSceneNameConverter&) = delete;
  ZnxSceneNameConverter& operator=(const ZnxSceneNameConverter&) = delete;

  // Modes 1-4, 6, 7, 10-13, 16 and 17; any other mode changes nothing.
  void SetMode(int32_t mode);

 private:
  ZnxRenamingStrategy* mStrategy = nullptr;
  ZnxScene* mScene;
};
