/*
 * Walks a node hierarchy and checks the name of each node and, when the node's attribute is
 * geometry, the names of its materials, its layer-element textures and those textures' videos.
 * Node names are compared with the reference scene's hierarchy when the scene has a root, and
 * otherwise with nodes met earlier; the other kinds are compared with the reference scene's
 * members of their class, then with objects met earlier. ZnxNodeTreeVisitor drives the walk and
 * collects every node for which Check answers true, while ZnxNameClashChecker keeps one KindRecord
 * per kind. A kind whose switch is off is only collected. Records last until Reset, so a second
 * run is compared with the first.
 */
#include "sdk/utils/znx_name_clash_checker.h"

#include <cstring>

#include "sdk/geometry/znx_layer_container.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/object/znx_registered_class.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

// Hierarchies from files may be malformed; a walk stops after this many nodes.
constexpr int32_t kMaxVisits = 1 << 24;

// Only attributes of the registered geometry class count; for any other attribute this gives null
// and Check skips the material, texture and video checks.
ZnxLayerContainer* GeometryOf(ZnxNode* node) {
  ZnxNodeAttribute* attribute = node->GetNodeAttribute();
  return ZnxIsOfRegisteredClass(attribute, "ZnxGeometry") ? ZnxObjectCast<ZnxLayerContainer>(attribute) : nullptr;
}

// Calls visit(texture, noted) for every texture the geometry's texture elements refer to
// directly; noted starts false for each element.
template <typename Visit>
void ForEachReferencedTexture(ZnxLayerContainer* geometry, Visit&& visit) {
  // Elements in eIndex mode or without a direct array are skipped, so only textures listed
  // directly in an element are visited, on every texture channel of every layer.
  for (int32_t i = 0, n = geometry->GetLayerCount(); i < n; ++i) {
    ZnxLayer* layer = geometry->GetLayer(i);
    if (!layer) continue;
    for (int32_t type = ZnxLayerElement::kFirstTextureType; type <= ZnxLayerElement::kLastTextureType; ++type) {
      ZnxLayerElementTexture* element = layer->GetTextures(type);
      if (!element || element->GetReferenceMode() == ZnxLayerElement::eIndex ||
          !element->ZnxLayerElement::GetDirectArray()) {
        continue;
      }
      ZnxLayerElementArrayTemplate<ZnxTexture*>& textures = element->GetDirectArray();
      bool noted = false;
      for (int32_t j = 0, count = textures.GetCount(); j < count; ++j) {
        if (ZnxTexture* texture = textures.GetAt(j)) visit(texture, noted);
      }
    }
  }
}

}  // namespace

// ---- visitor ----------------------------------------------------------------------------------

const ZnxArray<ZnxNode*>& ZnxNodeTreeVisitor::Run(ZnxNode* start) {
  // mAccepted is not cleared here, so the list returned holds every node accepted since the last
  // Reset.
  mStartNode = start;
  Visit(start);
  return mAccepted;
}

// Children are pushed last to first so the first child pops next; P with children A and B visits
// P, A, B. At most kMaxVisits nodes are checked, and the value returned is the given node's own
// child count, or 0 for null.
int32_t ZnxNodeTreeVisitor::Visit(ZnxNode* node) {
  if (!node) return 0;
  ZnxArray<ZnxNode*> stack;
  stack.Add(node);
  int32_t visits = 0;
  while (!stack.IsEmpty() && visits++ < kMaxVisits) {
    ZnxNode* at = stack.RemoveLast();
    if (Check(at)) mAccepted.Add(at);
    for (int32_t i = at->GetChildCount(false) - 1; i >= 0; --i) {
      if (ZnxNode* child = at->GetChild(i)) stack.Add(child);
    }
  }
  return node->GetChildCount(false);
}

// ---- records ----------------------------------------------------------------------------------

void ZnxNameClashChecker::KindRecord::Append(ZnxObject* object) {
  // Appends with no duplicate test; this is the path taken when a kind's check is off, so an
  // object met twice is listed twice.
  mSeen.Add(object);
  mSeenSet.Insert(object);
  mFirstByName.Insert(ZnxString(object->GetName()), object);
}

// An object already in the set is not added again, which keeps the seen lists unchanged when the
// same tree is run twice.
void ZnxNameClashChecker::KindRecord::AddSeen(ZnxObject* object) {
  if (!mSeenSet.Find(object)) Append(object);
}

ZnxObject* ZnxNameClashChecker::KindRecord::FindSeen(const char* name) const {
  auto* found = mFirstByName.Find(ZnxString(name));
  return found ? found->GetValue() : nullptr;
}

void ZnxNameClashChecker::KindRecord::Clear() {
  mSeen.Clear();
  mClashes.Clear();
  mSeenSet.Clear();
  mFirstByName.Clear();
}

// ---- checker ----------------------------------------------------------------------------------

ZnxNameClashChecker::ZnxNameClashChecker(ZnxScene* referenceScene) : mReferenceScene(referenceScene) {}

// The check switches, the reference scene and the start node are kept.
void ZnxNameClashChecker::Reset() {
  for (KindRecord& kind : mKinds) kind.Clear();
  mAccepted.Clear();
}

// Kinds outside 0 to 4 read as off, and SetCheck ignores them.
bool ZnxNameClashChecker::GetCheck(int32_t kind) const { return kind >= 0 && kind < 5 && mChecks[kind]; }

void ZnxNameClashChecker::SetCheck(int32_t kind, bool on) {
  if (kind >= 0 && kind < 5) mChecks[kind] = on;
}

bool ZnxNameClashChecker::Check(ZnxNode* node) {
  if (!node) return false;
  bool clash = CheckNode(node);
  if (GeometryOf(node)) {
    // Every check runs, so that the seen lists are complete whatever an earlier one found.
    bool materials = CheckMaterials(node);
    bool textures = CheckTextures(node);
    bool videos = CheckVideos(node);
    clash = clash || materials || textures || videos;
  }
  return clash;
}

// When the reference scene has a root, only that hierarchy is searched, so two incoming nodes that
// share a name do not clash with each other. Without one, a node clashes when a different node was
// seen first under its name. The look-up comes before AddSeen, so a name met for the first time
// finds nothing.
bool ZnxNameClashChecker::CheckNode(ZnxNode* node) {
  KindRecord& nodes = mKinds[eNodes];
  if (!mChecks[eNodes]) {
    nodes.Append(node);
    return false;
  }
  bool clash = false;
  ZnxNode* root = (mReferenceScene ? mReferenceScene->GetRootNode() : nullptr);
  if (root) {
    if (root->FindChild(node->GetName(), true, false)) clash = true;
  } else if (ZnxObject* seen = nodes.FindSeen(node->GetName())) {
    clash = seen != node;
  }
  if (clash) nodes.mClashes.Add(node);
  nodes.AddSeen(node);
  return clash;
}

// A clash of either sort sets noted, and after that the rest of the group is compared with the
// reference scene only.
bool ZnxNameClashChecker::CheckObject(int32_t kind, const char* className, ZnxObject* object, bool& noted) {
  KindRecord& record = mKinds[kind];
  if (!mChecks[kind]) {
    record.Append(object);
    return false;
  }
  bool clash = false;
  if (FindInReferenceScene(className, object->GetName())) {
    clash = true;
  } else if (!noted) {
    // The same object met again (a material shared by two nodes) is no clash with itself;
    // only a different object that was seen first under the name is.
    ZnxObject* seen = record.FindSeen(object->GetName());
    clash = seen && seen != object;
  }
  if (clash) {
    record.mClashes.Add(object);
    noted = true;
  }
  record.AddSeen(object);
  return clash;
}

// Each layer whose material element is not in eIndex mode checks all of the node's materials, so a
// two-layer mesh checks them twice. With checking on, the second pass finds the same objects again
// and adds no clash. noted spans the whole node, not one layer.
bool ZnxNameClashChecker::CheckMaterials(ZnxNode* node) {
  ZnxLayerContainer* geometry = GeometryOf(node);
  if (!geometry) return false;
  bool clash = false;
  bool noted = false;
  for (int32_t i = 0, n = geometry->GetLayerCount(); i < n; ++i) {
    ZnxLayer* layer = geometry->GetLayer(i);
    ZnxLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
    if (!element || element->GetReferenceMode() == ZnxLayerElement::eIndex) continue;
    for (int32_t m = 0, count = node->GetMaterialCount(); m < count; ++m) {
      if (ZnxSurfaceMaterial* material = node->GetMaterial(m)) {
        if (CheckObject(eMaterials, "ZnxSurfaceMaterial", material, noted)) clash = true;
      }
    }
  }
  return clash;
}

bool ZnxNameClashChecker::CheckTextures(ZnxNode* node) {
  ZnxLayerContainer* geometry = GeometryOf(node);
  if (!geometry) return false;
  bool clash = false;
  ForEachReferencedTexture(geometry, [&](ZnxTexture* texture, bool& noted) {
    if (CheckObject(eTextures, "ZnxTexture", texture, noted)) clash = true;
  });
  return clash;
}

bool ZnxNameClashChecker::CheckVideos(ZnxNode* node) {
  ZnxLayerContainer* geometry = GeometryOf(node);
  if (!geometry) return false;
  bool clash = false;
  ZnxObjectFilterRef videoFilter = ZnxObjectFilter::OfClass(ZnxVideo::ClassId);
  ForEachReferencedTexture(geometry, [&](ZnxTexture* texture, bool& noted) {
    // The texture's first source of the video class is taken as its video; a texture with no such
    // source is passed over.
    ZnxObject* video = texture->GetRootProperty().GetSourceMatching(videoFilter.Get(), 0);
    if (video && CheckObject(eVideos, "ZnxVideo", video, noted)) clash = true;
  });
  return clash;
}

// Resolves the class by name through the scene's manager. It returns the first root-property
// source of that class whose name matches byte for byte. No scene, no manager or an unknown class
// gives null.
ZnxObject* ZnxNameClashChecker::FindInReferenceScene(const char* className, const char* name) const {
  if (!mReferenceScene || !mReferenceScene->GetManager()) return nullptr;
  ZnxClassId classId = ZnxRegisteredClass(mReferenceScene->GetManager(), className);
  if (!classId.IsValid()) return nullptr;
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(classId);
  const ZnxProperty& root = mReferenceScene->GetRootProperty();
  for (int32_t i = 0, n = root.CountSourcesMatching(filter.Get()); i < n; ++i) {
    ZnxObject* member = root.GetSourceMatching(filter.Get(), i);
    if (member && std::strcmp(member->GetName(), name) == 0) return member;
  }
  return nullptr;
}

// Only records: the name is never added to a seen list, and the object appended to the clashes is
// the existing one that was found.
bool ZnxNameClashChecker::CheckGenericNodeName(const char* name) {
  if (!name || !mChecks[eGenericNodes]) return false;
  KindRecord& generic = mKinds[eGenericNodes];
  ZnxObject* found = FindInReferenceScene("ZnxGenericNode", name);
  if (!found) found = generic.FindSeen(name);
  if (!found) return false;
  generic.mClashes.Add(found);
  return true;
}
