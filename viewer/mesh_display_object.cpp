/*
 * Turns a scene mesh into vertex data for drawing. The constructor resolves the mesh's material
 * and deformers, chooses the vertex format, decides between one vertex per control point (indexed)
 * and one per polygon vertex, and then fills the vertices. Static meshes drawn per polygon vertex
 * are welded while they are filled. A mesh deformed by vertex caches or by CPU skinning keeps a
 * second, deformable copy, and the deformers write into that copy. Update and Draw pass through to
 * the material first, then to the active caches or the skin. Adjacency indices for each triangle
 * are built on request from the filled vertices.
 */
#include "viewer/mesh_display_object.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "sdk/shading/znx_cache.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_surface_material.h"
#include "viewer/material_display_object.h"
#include "viewer/scene_renderer.h"
#include "viewer/skin_display_object.h"
#include "viewer/vertex_cache_display_object.h"
#include "viewer/vertex_weld.h"
#include "viewer/viewer_core.h"

namespace {

// Adjacency is refused above this many polygons, because it builds three maps over every edge and
// position.
constexpr int32_t kMeshMaxAdjacencyPolygons = 100000;
// The tolerance for treating two position coordinates as equal in FuzzyPositionLess.
constexpr double kMeshFuzz = 0.00001;

// The layer-element kind a semantic reads: normals 1, binormals 2, tangents 3, UVs 6, colours 7.
int32_t MeshElementKind(int32_t semantic) {
  switch (semantic) {
    case kSemanticNormal: return 1;
    case kSemanticBinormal: return 2;
    case kSemanticTangent: return 3;
    case kSemanticTexCoord: return 6;
    case kSemanticColor: return 7;
    default: return 0;
  }
}

// UV sets are fetched through their own accessor, not through an element kind. A semantic with no
// kind, such as position, has no element.
ZnxLayerElement* MeshElement(ZnxMesh* mesh, int32_t semantic, int32_t set) {
  if (semantic == kSemanticTexCoord) return mesh->GetElementUV(set, 0);
  int32_t kind = MeshElementKind(semantic);
  return kind ? mesh->GetElement(kind, set) : nullptr;
}

int32_t MeshElementCount(ZnxMesh* mesh, int32_t semantic) {
  if (semantic == kSemanticTexCoord) return mesh->GetElementUVCount(0);
  int32_t kind = MeshElementKind(semantic);
  return kind ? mesh->GetElementCount(kind) : 0;
}

// The value of the element for control point c, polygon vertex k and polygon i, as doubles;
// false when nothing is to be written.
bool MeshFetch(ZnxLayerElement* element, int32_t c, int32_t k, int32_t i, double* value) {
  if (!element || !element->GetDirectArray()) return false;
  int32_t index = 0;
  switch (element->GetMappingMode()) {
    case 1: index = c; break;
    case 2: index = k; break;
    case 3: index = i; break;
    default: index = 0; break;
  }
  if (element->GetReferenceMode() != 0) {
    ZnxLayerElementArrayTemplate<int32_t>* indices = element->GetIndexArray();
    index = indices ? indices->GetAt(index) : 0;
  }
  // All four components are cleared first, so an element with fewer components leaves the rest at
  // zero.
  value[0] = value[1] = value[2] = value[3] = 0.0;
  ZnxLayerElementArray* direct = element->GetDirectArray();
  // Out-of-range reads give zero.
  if (index < 0 || index >= direct->GetCount()) return true;
  // Data type 13 is read as type 13, and every other type is read as type 15.
  int32_t type = direct->GetDataType();
  if (type == 13) {
    direct->GetAt(index, value, 13);
  } else {
    direct->GetAt(index, value, 15);
  }
  return true;
}

}  // namespace

// Compares positions by x, then y, then z, treating differences below the tolerance as equal. For
// example, x values of 1.0 and 1.000005 count as equal, so the order falls to y; if every axis is
// within tolerance, neither position is less than the other.
bool FuzzyPositionLess(const float* a, const float* b) {
  double dx = double(a[0]) - b[0], dy = double(a[1]) - b[1], dz = double(a[2]) - b[2];
  if (dx < -kMeshFuzz) return true;
  if (std::fabs(dx) >= kMeshFuzz) return false;
  if (dy < -kMeshFuzz) return true;
  if (std::fabs(dy) >= kMeshFuzz) return false;
  return dz < -kMeshFuzz;
}

// Indexed data has one vertex per control point and uses the mesh's polygon-vertex array as its
// index list. Unindexed data has one vertex per polygon vertex and no indices. Returns null for an
// empty format, for a mesh with no points or no polygon vertices, and when the created block's
// counts differ from those requested.
VertexData* CreateVertexDataFromMesh(const VertexFormat& format, ZnxMesh* mesh, bool indexed) {
  if (!mesh || format.GetElementCount() == 0 || mesh->GetControlPointsCount() < 1 ||
      mesh->GetPolygonVertexCount() < 1) {
    return nullptr;
  }
  uint32_t count = static_cast<uint32_t>(indexed ? mesh->GetControlPointsCount() : mesh->GetPolygonVertexCount());
  const int32_t* indices = indexed ? mesh->GetPolygonVertices() : nullptr;
  uint32_t indexCount = indexed ? static_cast<uint32_t>(mesh->GetPolygonVertexCount()) : 0;
  // The block is zero-filled: elements without data upload as zero, not as stale memory.
  VertexData* data = ZnxNew<VertexData>(format, nullptr, count, indices, indexCount);
  // A block with fewer vertices or indices than requested would be written past its end during the
  // fill, so it is thrown away.
  if (data && (data->GetVertexCount() != count || data->GetIndexCount() != indexCount)) {
    ZnxDelete(data);
    return nullptr;
  }
  return data;
}

MeshDisplayObject::MeshDisplayObject(ZnxMesh* mesh, ViewerCore* core, bool weldStatic)
    : SceneDisplayObject(mesh, core), mWeldStatic(weldStatic) {
  if (!mesh) return;
  SceneRenderer* renderer = GetRenderer();
  ZnxNode* node = mesh->GetNode(0);
  // Normals are generated before anything else is read, because the format includes them; a
  // failure here ends construction early.
  if (!mesh->GenerateNormals(false, false, false)) return;
  // The material of the first polygon, else the node's first.
  ZnxSurfaceMaterial* material = nullptr;
  if (node) {
    // Element kind 4 holds the material indices, and only the first polygon's index is used, so a
    // mesh with several materials is drawn with one of them.
    ZnxLayerElement* materials = mesh->GetElement(4, 0);
    int32_t index = 0;
    if (materials && materials->GetIndexArray() && materials->GetIndexArray()->GetCount() > 0) {
      index = materials->GetIndexArray()->GetAt(0);
    }
    material = node->GetMaterial(index);
    if (!material) material = node->GetSourceObject<ZnxSurfaceMaterial>(0);
  }
  if (material && renderer) {
    mMaterial = renderer->GetDisplayObject(material);
    // An invalid material makes the mesh invalid as well, instead of drawing it with the default
    // material.
    if (mMaterial && !mMaterial->IsValid()) {
      SetValid(false);
      return;
    }
  }
  VertexFormat format = MeshVertexFormat;
  // Tangent space for normal and displacement maps and the anisotropic specular model.
  if (auto* material = dynamic_cast<MaterialDisplayObject*>(mMaterial)) {
    if (material->GetTexture(3) || material->GetTexture(15) || material->GetParameters().gSpecularModel == 2) {
      if (mesh->GenerateTangents(0, false)) {
        format.AddElement({kSemanticTangent, 0, 3});
        format.AddElement({kSemanticBinormal, 0, 3});
      } else {
        // When tangents cannot be generated, the normal and displacement slots are switched off,
        // so the material does not sample maps that have no tangent space.
        material->SetTextureUse(3, false);
        material->SetTextureUse(15, false);
      }
    }
  }
  // A mesh with vertex caches is driven by its caches alone. Skin: blended on the GPU when the
  // renderer can and the skin has a bone, else on the CPU.
  mHasVertexCaches = mesh->GetDeformerCount(ZnxDeformer::eVertexCache) > 0;
  if (mHasVertexCaches && !SetUpVertexCaches(mesh)) {
    SetValid(false);
    return;
  }
  // Only the first skin deformer is used, and it is ignored altogether when the mesh has vertex
  // caches.
  ZnxSkin* skin = mHasVertexCaches ? nullptr : static_cast<ZnxSkin*>(mesh->GetDeformer(0, ZnxDeformer::eSkin));
  if (skin && renderer) {
    mSkin = renderer->GetDisplayObject(skin);
    SkinDisplayObject* skinDisplay = static_cast<SkinDisplayObject*>(mSkin);
    if (renderer->IsHardwareSkinning() && skinDisplay && skinDisplay->GetLinkedClusterCount() > 0) {
      format.AddElement({kSemanticBlendIndices, 0, 7});
      format.AddElement({kSemanticBlendWeights, 0, 7});
    } else {
      // CPU skinning needs a copy of the vertices to write into. The flag must be set before
      // FillVertices, because it turns welding off.
      mNeedsDeformableCopy = true;
    }
  }
  // Any element that has data but is not mapped by control point forces one vertex per polygon
  // vertex. Blend indices and weights always count this way, so hardware skinning is never
  // indexed.
  for (int32_t e = 0; e < format.GetElementCount(); ++e) {
    const VertexElement& element = format.GetElement(e);
    if (HasElementSource(element) && !IsElementByControlPoint(element)) {
      mIndexed = false;
      break;
    }
  }
  mesh->ComputeBBox();
  if (!FillVertices(format)) {
    SetValid(false);
    return;
  }
  if (mNeedsDeformableCopy && mVertices) {
    // The deformable copy starts from the filled vertices; the deformers then write into it each
    // frame.
    mDeformable = ZnxNew<VertexData>(*mVertices, false);
    if (mHasVertexCaches) {
      if (!TargetVertexCaches()) SetValid(false);
      return;
    }
    if (SkinDisplayObject* skinDisplay = static_cast<SkinDisplayObject*>(mSkin)) {
      if (!skinDisplay->IsValid()) {
        SetValid(false);
        return;
      }
      // The skin writes into the deformable copy, never into mVertices, so GetVertexData can still
      // hand out the rest pose.
      skinDisplay->SetTarget(mDeformable, this);
    }
  }
}

// Tries the cache's stored names first. It then rebinds the relative name, and the bare file name
// of the absolute one, to the working folder and then to the temp folder. The cache keeps the last
// names it tried, even when every attempt fails.
bool OpenVertexCacheForRead(ZnxCache* cache) {
  if (!cache) return false;
  if (cache->OpenFileForRead()) return true;
  ZnxString relative;
  ZnxString absolute;
  cache->GetCacheFileName(relative, absolute);
  const ZnxString file = ZnxPathUtils::GetFileName(absolute.CStr(), true);
  for (const ZnxString& folder : {ZnxPathUtils::GetWorkingFolder(), ZnxPathUtils::GetTempFolder()}) {
    cache->SetCacheFileName(ZnxPathUtils::Bind(folder.CStr(), relative.CStr()).CStr(),
                            ZnxPathUtils::Bind(folder.CStr(), file.CStr()).CStr());
    if (cache->OpenFileForRead()) return true;
  }
  return false;
}

bool MeshDisplayObject::SetUpVertexCaches(ZnxMesh* mesh) {
  SceneRenderer* renderer = GetRenderer();
  for (int32_t d = 0, n = mesh->GetDeformerCount(ZnxDeformer::eVertexCache); d < n; ++d) {
    auto* deformer = static_cast<ZnxVertexCacheDeformer*>(mesh->GetDeformer(d, ZnxDeformer::eVertexCache));
    ZnxCache* cache = deformer ? deformer->GetCache() : nullptr;
    // A cache that opens under none of its names leaves the deformer out of the drawing.
    if (!OpenVertexCacheForRead(cache)) continue;
    // When the file names the channel's interpretation, the deformer takes its channel type from
    // it, and TargetVertexCaches reads that type later.
    const ZnxString name = deformer->ChannelName.Get<ZnxString>();
    ZnxString interpretation;
    if (cache->GetChannelInterpretation(cache->GetChannelIndex(name.CStr()), interpretation))
      deformer->TakeChannelTypeFrom(interpretation.CStr());
    mNeedsDeformableCopy = true;
    auto* display = renderer ? dynamic_cast<VertexCacheDisplayObject*>(renderer->GetDisplayObject(deformer)) : nullptr;
    // A cache that opened but has no valid display object makes the whole mesh invalid, whereas a
    // cache that never opened is only skipped.
    if (!display || !display->IsValid()) return false;
    mCaches.Add(display);
  }
  return true;
}

// Only active deformers are pointed at the deformable copy. Channel type 1 counts as cached
// normals, and without any, the material is switched to faceted shading.
bool MeshDisplayObject::TargetVertexCaches() {
  bool normals = false;
  for (VertexCacheDisplayObject* display : mCaches) {
    if (!display->IsValid()) return false;
    auto* deformer = static_cast<ZnxVertexCacheDeformer*>(display->GetObject());
    if (!deformer->Active.Get<bool>()) continue;
    display->SetTarget(mDeformable);
    normals = normals || deformer->ChannelType.Get<int32_t>() == 1;
  }
  // Without cached normals the moved surface is shaded from its faces.
  if (!normals) {
    if (auto* material = dynamic_cast<MaterialDisplayObject*>(mMaterial)) material->SetFaceted(true);
  }
  return true;
}

MeshDisplayObject::~MeshDisplayObject() {
  ZnxDelete(mVertices);
  ZnxDelete(mDeformable);
  ZnxFree(mAdjacency);
}

ZnxMesh* MeshDisplayObject::GetMesh() const { return ZnxObjectCast<ZnxMesh>(GetObject()); }

bool MeshDisplayObject::IsTransparent() const { return mMaterial && mMaterial->IsTransparent(); }

// The deformed copy is returned only when it was asked for, exists, is needed and deformations are
// enabled in the view options; otherwise the rest-pose vertices are returned.
VertexData* MeshDisplayObject::GetVertexData(bool preferDeformed) const {
  SceneRenderer* renderer = GetRenderer();
  bool deformations = renderer && renderer->GetViewOptions().DeformationsEnable;
  if (preferDeformed && mDeformable && mNeedsDeformableCopy && deformations) return mDeformable;
  return mVertices;
}

void MeshDisplayObject::ReleaseAdjacencyIndices() {
  ZnxFree(mAdjacency);
  mAdjacency = nullptr;
  mAdjacencyCount = 0;
}

void MeshDisplayObject::ReleaseVertexData() {
  ZnxDelete(mVertices);
  mVertices = nullptr;
}

// Position and the skin's blend data always have a source. Any other element has one only when its
// set number is below the mesh's count of that element.
bool MeshDisplayObject::HasElementSource(const VertexElement& element) const {
  ZnxMesh* mesh = GetMesh();
  switch (element.semantic) {
    case kSemanticPosition:
    case kSemanticBlendIndices:
    case kSemanticBlendWeights:
      return true;
    default:
      return mesh && element.set < MeshElementCount(mesh, element.semantic);
  }
}

bool MeshDisplayObject::IsElementByControlPoint(const VertexElement& element) const {
  ZnxMesh* mesh = GetMesh();
  switch (element.semantic) {
    case kSemanticPosition: return true;
    case kSemanticBlendIndices:
    case kSemanticBlendWeights: return false;
    default: {
      ZnxLayerElement* e = mesh ? MeshElement(mesh, element.semantic, element.set) : nullptr;
      return e && e->GetMappingMode() == 1;
    }
  }
}

// Fills either an indexed or unindexed block directly, or, for a static unindexed mesh, passes
// each corner through the welder. Each polygon contributes its first three corners, and a polygon
// with fewer than three corners fails the whole fill. On success, the mesh's polygons are added to
// the core's count.
bool MeshDisplayObject::FillVertices(const VertexFormat& format) {
  ZnxMesh* mesh = GetMesh();
  if (!mesh || mesh->GetControlPointsCount() < 1) return false;
  ZnxDelete(mVertices);
  mVertices = nullptr;
  mWelded = false;
  // Welded, each corner is written to one vertex's room and welded at once: the block of a
  // vertex per polygon vertex (144 MB for a million triangles) never exists whole.
  std::unique_ptr<VertexWelder> welder;
  std::vector<float> corner;
  const uint32_t blockCount = static_cast<uint32_t>(std::max(mesh->GetPolygonVertexCount(), 0));
  // Indexed meshes already share their vertices, and deformable meshes are written per block
  // vertex, so only static, unindexed meshes are welded.
  if (mWeldStatic && !mIndexed && !mNeedsDeformableCopy) {
    if (format.GetElementCount() > 0 && blockCount > 0) {
      // The stride is counted in floats, so the welder's vertex size is the stride times 4 bytes.
      welder = std::make_unique<VertexWelder>(static_cast<uint32_t>(format.GetStride()) * 4, blockCount);
      corner.resize(size_t(format.GetStride()));
    }
  } else {
    mVertices = CreateVertexDataFromMesh(format, mesh, mIndexed);
  }
  // A mesh without polygons succeeds but has no vertex data, and it adds nothing to the polygon
  // count.
  if (mesh->GetPolygonCount() == 0) return true;
  if (!mVertices && !(welder && welder->IsValid())) return false;
  // The vertices of the block that no corner writes stay zero.
  auto weldZeros = [&](int32_t n) {
    std::fill(corner.begin(), corner.end(), 0.0f);
    for (int32_t z = 0; z < n; ++z) {
      if (!welder->Add(corner.data())) return false;
    }
    return true;
  };
  const int32_t controlPointCount = mesh->GetControlPointsCount();
  const ZnxVector4* points = mesh->GetControlPoints();
  SkinDisplayObject* skin = static_cast<SkinDisplayObject*>(mSkin);
  // The element of each entry of the format, looked up once.
  ZnxArray<ZnxLayerElement*> sources;
  for (int32_t e = 0; e < format.GetElementCount(); ++e) {
    const VertexElement& element = format.GetElement(e);
    ZnxLayerElement* source = MeshElement(mesh, element.semantic, element.set);
    // A missing second or third UV set reads set 0.
    if (!source && element.semantic == kSemanticTexCoord) source = MeshElement(mesh, kSemanticTexCoord, 0);
    sources.Add(source);
  }
  int32_t k = 0;
  const int32_t polygonCount = mesh->GetPolygonCount();
  for (int32_t i = 0; i < polygonCount; ++i) {
    for (int32_t j = 0; j < 3; ++j, ++k) {
      int32_t c = j < mesh->GetPolygonSize(i) ? mesh->GetPolygonVertex(i, j) : -1;
      // A corner outside the control points fails the fill on both paths.
      if (c < 0 || c >= controlPointCount) return false;
      float* vertex = nullptr;
      if (welder) {
        std::fill(corner.begin(), corner.end(), 0.0f);
        vertex = corner.data();
      } else {
        // Indexed, the slot is the control point, so corners that share a point overwrite each
        // other with their own values. Unindexed, the slot is the running polygon-vertex number k.
        vertex = mVertices->GetVertex(static_cast<uint32_t>(mIndexed ? c : k));
      }
      if (!vertex) return false;
      for (int32_t e = 0; e < format.GetElementCount(); ++e) {
        const VertexElement& element = format.GetElement(e);
        double value[4];
        switch (element.semantic) {
          case kSemanticPosition:
            vertex[0] = static_cast<float>(points[c][0]);
            vertex[1] = static_cast<float>(points[c][1]);
            vertex[2] = static_cast<float>(points[c][2]);
            break;
          case kSemanticTexCoord:
            if (MeshFetch(sources[e], c, k, i, value)) {
              vertex[0] = static_cast<float>(value[0]);
              // The V coordinate is negated: a stored 0.25 is written as -0.25.
              vertex[1] = static_cast<float>(-value[1]);
            }
            break;
          case kSemanticColor:
          case kSemanticNormal:
          case kSemanticTangent:
          case kSemanticBinormal:
            if (MeshFetch(sources[e], c, k, i, value)) {
              for (int32_t n = 0; n < 3; ++n) vertex[n] = static_cast<float>(value[n]);
            }
            break;
          case kSemanticBlendIndices: {
            uint8_t* bytes = reinterpret_cast<uint8_t*>(vertex);
            // Four blend-index bytes start at 255 and four weight bytes at 0, so influences the
            // skin does not fill stay at those values.
            for (int32_t n = 0; n < 4; ++n) bytes[n] = 255;
            if (skin) skin->FetchBlendIndices(c, bytes);
            break;
          }
          case kSemanticBlendWeights: {
            uint8_t* bytes = reinterpret_cast<uint8_t*>(vertex);
            for (int32_t n = 0; n < 4; ++n) bytes[n] = 0;
            if (skin) skin->FetchBlendWeights(c, bytes);
            break;
          }
          default:
            break;
        }
        // Each element advances the write position by its layout's size, so the format's element
        // order must match the block layout.
        vertex += VertexLayoutSize(element.layout);
      }
      if (welder && !welder->Add(corner.data())) return false;
    }
    // Only the first three corners of a polygon the converter left untriangulated are drawn;
    // the running number still follows the mesh's polygon-vertex array.
    const int32_t skipped = std::max(mesh->GetPolygonSize(i) - 3, 0);
    if (welder && !weldZeros(skipped)) return false;
    k += skipped;
  }
  if (welder) {
    // The welder receives exactly blockCount vertices, padding the end with zeros, so that its
    // indices line up with the polygon-vertex numbering.
    if (!weldZeros(static_cast<int32_t>(blockCount - welder->GetAddedCount()))) return false;
    const uint32_t distinct = welder->GetDistinctCount();
    float* vertices = reinterpret_cast<float*>(welder->ReleaseVertices());
    // Nothing repeated: the block as it was filled, without indices.
    mWelded = distinct < blockCount;
    uint32_t* indices = welder->ReleaseIndices();
    if (!mWelded) {
      ZnxFree(indices);
      indices = nullptr;
    }
    // The vertex data takes ownership of the welder's buffers. If it cannot be created, both
    // buffers are freed here.
    mVertices = ZnxNew<VertexData>(VertexData::TakeOver{}, format, vertices, distinct,
                                   reinterpret_cast<int32_t*>(indices), mWelded ? blockCount : 0);
    if (!mVertices) {
      ZnxFree(vertices);
      ZnxFree(indices);
      return false;
    }
  }
  if (ViewerCore* core = GetViewerCore()) core->AddPolygonCount(polygonCount);
  return true;
}

// Builds nine indices per triangle: its three vertices, then for each edge a pair of vertices.
// Each pair comes from another triangle's edge at the same two positions, turned to match this
// edge's direction, or it is this edge itself when no other triangle matches. Positions are
// matched with the fuzzy comparison, so seams with split vertices still connect.
bool MeshDisplayObject::BuildAdjacencyIndices() {
  ZnxMesh* mesh = GetMesh();
  if (!mesh || !mVertices) return false;
  const int32_t polygonCount = mesh->GetPolygonCount();
  if (polygonCount > kMeshMaxAdjacencyPolygons || polygonCount < 1) return false;
  int32_t* list = static_cast<int32_t*>(ZnxMalloc(size_t(polygonCount) * 9 * sizeof(int32_t)));
  if (!list) return false;
  struct PositionLess {
    bool operator()(const std::array<float, 3>& a, const std::array<float, 3>& b) const {
      return FuzzyPositionLess(a.data(), b.data());
    }
  };
  using Pair = std::pair<int32_t, int32_t>;
  struct Ends {
    Pair first;
    Pair last;
  };
  std::map<std::array<float, 3>, int32_t, PositionLess> positions;
  std::map<Pair, Pair> byVertices;
  std::map<Pair, Ends> byPositions;
  const ZnxVector4* points = mesh->GetControlPoints();
  const int32_t controlPointCount = mesh->GetControlPointsCount();
  auto positionId = [&](int32_t c) {
    std::array<float, 3> p{static_cast<float>(points[c][0]), static_cast<float>(points[c][1]),
                           static_cast<float>(points[c][2])};
    auto it = positions.find(p);
    if (it != positions.end()) return it->second;
    int32_t id = static_cast<int32_t>(positions.size());
    positions.emplace(p, id);
    return id;
  };
  auto registerEdge = [&](int32_t va, int32_t vb, int32_t pa, int32_t pb) {
    // Edges are keyed with the lower position id first, so both triangles along a shared edge map
    // to the same position pair.
    if (pb < pa) {
      std::swap(va, vb);
      std::swap(pa, pb);
    }
    byVertices[{va, vb}] = {pa, pb};
    auto it = byPositions.find({pa, pb});
    // Only the first and last edges found at a position pair are kept, so an edge shared by more
    // than two triangles matches only those two.
    if (it == byPositions.end()) byPositions[{pa, pb}] = Ends{{va, vb}, {va, vb}};
    else it->second.last = {va, vb};
  };
  int32_t k = 0;
  std::vector<int32_t> corners(size_t(polygonCount) * 3);
  for (int32_t i = 0; i < polygonCount; ++i) {
    int32_t v[3], p[3];
    for (int32_t j = 0; j < 3; ++j, ++k) {
      int32_t c = j < mesh->GetPolygonSize(i) ? mesh->GetPolygonVertex(i, j) : -1;
      if (c < 0 || c >= controlPointCount) {
        ZnxFree(list);
        return false;
      }
      // The vertex numbers follow the block as filled, the same as in FillVertices: control points
      // when indexed, running polygon-vertex numbers otherwise.
      v[j] = mIndexed ? c : k;
      p[j] = positionId(c);
      corners[size_t(i) * 3 + j] = v[j];
    }
    registerEdge(v[0], v[1], p[0], p[1]);
    registerEdge(v[1], v[2], p[1], p[2]);
    registerEdge(v[2], v[0], p[2], p[0]);
  }
  auto adjacent = [&](int32_t a, int32_t b) -> Pair {
    auto it = byVertices.find({a, b});
    if (it == byVertices.end()) it = byVertices.find({b, a});
    if (it == byVertices.end()) return {a, b};
    const Ends& ends = byPositions[it->second];
    Pair ab{a, b}, ba{b, a};
    if (ends.first == ab) return ends.last;
    if (ends.first == ba) return {ends.last.second, ends.last.first};
    if (ends.last == ab) return ends.first;
    if (ends.last == ba) return {ends.first.second, ends.first.first};
    return ab;
  };
  for (int32_t i = 0; i < polygonCount; ++i) {
    const int32_t* v = &corners[size_t(i) * 3];
    int32_t* out = list + size_t(i) * 9;
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
    for (int32_t e = 0; e < 3; ++e) {
      Pair pair = adjacent(v[e], v[(e + 1) % 3]);
      out[3 + e * 2] = pair.first;
      out[4 + e * 2] = pair.second;
    }
  }
  // Matched on the block's own vertices, as filled; drawn through the welded ones.
  if (mWelded) {
    const int32_t* welded = mVertices->GetIndexData();
    // Welded vertices are addressed through the index data, so each block number is replaced by
    // the welded vertex it became.
    for (size_t n = 0; n < size_t(polygonCount) * 9; ++n) list[n] = welded[list[n]];
  }
  ZnxFree(mAdjacency);
  mAdjacency = list;
  mAdjacencyCount = polygonCount * 9;
  return true;
}

bool MeshDisplayObject::Update(const ZnxTime& time) {
  // The material is updated even when deformations are off. Its failure stops the update before
  // any deformer runs.
  if (mMaterial && !mMaterial->Update(time)) return false;
  SceneRenderer* renderer = GetRenderer();
  if (!renderer || !renderer->GetViewOptions().DeformationsEnable) return true;
  // Only active vertex-cache deformers are updated, and a mesh with caches never updates a skin.
  if (mHasVertexCaches) {
    for (VertexCacheDisplayObject* display : mCaches) {
      if (static_cast<ZnxVertexCacheDeformer*>(display->GetObject())->Active.Get<bool>() && !display->Update(time))
        return false;
    }
    return true;
  }
  if (mSkin) return mSkin->Update(time);
  return true;
}

// Binds the mesh's material, or the renderer's default material when there is none. It then draws
// the active caches or the skin, but only while deformations are enabled.
bool MeshDisplayObject::Draw() {
  SceneRenderer* renderer = GetRenderer();
  if (mMaterial) {
    if (!mMaterial->Draw()) return false;
  } else if (renderer) {
    renderer->BindDefaultMaterial();
  }
  if (!renderer || !renderer->GetViewOptions().DeformationsEnable) return true;
  if (mHasVertexCaches) {
    for (VertexCacheDisplayObject* display : mCaches) {
      if (static_cast<ZnxVertexCacheDeformer*>(display->GetObject())->Active.Get<bool>() && !display->Draw())
        return false;
    }
    return true;
  }
  if (mSkin) return mSkin->Draw();
  return true;
}
