// Turns the groups and surfaces that the OBJ parser read into nodes, meshes and NURBS.

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/dxfobj/znx_obj_reader.h"
#include "sdk/formats/dxfobj/znx_obj_records.h"
#include "sdk/formats/dxfobj/znx_obj_surface.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/io/znx_read_progress.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

constexpr int32_t kObjSceneDiffuse = ZnxLayerElement::eTextureDiffuse;

// The index array a polygon's material or texture is recorded in, as BeginPolygon records it:
// only for an element mapped by polygon with indices.
ZnxLayerElementArrayTemplate<int32_t>* PolygonIndices(ZnxLayerElement* element) {
  if (!element || element->GetMappingMode() != ZnxLayerElement::eByPolygon) return nullptr;
  const int32_t ref = element->GetReferenceMode();
  if (ref != ZnxLayerElement::eIndex && ref != ZnxLayerElement::eIndexToDirect) return nullptr;
  return element->GetIndexArray();
}

// The material and texture index of each look on one mesh, found by name as the node and the
// layer's texture element hold them, once per look and once per name: a file that switches among
// thousands of materials face by face made a search of the node per face.
class ZnxObjLookIndices {
 public:
  ZnxObjLookIndices(const ZnxObjGroup& group, ZnxMesh* mesh, ZnxNode* node)
      : mGroup(group), mMesh(mesh), mNode(node), mLooks(size_t(group.GetLookCount())) {
    for (int32_t i = 0; i < node->GetMaterialCount(); ++i) {
      if (const ZnxSurfaceMaterial* material = node->GetMaterial(i)) mMaterials.emplace(material->GetName(), i);
    }
  }

  // Index 0 stands in where a look has none, or where it could not be added.
  std::pair<int32_t, int32_t> Of(int32_t lookNumber) {
    Known& known = mLooks[size_t(lookNumber)];
    if (!known.found) {
      const ZnxObjLook& look = mGroup.GetLook(lookNumber);
      known.found = true;
      if (look.material) known.found &= Material(look.material, known.material);
      if (look.texture) known.found &= Texture(look.texture, known.texture);
    }
    return {known.material, known.texture};
  }

 private:
  struct Known {
    bool found = false;
    int32_t material = 0;
    int32_t texture = 0;
  };

  using Names = std::unordered_map<std::string, int32_t>;

  // The index known under the name, or the one `add` gives it; false when that failed (index 0
  // then), so the next face of the look tries again.
  template <typename Add>
  static bool FindOrAdd(Names& names, const char* name, int32_t& index, Add add) {
    const auto at = names.find(name);
    if (at != names.end()) {
      index = at->second;
      return true;
    }
    index = add();
    if (index < 0) {
      index = 0;
      return false;
    }
    names.emplace(name, index);
    return true;
  }

  bool Material(ZnxSurfaceMaterial* material, int32_t& index) {
    return FindOrAdd(mMaterials, material->GetName(), index,
                     [&] { return mMesh->AddMaterial(material, 0, mNode); });
  }

  bool Texture(ZnxTexture* texture, int32_t& index) {
    if (!mTexturesIndexed) {
      mTexturesIndexed = true;
      ZnxLayer* layer = mMesh->GetLayer(0);
      if (ZnxLayerElementTexture* element = layer ? layer->GetTextures(kObjSceneDiffuse) : nullptr) {
        ZnxLayerElementArrayTemplate<ZnxTexture*>& direct = element->GetDirectArray();
        for (int32_t i = 0; i < direct.GetCount(); ++i) {
          if (const ZnxTexture* known = direct.GetAt(i)) mTextures.emplace(known->GetName(), i);
        }
      }
    }
    return FindOrAdd(mTextures, texture->GetName(), index,
                     [&] { return mMesh->AddTextureToLayer(texture, 0, kObjSceneDiffuse); });
  }

  const ZnxObjGroup& mGroup;
  ZnxMesh* mMesh;
  ZnxNode* mNode;
  std::vector<Known> mLooks;
  // The first index of each name, as a search from the front finds it.
  Names mMaterials;
  Names mTextures;
  bool mTexturesIndexed = false;
};

ZnxString ZnxObjSceneUniqueName(ZnxNameCounter& renamer, const char* name) {
  ZnxObjectName objectName(name);
  renamer.Rename(objectName);
  return ZnxString(objectName.GetCurrentName());
}

}  // namespace

bool ZnxObjReader::BuildNodes(ZnxScene* scene) {
  ZnxNode* parent = scene->GetRootNode();
  if (mReferenceNode) {
    const ZnxString name = ZnxPathUtils::GetFileName(mFileName.CStr(), false) + "_root";
    ZnxNode* reference = ZnxNode::Create(mManager, name.CStr());
    if (!reference) {
      FreeGroups();
      return false;
    }
    parent->AddChild(reference);
    parent = reference;
  }
  // The positions are let go as soon as the last mesh holds its own.
  int32_t lastMesh = -1;
  for (int32_t i = 0; i < mGroups.GetCount(); ++i) {
    const auto* group = static_cast<const ZnxObjGroup*>(mGroups.GetAt(i));
    if (group && !group->GetFaces().empty()) lastMesh = i;
  }
  bool ok = true;
  for (int32_t i = 0; ok && i < mGroups.GetCount(); ++i) {
    auto* group = static_cast<ZnxObjGroup*>(mGroups.GetAt(i));
    // A group all of whose faces were dropped leaves no node, and no failure.
    if (!group || group->GetFaces().empty()) continue;
    const ZnxString name = ZnxObjSceneUniqueName(mRenamer, group->GetName().CStr());
    ZnxNode* node = ZnxNode::Create(mManager, name.CStr());
    if (!node) {
      ok = false;
      break;
    }
    ZnxMesh* mesh = BuildMesh(*group, node, i == lastMesh);
    // Each group's lists go once its mesh is built, before the next mesh takes memory.
    ZnxDelete(group);
    mGroups.ValueRefAt(i) = nullptr;
    if (!mesh) {
      node->Destroy();
      ok = false;
      break;
    }
    node->SetNodeAttribute(mesh);
    if (mTexturesSeen) node->SetShadingMode(5);
    parent->AddChild(node);
  }
  FreeGroups();
  if (!ok && mStatus) {
    mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Out of memory while building the scene");
  }
  return ok;
}

ZnxMesh* ZnxObjReader::BuildMesh(const ZnxObjGroup& group, ZnxNode* node, bool lastMesh) {
  const ZnxObjPool<ZnxObjFace>& faces = group.GetFaces();
  const ZnxObjPool<ZnxObjVertexRef>& corners = group.GetCorners();
  if (faces.empty()) return nullptr;
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "");
  if (!mesh) return nullptr;

  // Empty when the faces are in polygon order already.
  const std::vector<int32_t> order = group.PolygonOrder();
  const int32_t lowest = group.LowestPosition();
  const int32_t highest = group.HighestPosition();
  const int32_t pointCount = highest - lowest + 1;
  const int64_t cornerCount = int64_t(corners.size());
  if (cornerCount > INT32_MAX) {
    mesh->Destroy();
    return nullptr;
  }

  mesh->InitControlPoints(pointCount);
  ZnxVector4* points = mesh->GetControlPoints();
  if (!points || mesh->GetControlPointsCount() != pointCount) {
    mesh->Destroy();
    return nullptr;
  }
  ZnxVector4* out = points;
  mPositions.ForEachRun(size_t(lowest), size_t(highest) + 1, [&out](const ZnxVector4* run, size_t count) {
    out = std::copy(run, run + count, out);
  });
  if (lastMesh) mPositions.clear();

  mesh->InitMaterialIndices(mMaterialsInUse ? ZnxLayerElement::eByPolygon
                                            : ZnxLayerElement::eAllSame);
  ZnxLayer* layer = mesh->GetLayer(0);
  if (!layer) layer = mesh->GetLayer(mesh->CreateLayer());
  if (!layer) {
    mesh->Destroy();
    return nullptr;
  }

  // The texture coordinates, normals and polygons are all written in one pass over the faces
  // below: every value is written there, so no array is cleared first. A write-only lock would
  // hand back a freshly cleared array in place of the one just sized; reading and writing
  // keeps it.
  ZnxLayerElementUV* uvs = nullptr;
  ZnxVector2* uvValues = nullptr;
  int32_t* uvIndexValues = nullptr;
  if (!mUvs.empty()) {
    uvs = layer->GetUVs(kObjSceneDiffuse);
    if (!uvs) {
      uvs = ZnxLayerElementUV::Create(mesh, "");
      if (uvs) layer->SetUVs(uvs, kObjSceneDiffuse);
    }
    if (uvs) {
      uvs->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
      uvs->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
      auto& direct = uvs->GetDirectArray();
      auto& indices = uvs->GetIndexArray();
      direct.Clear();
      indices.Clear();
      direct.SetCountToFill(int32_t(cornerCount));
      indices.SetCountToFill(int32_t(cornerCount));
      // Arrays that could not grow are left unlocked, so nothing is written past them.
      if (direct.GetCount() == int32_t(cornerCount) && indices.GetCount() == int32_t(cornerCount)) {
        uvValues = direct.GetLocked(ZnxLayerElementArray::eReadWriteLock);
        uvIndexValues = indices.GetLocked(ZnxLayerElementArray::eReadWriteLock);
      }
      if (!uvValues || !uvIndexValues) {
        if (uvValues) direct.Release(&uvValues);
        if (uvIndexValues) indices.Release(&uvIndexValues);
      }
    }
  }
  auto releaseUvs = [&] {
    if (uvValues) uvs->GetDirectArray().Release(&uvValues);
    if (uvIndexValues) uvs->GetIndexArray().Release(&uvIndexValues);
  };

  if (group.AnyTextured()) {
    mesh->InitTextureIndices(ZnxLayerElement::eByPolygon, kObjSceneDiffuse);
    if (!group.AllTextured()) {
      // Texture index 0 stands for "no texture" on the polygons without one.
      if (ZnxTexture* empty = ZnxTexture::Create(mManager, "_empty_")) {
        empty->SetTextureAlpha(0.0);
        mesh->AddTextureToLayer(empty, 0, kObjSceneDiffuse);
      }
    }
  }

  ZnxLayerElementSmoothing* smoothing = nullptr;
  if (group.AnySmoothing()) {
    smoothing = layer->GetSmoothing();
    if (!smoothing) {
      smoothing = ZnxLayerElementSmoothing::Create(mesh, "");
      if (smoothing) {
        smoothing->SetMappingMode(ZnxLayerElement::eByPolygon);
        layer->SetSmoothing(smoothing);
      }
    }
  }

  ZnxVector4* normalValues = nullptr;
  ZnxLayerElementNormal* normals = nullptr;
  if (group.AllNormals()) {
    // As InitNormals would make them, without clearing values that are all written below.
    normals = layer->GetNormals();
    if (!normals) {
      normals = static_cast<ZnxLayerElementNormal*>(
          layer->CreateLayerElementOfType(ZnxLayerElement::eNormal));
      if (normals) normals->SetName("");
    }
    if (normals) {
      normals->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
      normals->SetReferenceMode(ZnxLayerElement::eDirect);
      auto& direct = normals->GetDirectArray();
      direct.Clear();
      direct.SetCountToFill(int32_t(cornerCount));
      if (direct.GetCount() == int32_t(cornerCount)) {
        normalValues = direct.GetLocked(ZnxLayerElementArray::eReadWriteLock);
      }
    }
  }

  // The first polygon is begun as one by one, which makes the layer elements its indices
  // need; the others are added in one step and filled.
  ZnxMesh::PolygonRecord* records = nullptr;
  int32_t* vertices = nullptr;
  // Written once the loop is done: finding a face's material may read the layer elements.
  std::vector<int32_t> materialValues;
  std::vector<int32_t> textureValues;
  // A corner without a texture coordinate takes the one before it in polygon order.
  ZnxVector2 carried(0.0, 0.0);
  int32_t vertex = 0;
  int32_t firstCorners = 0;
  const int32_t polygons = int32_t(faces.size());
  ZnxObjLookIndices lookIndices(group, mesh, node);
  for (int32_t polygon = 0; polygon < polygons; ++polygon) {
    // The host hears of a large mesh while it is built; a cancel is taken once the read ends.
    if (mReadProgress) mReadProgress->Advance(double(mFacesBuilt + polygon));
    const ZnxObjFace& face = faces[order.empty() ? size_t(polygon) : size_t(order[size_t(polygon)])];
    const auto [materialIndex, textureIndex] =
        mMaterialsInUse ? lookIndices.Of(face.look) : std::pair<int32_t, int32_t>{0, 0};
    // Where this polygon's corners go among those handed out after the first polygon's.
    int32_t* out = nullptr;
    if (polygon == 0) {
      mesh->BeginPolygon(materialIndex, textureIndex, -1, true);
      corners.ForEachRun(size_t(face.firstCorner), size_t(face.firstCorner) + size_t(face.cornerCount),
                         [mesh, lowest](const ZnxObjVertexRef* run, size_t count) {
                           for (size_t c = 0; c < count; ++c) mesh->AddPolygon(run[c].position - lowest, -1);
                         });
      mesh->EndPolygon();
      firstCorners = face.cornerCount;
      if (polygons > 1) {
        if (!mesh->AppendPolygons(polygons - 1, int32_t(cornerCount) - face.cornerCount, &records, &vertices)) {
          releaseUvs();
          if (normalValues) normals->GetDirectArray().Release(&normalValues);
          mesh->Destroy();
          return nullptr;
        }
        if (PolygonIndices(layer->GetMaterials())) materialValues.resize(faces.size());
        if (PolygonIndices(layer->GetTextures(kObjSceneDiffuse))) textureValues.resize(faces.size());
      }
    } else {
      ZnxMesh::PolygonRecord& record = records[polygon - 1];
      record.mStart = vertex;
      record.mSize = face.cornerCount;
      record.mGroup = -1;
      out = vertices + (vertex - firstCorners);
      if (!materialValues.empty()) materialValues[size_t(polygon)] = materialIndex;
      if (!textureValues.empty()) textureValues[size_t(polygon)] = textureIndex;
    }
    corners.ForEachRun(size_t(face.firstCorner), size_t(face.firstCorner) + size_t(face.cornerCount),
                       [&](const ZnxObjVertexRef* run, size_t count) {
      for (size_t c = 0; c < count; ++c) {
        const ZnxObjVertexRef& corner = run[c];
        if (out) *out++ = corner.position - lowest;
        if (normalValues) normalValues[vertex] = mNormals[size_t(corner.normal)];
        if (uvValues) {
          if (corner.uv >= 0 && size_t(corner.uv) < mUvs.size()) carried = mUvs[size_t(corner.uv)];
          uvValues[vertex] = carried;
          uvIndexValues[vertex] = vertex;
        }
        ++vertex;
      }
    });
    if (smoothing) smoothing->GetDirectArray().Add(face.smoothingGroup);
  }
  releaseUvs();
  if (normalValues) normals->GetDirectArray().Release(&normalValues);
  for (auto [element, values] :
       {std::pair{static_cast<ZnxLayerElement*>(layer->GetMaterials()), &materialValues},
        std::pair{static_cast<ZnxLayerElement*>(layer->GetTextures(kObjSceneDiffuse)), &textureValues}}) {
    ZnxLayerElementArrayTemplate<int32_t>* indices = PolygonIndices(element);
    if (!indices || values->empty() || indices->GetCount() != int32_t(values->size())) continue;
    // Read and write: the first polygon's index is kept.
    int32_t* out = indices->GetLocked(ZnxLayerElementArray::eReadWriteLock);
    if (!out) continue;
    std::copy(values->begin() + 1, values->end(), out + 1);
    indices->Release(&out);
  }
  mFacesBuilt += polygons;
  if (mReadProgress) mReadProgress->Advance(double(mFacesBuilt));
  return mesh;
}

ZnxNode* ZnxObjReader::BuildSurfaceNode(const ZnxObjSurface& surface, ZnxScene* scene) {
  // Every surface block takes its name, built or not, so that the names of the nodes that
  // follow do not depend on which surfaces could be built.
  const ZnxString name = ZnxObjSceneUniqueName(mRenamer, mGroupName.CStr());
  if (surface.curveType != ZnxObjSurface::kBSpline || !surface.rational) return nullptr;
  // The OBJ v direction is the NURBS U direction.
  const int64_t uCount = int64_t(surface.knotsV.size()) - surface.degreeV - 1;
  const int64_t vCount = int64_t(surface.knotsU.size()) - surface.degreeU - 1;
  // A surface whose knots, degrees and control points disagree cannot be laid out on a grid.
  if (surface.degreeU < 0 || surface.degreeV < 0 || uCount < 1 || vCount < 1 ||
      uCount * vCount != int64_t(surface.controlPointRefs.size())) {
    return nullptr;
  }
  ZnxNode* node = ZnxNode::Create(mManager, name.CStr());
  if (!node) return nullptr;
  ZnxNurbs* nurbs = ZnxNurbs::Create(mManager, "");
  if (!nurbs) {
    node->Destroy();
    return nullptr;
  }
  nurbs->SetOrder(surface.degreeV + 1, surface.degreeU + 1);
  if (!nurbs->InitControlPoints(int32_t(uCount), ZnxNurbsGrid::eOpen, int32_t(vCount),
                                ZnxNurbsGrid::eOpen) ||
      nurbs->GetUKnotCount() != int32_t(surface.knotsV.size()) ||
      nurbs->GetVKnotCount() != int32_t(surface.knotsU.size())) {
    nurbs->Destroy();
    node->Destroy();
    return nullptr;
  }
  nurbs->SetStep(3, 3);
  std::copy(surface.knotsV.begin(), surface.knotsV.end(), nurbs->GetUKnotVector());
  std::copy(surface.knotsU.begin(), surface.knotsU.end(), nurbs->GetVKnotVector());
  ZnxVector4* points = nurbs->GetControlPoints();
  for (size_t k = 0; k < surface.controlPointRefs.size(); ++k) {
    const int64_t target = int64_t(k % size_t(vCount)) * uCount + int64_t(k / size_t(vCount));
    points[target] = mPositions[size_t(surface.controlPointRefs[k])];
  }
  node->SetNodeAttribute(nurbs);
  if (surface.material) nurbs->AddMaterial(surface.material, 0, node);
  if (surface.texture) {
    surface.texture->SetUVSwap(true);
    nurbs->AddTextureToLayer(surface.texture, 0, kObjSceneDiffuse);
  }
  scene->GetRootNode()->AddChild(node);
  return node;
}
