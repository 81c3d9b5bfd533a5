// The 6.x writer's preparation of a scene and its restore. The 6.x layout stores less than
// the scene holds: some objects are left out, animation is written per take, and older
// versions know fewer property types. Every change is recorded so that the restore takes
// back exactly what was done, and nothing is destroyed.

#include <cstring>
#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_line.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/writer/znx_native_version_adaptations.h"
#include "sdk/io/native/writer/znx_native_writer_a.h"
#include "sdk/object/znx_data_type.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_cached_effect.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_cache.h"
#include "sdk/shading/znx_control_set_plug.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_procedural_texture.h"

namespace {

// The version number of a 6.x version name: "ZNX200611" gives 200611; names without one
// ("ZNX200900v7") give -1.
int32_t WriterAVersionNumber(const char* name) {
  if (!name || std::strncmp(name, "ZNX", 3) != 0) return -1;
  const char* digits = name + 3;
  int32_t value = 0;
  int32_t count = 0;
  // At most nine digits are read, so value stays below 10^9 and fits int32_t; a tenth digit is
  // then neither '_' nor '\0', so the name gives -1.
  for (; digits[count] >= '0' && digits[count] <= '9' && count < 9; ++count) value = value * 10 + (digits[count] - '0');
  // Fewer than six digits gives -1: "ZNX60_TQ60" stops at '_' after two digits. Such a filtered
  // name reaches ApplyVersionFilter as -1, which lies below every threshold there, so every type
  // group is hidden.
  if (count < 6) return -1;
  if (digits[count] == '_') return value;  // "ZNX200508_TQ70" and the like
  return digits[count] == '\0' ? value : -1;
}

// Exact, case-sensitive match against the listed names; a null name matches none of them.
bool WriterAIsFilteredName(const char* name) {
  static const char* const kNames[] = {"ZNX200508_TQ70", "ZNX60_TQ60", "ZNX200602_TQ75", "ZNX200608",
                                       "ZNX200611",      "ZNX200900",  "ZNX201000"};
  for (const char* known : kNames)
    if (name && std::strcmp(name, known) == 0) return true;
  return false;
}

// Each needle is ":" plus one leaf-roll name, searched anywhere in the name, so a name without a
// colon never matches.
bool WriterAIsLeafRollNodeName(const ZnxString& name) {
  for (int32_t i = 0; i < kZnxNativeLeafRollNameCount; ++i) {
    const std::string needle = std::string(":") + ZnxNativeLeafRollName(i);
    if (std::strstr(name.CStr(), needle.c_str())) return true;
  }
  return false;
}

}  // namespace

bool ZnxNativeWriterA::IsLeafRollNodeName(const char* name) { return WriterAIsLeafRollNodeName(ZnxString(name)); }

void ZnxNativeWriterA::ApplyVersionFilter(ZnxScene* scene, int32_t version) {
  for (int32_t i = 0; i < scene->GetMemberCount(); ++i) {
    ZnxObject* object = scene->GetMember(i);
    if (!object) continue;
    std::vector<ZnxString> byType;
    for (ZnxProperty property = object->GetFirstProperty(); property.IsValid();
         property = object->GetNextProperty(property)) {
      const ZnxDataType type = property.GetPropertyDataType();
      const int32_t code = type.GetType();
      const bool compound = type.GetName() && std::strcmp(type.GetName(), "Compound") == 0;
      // Version thresholds per type group: "Compound" and the codes 13, 21, 22 and 23 are hidden
      // below 200900, codes 1 to 8 below 201000. For example, 200611 hides all three groups,
      // 200900 hides only codes 1 to 8, and 201000 hides none by type.
      if ((compound && version < 200900) || (code >= 1 && code <= 8 && version < 201000) ||
          ((code == 13 || code == 21 || code == 22 || code == 23) && version < 200900))
        byType.push_back(property.GetHierarchicalName());
    }
    // Hiding goes by hierarchical name and happens after the property walk has ended.
    for (const ZnxString& name : byType) HideProperty(object, name.CStr());
    // These per-class hides do not depend on the version number; every filtered name gets them.
    if (ZnxObjectCast<ZnxNode>(object)) {
      HideProperty(object, "Visibility Inheritance");
    } else if (ZnxObjectCast<ZnxVideo>(object)) {
      HideProperty(object, "ImageSequence");
      HideProperty(object, "ImageSequenceOffset");
    } else if (ZnxObjectCast<ZnxLight>(object)) {
      for (const char* name : {"InnerAngle", "OuterAngle", "AreaLightShape", "LeftBarnDoor", "RightBarnDoor",
                               "TopBarnDoor", "BottomBarnDoor", "EnableBarnDoor"})
        HideProperty(object, name);
    }
  }
  // The time markers go out with the global settings' own flags restored by the list too.
  if (ZnxGlobalSettings* settings = scene->GetGlobalSettings()) {
    HideProperty(settings, "CurrentTimeMarker");
    // The "TimeMarker" parent and each of its children are hidden by hierarchical name, so none of
    // the markers is written.
    ZnxProperty markers = settings->FindProperty("TimeMarker");
    if (markers.IsValid()) {
      HideProperty(settings, "TimeMarker");
      std::vector<ZnxString> children;
      for (ZnxProperty child = markers.GetChild(); child.IsValid(); child = child.GetNextSibling())
        children.push_back(child.GetHierarchicalName());
      for (const ZnxString& name : children) HideProperty(settings, name.CStr());
    }
  }
}

void ZnxNativeWriterA::PrepareSceneForWrite(ZnxScene* scene) {
  if (!scene) return;
  // 1. Blend-shape weights live on the geometries in this layout.
  ZnxMirrorBlendShapeWeights(scene, mChanges, mHidden, false);
  // 2. and 3. Objects the layout does not store as objects.
  std::vector<ZnxMarker*> effectors;
  for (int32_t i = 0; i < scene->GetMemberCount(); ++i) {
    ZnxObject* object = scene->GetMember(i);
    // ClearSavable goes through mChanges, so RestoreSceneAfterWrite makes these objects savable
    // again.
    if (ZnxObjectCast<ZnxBlendShape>(object) || ZnxObjectCast<ZnxBlendShapeChannel>(object) ||
        ZnxObjectCast<ZnxShape>(object) || ZnxObjectCast<ZnxLine>(object) ||
        ZnxObjectCast<ZnxProceduralTexture>(object))
      mChanges.ClearSavable(object);
    // Only markers whose type is 2 are examined for leaf-roll nodes.
    if (ZnxMarker* marker = ZnxObjectCast<ZnxMarker>(object); marker && marker->GetType() == 2)
      effectors.push_back(marker);
  }
  for (ZnxMarker* marker : effectors) {
    // A marker with no nodes starts with all false and is kept. With three nodes of which two
    // match, those two nodes are cleared and the marker is kept; only when every node matches is
    // the marker cleared too.
    bool all = marker->GetNodeCount() > 0;
    for (int32_t n = 0; n < marker->GetNodeCount(); ++n) {
      ZnxNode* node = marker->GetNode(n);
      if (node && WriterAIsLeafRollNodeName(node->GetNameWithNameSpacePrefix()))
        mChanges.ClearSavable(node);
      else
        all = false;
    }
    if (all) mChanges.ClearSavable(marker);
  }
  // 4. Caches that only cached effects use.
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxCachedEffect>(); ++i)
    mChanges.ClearSavable(scene->GetSourceObject<ZnxCachedEffect>(i));
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxCache>(); ++i) {
    ZnxCache* cache = scene->GetSourceObject<ZnxCache>(i);
    // A cache is cleared when its root property has exactly one destination more than its
    // cached-effect destinations. For example, 2 cached effects with 3 root destinations clears
    // it; 4 root destinations keeps it.
    if (cache->GetRootProperty().CountDestinations() == cache->GetDestinationObjectCount<ZnxCachedEffect>() + 1)
      mChanges.ClearSavable(cache);
  }
  // 5. to 7. Names the layout needs; given for the write only.
  auto name = [&](ZnxObject* object, const ZnxString& text) {
    object->SetName(text.CStr());
    mChanges.Record(object, [object] { object->SetName(""); });
  };
  const int32_t attributes = scene->GetSourceObjectCount<ZnxNodeAttribute>();
  for (int32_t i = 0; i < attributes; ++i) {
    ZnxNodeAttribute* attribute = scene->GetSourceObject<ZnxNodeAttribute>(i);
    // Objects that are already named keep their names. An unnamed attribute takes its first node's
    // name; one without a node gets its index among the scene's attributes, so an orphan at index
    // 2 becomes "NodeAttribute 2".
    if (attribute->GetName()[0] != '\0') continue;
    if (ZnxNode* node = attribute->GetNode(0))
      name(attribute, ZnxString(node->GetName()));
    else
      name(attribute, ZnxString((std::string("NodeAttribute ") + std::to_string(i)).c_str()));
  }
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxDeformer>(); ++i) {
    ZnxDeformer* deformer = scene->GetSourceObject<ZnxDeformer>(i);
    if (deformer->GetName()[0] != '\0') continue;
    ZnxGeometry* geometry = deformer->GetDestinationObject<ZnxGeometry>(0);
    ZnxNode* node = geometry ? geometry->GetNode(0) : nullptr;
    // A deformer with no destination geometry, or whose geometry has no node, stays unnamed.
    if (!node) continue;
    const int32_t type = deformer->GetDeformerType();
    // A skin gives "Skin " plus the node's name and a vertex cache gives "VertexCache " plus the
    // name; any other type gets a single leading space before the node's name.
    const char* prefix = type == ZnxDeformer::eSkin ? "Skin " : type == ZnxDeformer::eVertexCache ? "VertexCache " : " ";
    name(deformer, ZnxString((std::string(prefix) + node->GetName()).c_str()));
  }
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxSubDeformer>(); ++i) {
    ZnxSubDeformer* sub = scene->GetSourceObject<ZnxSubDeformer>(i);
    // An unnamed sub-deformer is named after its first source node; one without such a node stays
    // unnamed.
    ZnxNode* link = sub->GetSourceObject<ZnxNode>(0);
    if (sub->GetName()[0] == '\0' && link) name(sub, ZnxString((std::string("Cluster ") + link->GetName()).c_str()));
  }
  // 8. Lights and 9. constraint references.
  ZnxAdaptNativeAreaLights(scene, mChanges);
  ZnxAddNativeLegacyLightCones(scene, mChanges);
  ZnxReverseNativeConstraintReferences(scene, mChanges);
  // 10. Older versions know fewer property types.
  if (WriterAIsFilteredName(GetVersionName())) ApplyVersionFilter(scene, WriterAVersionNumber(GetVersionName()));
  // 11. and 12. Roll properties of characters and control-set plugs.
  ZnxHideNativeCharacterRollProperties(scene, mHidden, true);
  // Every leaf-roll name is hidden on every control-set plug, whether or not the plug holds that
  // property.
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxControlSetPlug>(); ++i)
    for (int32_t n = 0; n < kZnxNativeLeafRollNameCount; ++n)
      HideProperty(scene->GetSourceObject<ZnxControlSetPlug>(i), ZnxNativeLeafRollName(n));
  // 13. Animation goes out per take, not as objects.
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxAnimStack>(); ++i)
    mChanges.ClearSavable(scene->GetSourceObject<ZnxAnimStack>(i));
  // Layers, curve nodes and curves are cleared along with the stacks, so none of the animation
  // objects is written as an object.
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxAnimLayer>(); ++i)
    mChanges.ClearSavable(scene->GetSourceObject<ZnxAnimLayer>(i));
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxAnimCurveNode>(); ++i)
    mChanges.ClearSavable(scene->GetSourceObject<ZnxAnimCurveNode>(i));
  for (int32_t i = 0; i < scene->GetSourceObjectCount<ZnxAnimCurve>(); ++i)
    mChanges.ClearSavable(scene->GetSourceObject<ZnxAnimCurve>(i));
}

void ZnxNativeWriterA::RestoreSceneAfterWrite(ZnxScene* scene) {
  // Hidden properties may sit on objects made for the write; they are shown again first.
  mHidden.UnhideAll();
  mChanges.Restore(scene);
}
