/*
 * Renames a scene's objects under a numbered mode. SetMode looks the mode up in a settings table
 * and builds a renaming strategy from it. It then runs the strategy, one class at a time, over the
 * sources of the scene's root property that are of that class. Finally, as the mode asks, it
 * resolves or removes name-space clash suffixes from the root node down. Decoding renames once per
 * class; encoding runs a case-clash pass and then an exact-clash pass. The strategy exists only
 * for the one call.
 */
#include "sdk/utils/znx_scene_name_converter.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/object/znx_registered_class.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/utils/znx_renaming_strategy.h"

namespace {

// One mode's settings: direction, case sensitivity, invalid-character replacement, digit
// prefixing, the separator read and the separator written, and which clash-suffix step runs last.
struct ModeSettings {
  int32_t mode;
  int32_t direction;
  bool caseSensitive;
  bool replaceInvalid;
  bool prefixDigits;
  const char* source;
  const char* target;
  bool resolveNameSpaceClashes;
  bool removeNameSpaceClashSuffixes;
};

constexpr int32_t kEncode = ZnxRenamingStrategy::eEncode;
constexpr int32_t kDecode = ZnxRenamingStrategy::eDecode;

// Example: mode 10 encodes case-sensitively, reads '.' as the separator and writes ':', then
// removes clash suffixes. Mode 17 prefixes digits and writes '_' for ':'.
constexpr ModeSettings kModes[] = {
    {1, kEncode, false, true, false, ":", ":", true, false},
    {3, kEncode, false, true, false, ":", ":", true, false},
    {2, kEncode, false, true, false, ":", ":", false, false},
    {6, kEncode, false, true, false, ":", ":", false, false},
    {4, kEncode, true, false, false, ":", ":", true, false},
    {7, kDecode, false, true, false, ":", ":", false, true},
    {10, kEncode, true, true, false, ".", ":", false, true},
    {11, kDecode, false, true, false, ":", ".", true, false},
    {12, kEncode, true, false, false, ":", ":", false, false},
    {13, kDecode, true, false, false, ":", ":", false, true},
    {16, kEncode, true, false, false, ":", ":", false, false},
    {17, kEncode, true, false, true, ":", "_", false, true},
};

// Renamed in this order; classes not registered in this build are passed over.
constexpr const char* kRenamedClasses[] = {
    "ZnxNode",    "ZnxNodeAttribute", "ZnxPose",     "ZnxGlobalSettings", "ZnxSurfaceMaterial",
    "ZnxTexture", "ZnxVideo",         "ZnxDeformer", "ZnxSubDeformer",    "ZnxConstraint",
};

// Runs the strategy over each matching source's full name and writes back both the name space and
// the bare name.
void RenameMembers(ZnxScene* scene, ZnxObjectFilter* filter, ZnxRenamingStrategy& strategy,
                   bool nameSpaceFirst) {
  ZnxProperty& root = scene->GetRootProperty();
  for (int32_t i = 0; i < root.CountSourcesMatching(filter); ++i) {
    ZnxObject* object = root.GetSourceMatching(filter, i);
    if (!object) continue;
    ZnxObjectName name(object->GetName());
    strategy.Rename(name);
    // Decoding sets the name space before the name; encoding sets the name first.
    if (nameSpaceFirst) {
      object->SetNameSpace(name.GetNameSpace());
      object->SetName(name.GetCurrentName());
    } else {
      object->SetName(name.GetCurrentName());
      object->SetNameSpace(name.GetNameSpace());
    }
  }
}

}  // namespace

void ZnxSceneNameConverter::SetMode(int32_t mode) {
  const ModeSettings* settings = nullptr;
  // Each number appears once in kModes, so at most one entry matches.
  for (const ModeSettings& m : kModes) {
    if (m.mode == mode) settings = &m;
  }
  // An unknown mode, a null scene or a scene without a manager leaves every name as it was.
  if (!settings || !mScene || !mScene->GetManager()) return;

  mStrategy = ZnxNew<ZnxRenamingStrategy>(settings->direction, false);
  mStrategy->SetCaseSensitive(settings->caseSensitive);
  mStrategy->SetSourceSeparator(settings->source);
  mStrategy->SetTargetSeparator(settings->target);
  mStrategy->SetReplaceInvalidCharacters(settings->replaceInvalid);
  mStrategy->SetPrefixDigits(settings->prefixDigits);

  for (const char* className : kRenamedClasses) {
    // Class names resolve through the scene's manager; an unregistered class gives an invalid id.
    ZnxClassId classId = ZnxRegisteredClass(mScene->GetManager(), className);
    if (!classId.IsValid()) continue;
    ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(classId);
    if (settings->direction == kDecode) {
      RenameMembers(mScene, filter.Get(), *mStrategy, true);
    } else {
      // The case-clash pass covers the whole class before the exact-clash pass starts, and each
      // pass visits every member of the class once.
      mStrategy->SetPass(ZnxRenamingStrategy::eCaseClashPass);
      RenameMembers(mScene, filter.Get(), *mStrategy, false);
      mStrategy->SetPass(ZnxRenamingStrategy::eExactClashPass);
      RenameMembers(mScene, filter.Get(), *mStrategy, false);
    }
  }
  ZnxNode* root = mScene->GetRootNode();
  // Clash-suffix steps run once, after every class has been renamed, starting from the root node.
  if (settings->resolveNameSpaceClashes) mStrategy->ResolveNameSpaceClashes(root, true);
  if (settings->removeNameSpaceClashSuffixes) mStrategy->RemoveNameSpaceClashSuffixes(root);
  // The strategy is freed and the member reset, so no call sees a strategy left by an earlier one.
  ZnxDelete(mStrategy);
  mStrategy = nullptr;
}
