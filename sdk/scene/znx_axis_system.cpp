/*
 * Builds and compares axis systems, each stored as six integers: the up, front and coordinate axis
 * indexes 0 to 2, each with a sign. These integers are turned into orientation matrices and scene
 * conversions. The three-argument constructor derives the coordinate axis and its sign from up,
 * front and handedness, and the preset and default constructors both lead into it. GetBasis gives
 * each system a signed-permutation matrix, and GetConversionMatrix composes the target basis with
 * the inverse of the source basis. ConvertScene and ConvertSceneWithRoot read the source system
 * from the scene's global settings, push the conversion into node transforms and pose matrices,
 * and store the new system in the settings last.
 */
#include "sdk/scene/znx_axis_system.h"

#include <cstdlib>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_pose.h"

namespace {

struct PresetArguments {
  int32_t mUp;
  int32_t mFront;
  int32_t mSystem;
};

// Entry 0, {3, -2, 0}, gives Z up, front -Y and coordinate +X. Entry 3, {2, 2, 0}, gives Y up,
// front +Z and coordinate +X, which equals the member defaults.
constexpr PresetArguments kPresets[] = {
    {3, -2, 0}, {2, 2, 0}, {3, -2, 0}, {2, 2, 0}, {2, 2, 0}, {2, 2, 1}, {2, 2, 1},
};
constexpr int32_t kPresetCount = sizeof(kPresets) / sizeof(kPresets[0]);
constexpr int32_t kDefaultPreset = 3;

// Matches the constructor's indexing: abs(up) from 1 to 3 picks one of three axes, abs(front) of 1
// or 2 picks one of the two left, and zero is excluded for both.
bool InDomain(int32_t up, int32_t front, int32_t system) {
  return up >= -3 && up <= 3 && up != 0 && front >= -2 && front <= 2 && front != 0 &&
         (system == ZnxAxisSystem::eRightHanded || system == ZnxAxisSystem::eLeftHanded);
}

ZnxGlobalSettings* SettingsOf(ZnxScene* scene) {
  return scene ? scene->GetGlobalSettings() : nullptr;
}

ZnxNode* RootOf(ZnxScene* scene) { return scene ? scene->GetRootNode() : nullptr; }

ZnxVector4 ReadVector(const ZnxProperty& property) {
  ZnxVector3 value;
  property.Get(&value, 14);
  return ZnxVector4(value[0], value[1], value[2], 0.0);
}

void WriteVector(ZnxProperty& property, const ZnxVector4& value) {
  const ZnxVector3 triple(value[0], value[1], value[2]);
  property.Set(&triple, 14, true);
}

}  // namespace

ZnxAxisSystem::ZnxAxisSystem(int32_t up, int32_t front, int32_t coordinateSystem) {
  // Arguments outside their domains would index past the axis list.
  if (!InDomain(up, front, coordinateSystem)) return;
  int32_t remaining[3] = {0, 1, 2};
  mUpAxis = remaining[std::abs(up) - 1];
  mUpSign = up < 0 ? -1 : 1;
  int32_t others[2];
  int32_t count = 0;
  for (int32_t axis : remaining) {
    if (axis != mUpAxis) others[count++] = axis;
  }
  // Front +-1 makes the lower remaining axis the front and the higher one the coordinate axis, and
  // +-2 does the reverse. For example, up 2 leaves {0, 2}, so front 2 gives front axis 2 and
  // coordinate axis 0.
  const bool first = std::abs(front) == 1;
  mFrontAxis = first ? others[0] : others[1];
  mFrontSign = front < 0 ? -1 : 1;
  mCoordAxis = first ? others[1] : others[0];
  // Every factor below is +-1: the up and front signs, -1 when the up and front axes are adjacent,
  // -1 when the up axis is the lower one, and -1 for left-handed. Traced for up 2, front 2,
  // right-handed: e = 1 - 2 = -1, so (-1)(-1) gives coordinate sign +1.
  const int32_t e = mUpAxis - mFrontAxis;
  // Formed in single precision and truncated, as stored files expect.
  const float sign = static_cast<float>(mUpSign) * static_cast<float>(mFrontSign) *
                     (std::abs(e) == 1 ? -1.0f : 1.0f) * (e < 0 ? -1.0f : 1.0f) *
                     (coordinateSystem == eRightHanded ? 1.0f : -1.0f);
  mCoordSign = static_cast<int32_t>(sign);
}

ZnxAxisSystem::ZnxAxisSystem(int32_t preset) {
  // Any index outside 0 to 6 falls back to preset 3, Y up.
  const int32_t index = (preset >= 0 && preset < kPresetCount) ? preset : kDefaultPreset;
  *this = ZnxAxisSystem(kPresets[index].mUp, kPresets[index].mFront, kPresets[index].mSystem);
}

ZnxAxisSystem::ZnxAxisSystem() : ZnxAxisSystem(kDefaultPreset) {}

bool ZnxAxisSystem::operator==(const ZnxAxisSystem& other) const {
  return mUpAxis == other.mUpAxis && mUpSign == other.mUpSign &&
         mFrontAxis == other.mFrontAxis && mFrontSign == other.mFrontSign &&
         mCoordAxis == other.mCoordAxis && mCoordSign == other.mCoordSign;
}

void ZnxAxisSystem::SetAxes(int32_t upAxis, int32_t upSign, int32_t frontAxis, int32_t frontSign,
                            int32_t coordAxis, int32_t coordSign) {
  mUpAxis = upAxis;
  mUpSign = upSign;
  mFrontAxis = frontAxis;
  mFrontSign = frontSign;
  mCoordAxis = coordAxis;
  mCoordSign = coordSign;
}

bool ZnxAxisSystem::HasDistinctAxes() const {
  const auto valid = [](int32_t axis) { return axis >= 0 && axis <= 2; };
  return valid(mUpAxis) && valid(mFrontAxis) && valid(mCoordAxis) && mUpAxis != mFrontAxis &&
         mUpAxis != mCoordAxis && mFrontAxis != mCoordAxis;
}

void ZnxAxisSystem::GetBasis(ZnxAffineMatrix& basis) const {
  // An invalid system takes the default's basis instead. The default has axes 1, 2 and 0, so it
  // always passes this check and the recursion stops after one step.
  if (!HasDistinctAxes()) {
    ZnxAxisSystem().GetBasis(basis);
    return;
  }
  basis.SetIdentity();
  ZnxVector4 rows[3];
  // For Z up, front -Y and coordinate +X, the rows are (1,0,0), (0,0,1) and (0,-1,0). The default
  // Y-up system gives the identity.
  rows[0][mCoordAxis] = mCoordSign < 0 ? -1.0 : 1.0;
  rows[1][mUpAxis] = mUpSign < 0 ? -1.0 : 1.0;
  rows[2][mFrontAxis] = mFrontSign < 0 ? -1.0 : 1.0;
  for (int i = 0; i < 3; ++i) basis.SetRow(i, rows[i]);
  basis.SetRow(3, ZnxVector4(0.0, 0.0, 0.0, 1.0));
}

void ZnxAxisSystem::GetConversionMatrix(const ZnxAxisSystem& source,
                                        ZnxAffineMatrix& matrix) const {
  // Both bases are signed permutations, so each inverse equals its transpose. From the default
  // Y-up source, whose basis is the identity, the conversion is just the target's basis.
  ZnxAffineMatrix sourceBasis;
  ZnxAffineMatrix basis;
  source.GetBasis(sourceBasis);
  GetBasis(basis);
  // The source's inverse applies first.
  matrix = basis * sourceBasis.Inverse();
}

void ZnxAxisSystem::ConvertChildren(ZnxNode* node, const ZnxAxisSystem& source,
                                    int32_t rootFlag) const {
  // Returns with nothing changed for a null node, for equal systems, or for any nonzero rootFlag.
  if (!node || source == *this || rootFlag != 0) return;
  ZnxAffineMatrix conversion;
  GetConversionMatrix(source, conversion);
  // The children of the root carry the whole tree: converting their local transforms
  // converts every node below them.
  const int32_t count = node->GetChildCount();
  for (int32_t i = 0; i < count; ++i) {
    ZnxNode* child = node->GetChild(i);
    if (!child) continue;
    // Rebuilds each child's local matrix from its translation, rotation and scaling, puts the
    // conversion on its left, and splits the result back into the three properties.
    const ZnxAffineMatrix local(ReadVector(child->LclTranslation),
                                ReadVector(child->LclRotation), ReadVector(child->LclScaling));
    const ZnxAffineMatrix converted = conversion * local;
    WriteVector(child->LclTranslation, converted.GetTranslation());
    WriteVector(child->LclRotation, converted.GetRotation());
    WriteVector(child->LclScaling, converted.GetScaling());
  }
}

void ZnxAxisSystem::ConvertPoses(ZnxScene* scene, const ZnxAffineMatrix& matrix) const {
  if (!scene) return;
  const ZnxMatrix conversion(matrix);
  const int32_t poseCount = scene->GetSourceObjectCount<ZnxPose>();
  for (int32_t p = 0; p < poseCount; ++p) {
    ZnxPose* pose = scene->GetSourceObject<ZnxPose>(p);
    if (!pose) continue;
    // Walking from the last entry visits each entry once, although a re-added entry goes to
    // the end. A local matrix is relative to its parent and keeps its value.
    for (int32_t i = pose->GetCount() - 1; i >= 0; --i) {
      ZnxNode* node = pose->GetNode(i);
      if (!node || pose->IsLocalMatrix(i)) continue;
      const ZnxMatrix converted = conversion * pose->GetMatrix(i);
      pose->Remove(i);
      pose->Add(node, converted, false, true);
    }
  }
}

void ZnxAxisSystem::ConvertScene(ZnxScene* scene) const {
  ZnxGlobalSettings* settings = SettingsOf(scene);
  if (!settings) return;
  // The source is read before SetAxisSystem overwrites it, and equal systems leave the scene
  // untouched.
  const ZnxAxisSystem source = settings->GetAxisSystem();
  if (source == *this) return;
  ConvertChildren(RootOf(scene), source, 0);
  ZnxAffineMatrix conversion;
  GetConversionMatrix(source, conversion);
  ConvertPoses(scene, conversion);
  settings->SetAxisSystem(*this);
}

void ZnxAxisSystem::ConvertSceneWithRoot(ZnxScene* scene, ZnxNode* root) const {
  if (!scene || !ZnxNode::IsSpecialRootNode(root)) return;
  ZnxGlobalSettings* settings = SettingsOf(scene);
  if (!settings) return;
  const ZnxAxisSystem source = settings->GetAxisSystem();
  if (source == *this) return;
  ZnxAffineMatrix conversion;
  GetConversionMatrix(source, conversion);
  // The root's rotation is replaced by the conversion's rotation, not composed with it.
  // ConvertChildren with rootFlag 1 then returns at its first check, so the children keep their
  // local transforms.
  WriteVector(root->LclRotation, conversion.GetRotation());
  ConvertChildren(root, source, 1);
  ConvertPoses(scene, conversion);
  settings->SetAxisSystem(*this);
}
