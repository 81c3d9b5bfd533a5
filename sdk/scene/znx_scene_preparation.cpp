// Whole-scene passes that readers and writers run: material and texture assignments between
// index form and element lists, legacy inheritance repair, and the small clean-ups before
// writing.

#include "sdk/scene/znx_node_subtree.h"

#include <cmath>
#include <cstring>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_set.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_class_by_name.h"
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

// Texture layer element types form one contiguous range of kTextureTypeCount values starting at
// kFirstTextureType, and the passes below loop over it inclusively.
constexpr int32_t kFirstTexture = ZnxLayerElement::kFirstTextureType;
constexpr int32_t kLastTexture = ZnxLayerElement::kFirstTextureType +
                                 ZnxLayerElement::kTextureTypeCount - 1;
// This is the name of the string property that marks a material for replacement in
// ConnectMaterialLayerElements, and the replacement object gets a property copied under the same
// name.
constexpr const char* kAssetReference = "QRNLAssetReferenceID";

// Visits, in member order, each scene member that passes the class filter for ZnxGeometry.
template <typename Visit>
void ForEachGeometry(const ZnxScene* scene, Visit visit) {
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(ZnxGeometry::ClassId);
  // Counted again at every step: a pass may change the members.
  for (int32_t i = 0; i < scene->GetMemberCount(filter.Get()); ++i) {
    visit(static_cast<ZnxGeometry*>(scene->GetMember(filter.Get(), i)));
  }
}

// This is the same walk as ForEachGeometry but for ZnxNode members, and the member count is
// likewise re-read at each step.
template <typename Visit>
void ForEachMemberNode(const ZnxScene* scene, Visit visit) {
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(ZnxNode::ClassId);
  for (int32_t i = 0; i < scene->GetMemberCount(filter.Get()); ++i) {
    visit(static_cast<ZnxNode*>(scene->GetMember(filter.Get(), i)));
  }
}

// Each index entry v becomes the position of the v-th of the node's objects in the direct
// array (appended when absent), or -1 when the node has no v-th object.
template <typename T, typename Lookup>
void IndicesToDirect(ZnxLayerElementTemplate<T>& element, int32_t available, Lookup lookup) {
  ZnxLayerElementArrayTemplate<int32_t>& indices = element.GetIndexArray();
  ZnxLayerElementArrayTemplate<T>& direct = element.GetDirectArray();
  const int32_t count = indices.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const int32_t v = indices.GetAt(i);
    int32_t position = -1;
    // Example: with available = 2 and indices {1, 5, 1}, the first 1 appends the node's object 1
    // at position 0 of an empty direct array, 5 is out of range and becomes -1, and the second 1
    // finds the same object and becomes 0, giving {0, -1, 0}.
    if (v >= 0 && v < available) {
      T object = lookup(v);
      // Searching before adding keeps each object only once in the direct array, so repeated
      // indices share a position.
      position = direct.Find(object);
      if (position < 0) position = direct.Add(object);
    }
    indices.SetAt(i, position);
  }
}

// Switches the element to index-to-direct and inserts 0 to n-1 at the front of the index array, so
// each direct entry gets an index pointing at itself; any entries already in the index array are
// shifted behind these.
template <typename T>
void IdentityIndices(ZnxLayerElementTemplate<T>& element) {
  element.SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  const int32_t n = element.GetDirectArray().GetCount();
  for (int32_t i = 0; i < n; ++i) element.GetIndexArray().InsertAt(i, i);
}

// Indices at or past the direct array's count become -1, while negative indices are left as they
// are.
template <typename T>
void ClampIndices(ZnxLayerElementTemplate<T>& element) {
  const int32_t n = element.GetDirectArray().GetCount();
  ZnxLayerElementArrayTemplate<int32_t>& indices = element.GetIndexArray();
  for (int32_t i = 0, count = indices.GetCount(); i < count; ++i) {
    if (indices.GetAt(i) >= n) indices.SetAt(i, -1);
  }
}

int32_t TextureCount(const ZnxNode* node) { return node->GetSourceObjectCount<ZnxTexture>(); }

// BuildMaterialLayerElements and ConvertMaterialIndexMode both use this function. Materials come
// only from the geometry's first node, and geometries with no node are skipped. With indexModeOnly
// set, only index-mode elements are converted, and direct and index-to-direct elements are left
// alone. Without it, every non-direct element is remapped and direct elements are topped up.
void BuildMaterials(ZnxScene* scene, bool indexModeOnly) {
  ForEachGeometry(scene, [&](ZnxGeometry* geometry) {
    ZnxNode* node = geometry->GetNode(0);
    if (!node) return;
    const int32_t materials = node->GetMaterialCount();
    for (int32_t n = 0; n < geometry->GetLayerCount(ZnxLayerElement::eMaterial); ++n) {
      ZnxLayer* layer = geometry->GetLayer(n, ZnxLayerElement::eMaterial, false);
      ZnxLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
      if (!element) continue;
      const int32_t mode = element->GetReferenceMode();
      if (mode == ZnxLayerElement::eDirect) {
        if (indexModeOnly) continue;
        auto& direct = element->GetDirectArray();
        // Extends the direct array up to the node's material count: with 1 entry and 3 materials,
        // materials 1 and 2 are appended. Existing entries are kept, and the loop stops if an Add
        // does not grow the array by exactly one.
        for (int32_t count = direct.GetCount(); count >= 0 && count < materials; ++count) {
          direct.Add(node->GetMaterial(count));
          if (direct.GetCount() != count + 1) break;
        }
      } else if (mode == ZnxLayerElement::eIndex || !indexModeOnly) {
        element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
        // The indices are read as positions in the node's material list and rewritten as positions
        // in the element's direct array.
        IndicesToDirect(*element, materials, [&](int32_t v) { return node->GetMaterial(v); });
      }
    }
  });
}

}  // namespace

// Returns the node and its descendants in preorder, with children in their child order; children
// are pushed last to first, so the stack pops the first child next. The seen set keeps a node
// reached twice from being listed twice and stops cycles. A null node gives an empty array.
ZnxArray<ZnxNode*> ZnxNodeSubtree(ZnxNode* node) {
  ZnxArray<ZnxNode*> order;
  if (!node) return order;
  ZnxArray<ZnxNode*> pending;
  ZnxSet<ZnxNode*> seen;
  seen.Insert(node);
  pending.Add(node);
  while (!pending.IsEmpty()) {
    ZnxNode* at = pending.RemoveLast();
    order.Add(at);
    for (int32_t i = at->GetChildCount() - 1; i >= 0; --i) {
      ZnxNode* child = at->GetChild(i);
      if (child && seen.Insert(child).second) pending.Add(child);
    }
  }
  return order;
}

// The node must be non-null, and a node without an attribute does not count as a skeleton.
bool ZnxIsSkeletonNode(const ZnxNode* node) {
  const ZnxNodeAttribute* attribute = node->GetNodeAttribute();
  return attribute && attribute->GetAttributeType() == ZnxNodeAttribute::eSkeleton;
}

// For each geometry that has a first node, rewrites index and index-to-direct texture elements of
// every texture type from positions among the node's connected textures to positions in the direct
// array, leaving them in index-to-direct mode. Direct-mode elements are only topped up, and only
// for the diffuse type, with the node's textures beyond those already listed.
void ZnxScene::BuildTextureLayerElements() {
  ForEachGeometry(this, [&](ZnxGeometry* geometry) {
    ZnxNode* node = geometry->GetNode(0);
    if (!node) return;
    const int32_t textures = TextureCount(node);
    for (int32_t type = kFirstTexture; type <= kLastTexture; ++type) {
      for (int32_t n = 0; n < geometry->GetLayerCount(type, false); ++n) {
        ZnxLayer* layer = geometry->GetLayer(n, type, false);
        ZnxLayerElementTexture* element = layer ? layer->GetTextures(type) : nullptr;
        if (!element) continue;
        const int32_t mode = element->GetReferenceMode();
        if (mode == ZnxLayerElement::eIndex || mode == ZnxLayerElement::eIndexToDirect) {
          IndicesToDirect(*element, textures,
                          [&](int32_t v) { return node->GetSourceObject<ZnxTexture>(v); });
          element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
        } else if (type == ZnxLayerElement::eTextureDiffuse) {
          auto& direct = element->GetDirectArray();
          for (int32_t count = direct.GetCount(); count >= 0 && count < textures; ++count) {
            direct.Add(node->GetSourceObject<ZnxTexture>(count));
            if (direct.GetCount() != count + 1) break;
          }
        }
      }
    }
  });
}

// Remaps every non-direct material element and tops up direct ones.
void ZnxScene::BuildMaterialLayerElements() { BuildMaterials(this, false); }

// Converts only index-mode material elements, leaving direct and index-to-direct ones as they are.
void ZnxScene::ConvertMaterialIndexMode() { BuildMaterials(this, true); }

// A geometry used by no node loses all its texture elements, which are destroyed. For a geometry
// in use, direct elements first get identity indices. Then each texture in every index-to-direct
// element is connected as a source of each node using the geometry, skipping any already
// connected. Finally, indices past the direct array become -1.
void ZnxScene::ConnectTextureLayerElements() {
  ForEachGeometry(this, [&](ZnxGeometry* geometry) {
    if (geometry->GetNodeCount() == 0) {
      for (int32_t l = 0; l < geometry->GetLayerCount(); ++l) {
        ZnxLayer* layer = geometry->GetLayer(l);
        for (int32_t type = kFirstTexture; type <= kLastTexture; ++type) {
          if (ZnxLayerElementTexture* element = layer->GetTextures(type)) {
            // The layer lets go of the element before it is destroyed, so the layer keeps no
            // pointer to a destroyed element.
            layer->SetTextures(type, nullptr);
            element->Destroy();
          }
        }
      }
      return;
    }
    for (int32_t j = 0; j < geometry->GetNodeCount(); ++j) {
      ZnxNode* node = geometry->GetNode(j);
      for (int32_t type = kFirstTexture; type <= kLastTexture; ++type) {
        for (int32_t n = 0; n < geometry->GetLayerCount(type, false); ++n) {
          ZnxLayer* layer = geometry->GetLayer(n, type, false);
          ZnxLayerElementTexture* element = layer ? layer->GetTextures(type) : nullptr;
          if (!element) continue;
          // After this call the element is in index-to-direct mode, so the check on the next line
          // lets it through.
          if (element->GetReferenceMode() == ZnxLayerElement::eDirect) IdentityIndices(*element);
          if (element->GetReferenceMode() != ZnxLayerElement::eIndexToDirect) continue;
          auto& direct = element->GetDirectArray();
          for (int32_t i = 0, count = direct.GetCount(); i < count; ++i) {
            ZnxTexture* texture = direct.GetAt(i);
            if (texture && !node->GetRootProperty().IsConnectedSource(texture)) {
              node->GetRootProperty().ConnectSource(texture);
            }
          }
          ClampIndices(*element);
        }
      }
    }
  });
}

// Does for materials what ConnectTextureLayerElements does for textures. In addition, any material
// reached on a node that carries the asset reference string property is swapped for a new plain
// object on this scene holding a copy of that property. Each such material gets one replacement
// for the whole pass, which is reused on later nodes. Replaced materials are disconnected and
// destroyed only after every geometry is done, so standInOf can still match them.
void ZnxScene::ConnectMaterialLayerElements() {
  struct Replacement {
    ZnxObject* mMaterial;
    ZnxObject* mStandIn;
  };
  ZnxArray<Replacement> replaced;
  // Does a linear search over the replacements made so far and gives null for a material not yet
  // replaced.
  auto standInOf = [&](ZnxObject* material) -> ZnxObject* {
    for (const Replacement& r : replaced) {
      if (r.mMaterial == material) return r.mStandIn;
    }
    return nullptr;
  };

  ForEachGeometry(this, [&](ZnxGeometry* geometry) {
    if (geometry->GetNodeCount() == 0) {
      for (int32_t l = 0; l < geometry->GetLayerCount(); ++l) {
        ZnxLayer* layer = geometry->GetLayer(l);
        if (ZnxLayerElementMaterial* element = layer->GetMaterials()) {
          layer->SetMaterials(nullptr);
          element->Destroy();
        }
      }
      return;
    }
    for (int32_t j = 0; j < geometry->GetNodeCount(); ++j) {
      ZnxNode* node = geometry->GetNode(j);
      for (int32_t n = 0; n < geometry->GetLayerCount(ZnxLayerElement::eMaterial); ++n) {
        ZnxLayer* layer = geometry->GetLayer(n, ZnxLayerElement::eMaterial, false);
        ZnxLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
        if (!element) continue;
        element->SetOwner(nullptr);
        // Records whether the element held its own direct entries before this pass; if it did not,
        // the entries added below are cleared again at the end.
        const bool ownList = element->GetDirectArray().GetCount() > 0;
        element->SetOwner(geometry, j);
        if (element->GetReferenceMode() == ZnxLayerElement::eDirect) IdentityIndices(*element);
        if (element->GetReferenceMode() == ZnxLayerElement::eIndexToDirect) {
          auto& direct = element->GetDirectArray();
          const int32_t count = direct.GetCount();
          for (int32_t i = 0; i < count; ++i) {
            ZnxSurfaceMaterial* material = direct.GetAt(i);
            if (material && !node->GetRootProperty().IsConnectedSource(material)) {
              node->GetRootProperty().ConnectSource(material);
            }
          }
          for (int32_t l = 0; l < count; ++l) {
            ZnxSurfaceMaterial* material = node->GetMaterial(l);
            if (!material) continue;
            if (ZnxObject* standIn = standInOf(material)) {
              node->GetRootProperty().ConnectSource(standIn);
              continue;
            }
            const ZnxProperty reference = material->FindPropertyByPath(kAssetReference);
            // Only materials whose asset reference property exists and has the data type checked
            // here are replaced, and all others stay connected as they are.
            if (!reference.IsValid() || reference.GetPropertyDataType().GetType() != 18) continue;
            // The new object is named after the material and belongs to this scene.
            ZnxObject* standIn = ZnxObject::Create(this, material->GetName());
            if (!standIn) continue;
            ZnxProperty copy = ZnxProperty::Create(standIn, ZnxWqStringDT, kAssetReference, "");
            copy.Set(reference.Get<ZnxString>());
            // This disconnects the material only from this node, and later nodes that reach the
            // same material get the same replacement through standInOf.
            node->GetRootProperty().DisconnectSource(material);
            replaced.Add({material, standIn});
            node->GetRootProperty().ConnectSource(standIn);
          }
        }
        if (!ownList) {
          element->SetOwner(nullptr);
          element->GetDirectArray().Clear();
        }
        // The element always ends up owned by the geometry at node index 0, whichever node was
        // handled last.
        element->SetOwner(geometry, 0);
      }
    }
  });
  // Each replaced material is cut from both sides of all its root connections before it is
  // destroyed.
  for (const Replacement& r : replaced) {
    r.mMaterial->GetRootProperty().DisconnectAllDestinations();
    r.mMaterial->GetRootProperty().DisconnectAllSources();
    r.mMaterial->Destroy(false);
  }
}

// Walks the node's subtree in preorder. A child changes InheritType from 2 to 1 only when its
// fix-up is still pending, it is a skeleton node and its parent is not. Children of skeleton
// parents keep their value.
void ZnxScene::FixLegacyInheritType(ZnxNode* node) {
  for (ZnxNode* parent : ZnxNodeSubtree(node)) {
    for (int32_t i = 0; i < parent->GetChildCount(); ++i) {
      ZnxNode* child = parent->GetChild(i);
      if (child && child->GetInheritFixUpPending() && ZnxIsSkeletonNode(child) &&
          child->InheritType.Get<int32_t>() == 2 && !ZnxIsSkeletonNode(parent)) {
        child->InheritType.Set<int32_t>(1);
      }
    }
  }
}

// Normals are generated again for member nodes whose mesh holds normals mapped by polygon vertex
// in layer 0. Meshes without a layer 0, or without normals there, are left untouched.
void ZnxScene::RegenerateControlPointNormals() {
  ForEachMemberNode(this, [&](ZnxNode* node) {
    ZnxMesh* mesh = node->GetMesh();
    ZnxLayer* layer = mesh ? mesh->GetLayer(0) : nullptr;
    ZnxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    if (normals && normals->GetMappingMode() == ZnxLayerElement::eByPolygonVertex) {
      mesh->GenerateNormals(true, true, false);
    }
  });
}

void ZnxScene::RemoveNurbsCurves() {
  ForEachMemberNode(this, [&](ZnxNode* node) {
    const ZnxNodeAttribute* attribute = node->GetNodeAttribute();
    if (attribute && attribute->GetAttributeType() == ZnxNodeAttribute::eNurbsCurve) {
      // Only the attribute link is cleared, and the node itself stays a member.
      node->SetNodeAttribute(nullptr);
    }
  });
}

// Node attributes shared by two or more nodes get one Show value across all of them, which is true
// only when every user shows it. For example, three users showing true, false and true all end up
// false.
void ZnxScene::SyncShowOfInstances() {
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(ZnxNodeAttribute::ClassId);
  for (int32_t i = 0; i < GetMemberCount(filter.Get()); ++i) {
    auto* attribute = static_cast<ZnxNodeAttribute*>(GetMember(filter.Get(), i));
    const int32_t users = attribute->GetNodeCount();
    if (users < 2) continue;
    bool show = true;
    for (int32_t n = 0; n < users; ++n) show = show && attribute->GetNode(n)->Show.Get<bool>();
    for (int32_t n = 0; n < users; ++n) attribute->GetNode(n)->Show.Set(show);
  }
}

namespace {


// Gives an empty string when the object has no property of that name.
ZnxString TextOf(const ZnxObject* object, const char* name) {
  const ZnxProperty property = object->FindProperty(name);
  return property.IsValid() ? property.Get<ZnxString>() : ZnxString();
}

}  // namespace

// Runs two passes. First, each node whose ZnxLight attribute has a non-empty FileName and that has
// no video source gets a new video, named after the file part of that path and connected to the
// node. Then, if a ZnxBindingTable class is registered, each member of it with a non-empty
// absolute or relative description URL and no video on its absolute URL property gets a video
// carrying those names, connected to that property and added as a member.
void ZnxDocument::CreateMissingVideos() {
  ZnxManager* manager = GetManager();
  if (!manager) return;
  // File textures get theirs once the texture classes keep file names.
  ZnxObjectFilterRef nodes = ZnxObjectFilter::OfClass(ZnxNode::ClassId);
  for (int32_t i = 0; i < GetMemberCount(nodes.Get()); ++i) {
    auto* node = static_cast<ZnxNode*>(GetMember(nodes.Get(), i));
    ZnxNodeAttribute* light = node->GetNodeAttribute();
    // Skips nodes whose attribute is not of the class named ZnxLight, and skips cases where either
    // the node or the light has a page source.
    if (node->GetPageSource() || !ZnxIsOfClassNamed(light, "ZnxLight") || light->GetPageSource()) {
      continue;
    }
    const ZnxString file = TextOf(light, "FileName");
    if (file.IsEmpty() || node->GetSourceObjectCount<ZnxVideo>() > 0) continue;
    ZnxVideo* video = ZnxVideo::Create(manager, ZnxPathUtils::GetFileName(file.CStr()).CStr());
    if (!video) continue;
    video->SetFileName(file.CStr());
    node->GetRootProperty().ConnectSource(video);
  }
  const ZnxClassId tableClass = manager->FindClass("ZnxBindingTable");
  if (!tableClass.IsValid()) return;
  ZnxObjectFilterRef tables = ZnxObjectFilter::OfClass(tableClass);
  for (int32_t i = 0; i < GetMemberCount(tables.Get()); ++i) {
    ZnxObject* table = GetMember(tables.Get(), i);
    ZnxProperty absolute = table->FindProperty("DescAbsoluteURL");
    const ZnxString absoluteUrl = TextOf(table, "DescAbsoluteURL");
    const ZnxString relativeUrl = TextOf(table, "DescRelativeURL");
    if (!absolute.IsValid() || (absoluteUrl.IsEmpty() && relativeUrl.IsEmpty())) continue;
    ZnxObjectFilterRef videos = ZnxObjectFilter::OfClass(ZnxVideo::ClassId);
    // A table whose absolute URL property already has a video source is left alone, so running the
    // pass twice adds no second video.
    if (absolute.CountSourcesMatching(videos.Get()) > 0) continue;
    ZnxVideo* video = ZnxVideo::Create(manager, table->GetName());
    if (!video) continue;
    video->SetFileName(absoluteUrl.CStr());
    if (!relativeUrl.IsEmpty()) video->SetRelativeFileName(relativeUrl.CStr());
    absolute.ConnectSourceProperty(video->GetRootProperty());
    AddMember(video);
  }
}
