/*
 * Keeps the subdivision levels as mesh pointers in an array sized by InitSubdivLevel. The base and
 * finest pointers are cached from levels 0 and count - 1. The setters write into the array only
 * where it has room and then refresh those caches. Lookups always read through the array.
 */
#include "sdk/geometry/znx_subdiv.h"

#include "sdk/scene/znx_node.h"

ZNX_OBJECT_IMPLEMENT(ZnxSubDiv)

// Every lookup below is bounded by the level array: LevelCount and CurrentLevel may come from
// a file, and the array never holds more entries than the last accepted level count.

bool ZnxSubDiv::InitSubdivLevel(int32_t levelCount, int32_t settingA, int32_t settingB) {
  if (levelCount < 1 || levelCount > kMaxLevelCount) return false;
  mLevelCount = levelCount;
  mSettingA = settingA;
  mSettingB = settingB;
  // Growing the array adds empty levels and shrinking drops the top ones. For example, going from
  // [A, B, C] to 2 levels makes B the finest mesh.
  mLevels.Resize(levelCount);
  mBaseMesh = GetLevel(0);
  mFinestMesh = GetLevel(levelCount - 1);
  return true;
}

ZnxMesh* ZnxSubDiv::GetBaseMesh() const { return GetLevel(0); }

ZnxMesh* ZnxSubDiv::GetFinestMesh() const { return GetLevel(mLevelCount - 1); }

ZnxMesh* ZnxSubDiv::GetFinestOrBaseMesh() const {
  // The cached finest pointer only decides which level to read; the mesh itself comes from the
  // array.
  return mFinestMesh ? GetFinestMesh() : GetBaseMesh();
}

ZnxMesh* ZnxSubDiv::GetMesh(int32_t level) const { return level > 0 ? GetLevel(level) : nullptr; }

bool ZnxSubDiv::SetBaseMesh(ZnxMesh* mesh) {
  if (mLevels.GetCount() >= 1) mLevels[0] = mesh;
  mBaseMesh = GetLevel(0);
  return true;
}

bool ZnxSubDiv::SetFinestMesh(ZnxMesh* mesh) {
  // Before InitSubdivLevel nothing is stored, yet the call still returns true.
  const bool room = mLevelCount >= 1 && mLevels.GetCount() >= mLevelCount;
  if (room) mLevels[mLevelCount - 1] = mesh;
  mFinestMesh = room ? GetLevel(mLevelCount - 1) : nullptr;
  return true;
}

void ZnxSubDiv::SetMesh(int32_t level, ZnxMesh* mesh) {
  if (level < 0 || level >= mLevelCount) return;
  if (level < mLevels.GetCount()) mLevels[level] = mesh;
  mCurrentLevel = level;
}

ZnxSubDiv* ZnxNode::GetSubdiv() const {
  return static_cast<ZnxSubDiv*>(
      SearchAttributeOfType(ZnxNodeAttribute::eSubDiv, ZnxSubDiv::ClassId, ZnxGeometry::ClassId));
}
