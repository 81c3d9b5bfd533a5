/*
 * Renames scene objects to and from the legacy name form. Encoding records every name it sees in a
 * case-sensitive table and appends a numbered clash suffix to repeats. Decoding strips clash
 * suffixes and restores letter case through the escaping helpers. The scene-level calls walk the
 * scene's sources class by class and hand each object to the object-level call. That call splits
 * the stored name into name space and current name, renames the current part and writes both parts
 * back. The table lives across encode calls until CleanUp frees its entries, so a later encode is
 * numbered against every name seen before.
 */
#include "sdk/utils/znx_legacy_renaming_strategy.h"

#include <iterator>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_name_escaping.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_pose.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

// The qualified call runs this class's own CleanUp without virtual dispatch, which is what a
// destructor gets anyway.
ZnxLegacyRenamingStrategy::~ZnxLegacyRenamingStrategy() { ZnxLegacyRenamingStrategy::CleanUp(); }

void ZnxLegacyRenamingStrategy::CleanUp() {
  // Each entry is made with ZnxNew in EncodeString and owned by the table, so it is freed here
  // before the table is emptied.
  for (int32_t i = 0; i < mNames.GetCount(); ++i) ZnxDelete(static_cast<Entry*>(mNames.GetAt(i)));
  mNames.Clear();
}

bool ZnxLegacyRenamingStrategy::DecodeScene(ZnxScene* scene) { return RenameScene(scene, false); }

bool ZnxLegacyRenamingStrategy::EncodeScene(ZnxScene* scene) { return RenameScene(scene, true); }

bool ZnxLegacyRenamingStrategy::RenameScene(ZnxScene* scene, bool encode) {
  // The sequence sets who keeps a shared name: sources of earlier classes are encoded first, so a
  // node named Thing keeps it and a material named Thing gets the suffix.
  const ZnxClassId classes[] = {ZnxNode::ClassId,         ZnxNodeAttribute::ClassId,   ZnxPose::ClassId,
                                ZnxGlobalSettings::ClassId, ZnxSurfaceMaterial::ClassId, ZnxTexture::ClassId,
                                ZnxVideo::ClassId,        ZnxDeformer::ClassId,        ZnxSubDeformer::ClassId};
  // A null filter skips nothing, so every non-null source of these classes is renamed.
  return RenameSources(scene, encode, classes, std::size(classes), nullptr);
}

bool ZnxLegacyRenamingStrategy::RenameSources(ZnxScene* scene, bool encode, const ZnxClassId* classes,
                                              size_t classCount,
                                              const std::function<bool(const ZnxObject*)>& passOver) {
  if (!scene) return false;
  bool changed = false;
  const ZnxProperty& root = scene->GetRootProperty();
  for (size_t c = 0; c < classCount; ++c) {
    ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(classes[c]);
    // The count is read again after every object: renaming may change the sources.
    for (int32_t i = 0; i < root.CountSourcesMatching(filter.Get()); ++i) {
      ZnxObject* object = root.GetSourceMatching(filter.Get(), i);
      // Null sources and sources the filter passes over are left as they are and do not count as
      // changes.
      if (!object || (passOver && passOver(object))) continue;
      const bool renamed = encode ? EncodeObject(object) : DecodeObject(object);
      // The rename has already run for this object; this only keeps the flag true once any object
      // changed.
      changed = renamed || changed;
    }
  }
  return changed;
}

bool ZnxLegacyRenamingStrategy::DecodeObject(ZnxObject* object) {
  if (!object) return false;
  // The stored string is parsed again so that the name space and the current name can be written
  // back separately.
  ZnxObjectName name(object->GetNameAsString().CStr());
  const bool changed = DecodeString(name);
  object->SetNameSpace(name.GetNameSpace());
  object->SetName(name.GetCurrentName());
  return changed;
}

bool ZnxLegacyRenamingStrategy::EncodeObject(ZnxObject* object) {
  if (!object) return false;
  ZnxObjectName name(object->GetNameAsString().CStr());
  const bool changed = EncodeString(name, false);
  object->SetName(name.GetCurrentName());
  object->SetNameSpace(name.GetNameSpace());
  return changed;
}

bool ZnxLegacyRenamingStrategy::DecodeString(ZnxObjectName& name) {
  ZnxString text = name.GetCurrentNameString();
  // Both steps always run, suffix removal first and then case restoration, so cube_ncl1_2_ncl2_lu1
  // ends as Cube; the name is only rewritten when either step changed it.
  const bool removed = ZnxRemoveClashSuffix(text);
  const bool restored = ZnxDecodeCaseClashSuffix(text);
  if (removed || restored) name.SetCurrentName(text.CStr());
  return removed || restored;
}

bool ZnxLegacyRenamingStrategy::EncodeString(ZnxObjectName& name, bool flag) {
  (void)flag;
  // This is set on every call, so cube and Cube get separate entries and never clash with each
  // other.
  mNames.SetCaseSensitive(true);
  bool result = false;
  ZnxString current = name.GetCurrentNameString();
  // For example, a first Cube is not found and is added with count 0. A second Cube is found, its
  // count becomes 1 and it is renamed Cube_ncl1_1. That suffixed name is then added as an entry of
  // its own, so a later literal Cube_ncl1_1 becomes Cube_ncl1_1_ncl1_1.
  if (Entry* entry = static_cast<Entry*>(mNames.Find(current.CStr()))) {
    entry->mCount += 1;
    current = entry->mName;
    ZnxAppendExactClashSuffix(current, entry->mCount);
    name.SetCurrentName(current.CStr());
    result = true;
  }
  // The name space is everything before the last ':'. For ns:inner:Cube this gives ns:inner, while
  // the current name stays whole.
  const int32_t separator = current.ReverseFind(':');
  if (separator >= 0) name.SetNameSpace(current.Left(separator).CStr());
  Entry* made = ZnxNew<Entry>();
  made->mName = current;
  // When Add refuses the entry it is freed at once, so the table only owns entries it actually
  // holds.
  if (!mNames.Add(current.CStr(), made)) ZnxDelete(made);
  return result;
}
