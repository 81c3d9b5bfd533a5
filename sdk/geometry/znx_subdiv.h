#pragma once
// A subdivision surface: it subdivides nothing itself, but keeps one mesh per subdivision
// level (level 0 the base cage, the last level the finest mesh), the number of levels, the
// level in use and a smoothness value. The meshes stay owned by their scene.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/geometry/znx_geometry.h"

class ZnxMesh;

class ZnxSubDiv : public ZnxGeometry {
  ZNX_OBJECT_DECLARE(ZnxSubDiv);

 public:
  // Level counts come from files: more levels than this are refused.
  static constexpr int32_t kMaxLevelCount = 255;

  int32_t GetAttributeType() const override { return eSubDiv; }

  // Stores the three values and sizes the level array to levelCount, keeping the entries that
  // still fit. False, with nothing changed, for a count outside 1..kMaxLevelCount.
  bool InitSubdivLevel(int32_t levelCount, int32_t settingA, int32_t settingB);

  int32_t GetLevelCount() const { return mLevelCount; }
  int32_t GetCurrentLevel() const { return mCurrentLevel; }
  void SetCurrentLevel(int32_t level) { mCurrentLevel = level; }
  int32_t GetSmoothness() const { return mSmoothness; }
  void SetSmoothness(int32_t value) { mSmoothness = value; }
  int32_t GetSettingA() const { return mSettingA; }
  void SetSettingA(int32_t value) { mSettingA = value; }
  int32_t GetSettingB() const { return mSettingB; }
  void SetSettingB(int32_t value) { mSettingB = value; }

  ZnxMesh* GetBaseMesh() const;
  ZnxMesh* GetFinestMesh() const;
  // The finest mesh when one is set, otherwise the base mesh.
  ZnxMesh* GetFinestOrBaseMesh() const;
  // Levels 1 and up; null for level 0 (see GetBaseMesh) and out of range.
  ZnxMesh* GetMesh(int32_t level) const;
  bool SetBaseMesh(ZnxMesh* mesh);
  bool SetFinestMesh(ZnxMesh* mesh);
  // Nothing for a level outside 0..LevelCount-1; otherwise stores the mesh and makes the
  // level current.
  void SetMesh(int32_t level, ZnxMesh* mesh);

 protected:
  ZnxSubDiv(ZnxManager* manager, const char* name) : ZnxGeometry(manager, name) {}
  ~ZnxSubDiv() override = default;

 private:
  ZnxMesh* GetLevel(int32_t level) const { return mLevels.GetAt(level); }

  ZnxArray<ZnxMesh*> mLevels;
  ZnxMesh* mBaseMesh = nullptr;
  ZnxMesh* mFinestMesh = nullptr;
  int32_t mCurrentLevel = 0;
  int32_t mLevelCount = 0;
  int32_t mSettingA = 0;
  int32_t mSettingB = 0;
  int32_t mSmoothness = 0;
};
