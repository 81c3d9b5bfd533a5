// SDK meshes into YZR mesh objects: triangles in 16-bit records, points through the node's
// transform and turned Z-up, texture coordinates, smoothing groups from the normals and one
// material group per material and texture combination.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"
#include "sdk/formats/yzr/toolkit/yzr_keyframer.h"
#include "sdk/formats/yzr/toolkit/yzr_material.h"
#include "sdk/formats/yzr/toolkit/yzr_stream.h"
#include "sdk/formats/yzr/znx_yzr_writer_support.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"
#include "sdk/utils/znx_geometry_converter.h"
#include "sdk/utils/znx_material_converter.h"

namespace {

constexpr int32_t kYzrDiffuse = ZnxLayerElement::eTextureDiffuse;
// A record counts its points and faces in 16 bits.
constexpr int32_t kYzrMaxRecordCount = 65535;
// The grey of the stand-in material.
constexpr double kYzrDefaultGrey = 0.588;

// One triangle of the mesh as it goes into the records.
struct YzrTriangle {
  int32_t points[3];  // output points
  uint32_t smoothing;
  int32_t material, texture, texture2;  // group key; -1: no texture
};

// The corners of a triangle, as a polygon of three is cut.
constexpr int32_t kYzrTriangleCorners[3] = {0, 1, 2};

// The faces of the next flat face: every second bit from bit 2, none after the fifteenth.
uint32_t YzrNextFlatGroup(int32_t& flatFaces) {
  if (flatFaces >= 15) return 0;
  return 1u << (2 + 2 * flatFaces++);
}

bool YzrSameNormal(const ZnxVector4* n, const double face[3]) {
  return n && std::fabs((*n)[0] - face[0]) <= 1e-6 && std::fabs((*n)[1] - face[1]) <= 1e-6 &&
         std::fabs((*n)[2] - face[2]) <= 1e-6;
}

// False only when the normal cannot be within 1e-6 per axis of the unit vector along the
// direction (of squared length square > 0): a normal that is differs from it by at most 1.8e-6,
// so the sine of its angle to it is no more than that and the cosine squared above 1 - 1e-11;
// one below 1 - 1e-5 rules it out with room for rounding.
bool YzrNearlyAlong(const ZnxVector4& n, const double direction[3], double square) {
  const double dot = n[0] * direction[0] + n[1] * direction[1] + n[2] * direction[2];
  const double length = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  return dot > 0.0 && dot * dot >= (1.0 - 1e-5) * length * square;
}

YzrPoint YzrFilePoint(const ZnxVector4& v) { return YzrPoint{float(v[0]), float(-v[2]), float(v[1])}; }

// Group keys in the order the groups are written: material, then texture, then second texture,
// each from 0 up with "none" last.
struct YzrGroupKey {
  int32_t material, texture, texture2;
  bool operator<(const YzrGroupKey& o) const {
    auto rank = [](int32_t t) { return t < 0 ? INT32_MAX : t; };
    if (material != o.material) return material < o.material;
    if (rank(texture) != rank(o.texture)) return rank(texture) < rank(o.texture);
    return rank(texture2) < rank(o.texture2);
  }
  bool operator==(const YzrGroupKey& o) const {
    return material == o.material && texture == o.texture && texture2 == o.texture2;
  }
  struct Hash {
    size_t operator()(const YzrGroupKey& k) const {
      uint64_t h = uint32_t(k.material);
      h = h * 0x9E3779B97F4A7C15ull ^ uint32_t(k.texture);
      h = h * 0x9E3779B97F4A7C15ull ^ uint32_t(k.texture2);
      return size_t(h ^ (h >> 29));
    }
  };
};

bool YzrHasDiffuseTexture(ZnxSurfaceMaterial* material) {
  ZnxProperty property = material ? material->FindProperty("DiffuseColor") : ZnxProperty();
  if (!property.IsValid()) return false;
  for (int32_t i = 0, n = property.CountSources(); i < n; ++i) {
    ZnxObject* source = property.GetSource(i);
    if (source && source->GetClassId().Is(ZnxTexture::ClassId)) return true;
    if (source && std::strcmp(source->GetClassId().GetName(), "ZnxLayeredTexture") == 0) return true;
  }
  return false;
}

}  // namespace

ZnxVector4 ZnxYzrWriter::ConvertRotation(const ZnxVector4& rotation) {
  ZnxAffineMatrix matrix;
  matrix.SetRotationOnlyXYZ(rotation);
  const ZnxQuaternion q = matrix.GetQuaternion();
  matrix.SetQuaternion(ZnxQuaternion(q[0], -q[2], q[1], q[3]));
  return matrix.GetRotationOnly();
}

// The layer form of the node's textures on a copy of the mesh, when its materials carry them
// and its layers do not: the conversion reads textures from layer elements only.
ZnxMesh* ZnxYzrWriter::TexturedCopy(ZnxNode* node, ZnxMesh* mesh) {
  if (ZnxMaterialConverter::HasTextureElements(mesh)) return mesh;
  bool textured = false;
  for (int32_t i = 0; i < node->GetMaterialCount() && !textured; ++i) textured = YzrHasDiffuseTexture(node->GetMaterial(i));
  if (!textured) return mesh;
  ZnxMesh* copy = ZnxMesh::Create(mManager, "");
  ZnxNode* holder = copy ? ZnxNode::Create(mManager, "") : nullptr;
  if (!holder) {
    if (copy) copy->Destroy();
    return mesh;
  }
  // Freed last first: the copy before the node that holds it (a node frees an attribute
  // of its own with it).
  mTemporaries.push_back(holder);
  mTemporaries.push_back(copy);
  const int32_t points = mesh->GetControlPointsCount();
  copy->InitControlPoints(points);
  if (points > 0) std::memcpy(copy->GetControlPoints(), mesh->GetControlPoints(), size_t(points) * sizeof(ZnxVector4));
  ZnxMesh::PolygonRecord* records = nullptr;
  int32_t* corners = nullptr;
  const int32_t polygons = mesh->GetPolygonCount();
  const int32_t cornerCount = mesh->GetPolygonVertexCount();
  if (polygons > 0 && copy->AppendPolygons(polygons, cornerCount, &records, &corners)) {
    std::memcpy(records, mesh->GetPolygonRecords().GetData(), size_t(polygons) * sizeof(ZnxMesh::PolygonRecord));
    if (cornerCount > 0) std::memcpy(corners, mesh->GetPolygonVertices(), size_t(cornerCount) * sizeof(int32_t));
  }
  copy->CopyLayers(*mesh);
  holder->SetNodeAttribute(copy);
  for (int32_t i = 0; i < node->GetMaterialCount(); ++i) holder->AddMaterial(node->GetMaterial(i));
  ZnxMaterialConverter converter(mManager, nullptr);
  converter.AssignNodeTextures(holder);
  return copy;
}

void ZnxYzrWriter::WriteMeshNode(ZnxNode* node, ZnxMesh* mesh, const Transform& transform, bool texture) {
  MeshView view;
  view.node = node;
  view.mesh = mesh && texture ? TexturedCopy(node, mesh) : mesh;
  for (int32_t i = 0; i < node->GetMaterialCount(); ++i) view.materials.push_back(node->GetMaterial(i));
  if (view.mesh && view.materials.empty() && view.mesh->GetTextureCount(0, kYzrDiffuse) > 0) {
    // A textured mesh without material gets a plain grey one, for this export only.
    ZnxSurfaceLambert* material = ZnxSurfaceLambert::Create(mManager, "Default");
    if (material) {
      mTemporaries.push_back(material);
      material->AmbientColor.Set(ZnxVector3(kYzrDefaultGrey, kYzrDefaultGrey, kYzrDefaultGrey));
      material->DiffuseColor.Set(ZnxVector3(kYzrDefaultGrey, kYzrDefaultGrey, kYzrDefaultGrey));
      view.materials.push_back(material);
      view.defaultMaterial = true;
    }
  }
  const bool savedTexture = mOptions.texture;
  mOptions.texture = texture;
  MeshRecords records;
  if (view.mesh) ConvertMesh(node, view, transform, records);
  mOptions.texture = savedTexture;
  for (YzrMesh* piece : records.mPieces) {
    if (YzrErrorsPending()) return;
    YzrPutMesh(mDatabase, piece);
  }
  YzrObjectMotion* motion = ConvertObjectMotion(node);
  if (!motion) return;
  // Every piece of a mesh too large for one record is an object node of its own.
  for (size_t i = 0; i < std::max<size_t>(records.mPieces.size(), 1) && !YzrErrorsPending(); ++i) {
    if (i > 0) YzrCopyCut(motion->node.name, records.mPieces[i]->name, 10);
    YzrPutObjectMotion(mDatabase, motion);
  }
  YzrReleaseObjectMotion(&motion);
}

bool ZnxYzrWriter::ConvertMesh(ZnxNode* node, const MeshView& view, const Transform& transform, MeshRecords& records) {
  ZnxMesh* mesh = view.mesh;
  ZnxLayer* layer0 = mesh->GetLayer(0);
  ZnxLayer* layer1 = mesh->GetLayer(1);
  const int32_t textureCount = mesh->GetTextureCount(0, kYzrDiffuse);
  const bool hasTextures = mOptions.texture && textureCount > 0;
  ZnxLayerElementUV* uvElement = layer0 ? layer0->GetUVs(kYzrDiffuse) : nullptr;
  const bool split = uvElement && uvElement->GetMappingMode() == ZnxLayerElement::eByPolygonVertex && hasTextures &&
                     mOptions.texUvByPolygon;
  const int32_t polygonCount = mesh->GetPolygonCount();
  const int32_t pointCount = mesh->GetControlPointsCount();
  if (polygonCount == 0 || pointCount == 0) return false;
  ++mMeshCounter;

  const ZnxVector4* points = mesh->GetControlPoints();
  const int32_t* polygonVertices = mesh->GetPolygonVertices();
  const int64_t polygonVertexCount = mesh->GetPolygonVertexCount();
  YzrWriterValues<ZnxVector4> normals(layer0 ? layer0->GetNormals() : nullptr);
  YzrWriterValues<ZnxVector2> uvs(uvElement);
  ZnxLayerElementMaterial* materialElement = layer0 ? layer0->GetMaterials() : nullptr;
  YzrWriterArray<int32_t> materialIndices(materialElement ? &materialElement->GetIndexArray() : nullptr);
  ZnxLayerElementTexture* textureElement = layer0 ? layer0->GetTextures(kYzrDiffuse) : nullptr;
  const bool multiTexture = mesh->GetLayerCount(kYzrDiffuse) > 1 && textureCount > 1;
  ZnxLayerElementTexture* secondElement = multiTexture && layer1 ? layer1->GetTextures(kYzrDiffuse) : nullptr;
  YzrWriterArray<int32_t> textureIndices(textureElement ? &textureElement->GetIndexArray() : nullptr);
  YzrWriterArray<int32_t> secondIndices(secondElement ? &secondElement->GetIndexArray() : nullptr);
  const bool hasMaterials = mOptions.material && !view.materials.empty();
  const int32_t materialMapping = materialElement ? materialElement->GetMappingMode() : -1;
  const int32_t textureMapping = textureElement ? textureElement->GetMappingMode() : -1;

  // Points of the records: the control points, or one per polygon corner when the texture
  // coordinates are by polygon vertex and each corner keeps its own.
  std::vector<int32_t> sourceOfPoint;
  std::vector<ZnxVector2> splitUvs;
  std::vector<YzrTriangle> triangles;
  triangles.reserve(size_t(std::max<int64_t>(polygonVertexCount - 2 * int64_t(polygonCount), 0)));
  std::vector<int32_t> strip(3);
  int32_t flatFaces = 0;
  int32_t material = 0, texture = -1, texture2 = -1;
  for (int32_t p = 0; p < polygonCount; ++p) {
    const int32_t size = mesh->GetPolygonSize(p);
    const int64_t first = mesh->GetPolygonVertexIndex(p);
    if (size < 3 || first < 0 || first + size > polygonVertexCount) continue;
    const int32_t* c = polygonVertices + first;
    bool valid = true;
    for (int32_t j = 0; j < size && valid; ++j) valid = c[j] >= 0 && c[j] < pointCount;
    if (!valid) continue;

    if (hasMaterials) {
      if (view.defaultMaterial) {
        material = 0;
      } else {
        const int32_t* index = nullptr;
        if (materialMapping == ZnxLayerElement::eAllSame) index = materialIndices.At(0);
        if (materialMapping == ZnxLayerElement::eByPolygon) index = materialIndices.At(p);
        if (materialMapping == ZnxLayerElement::eByPolygonVertex) index = materialIndices.At(c[0]);
        if (materialMapping == ZnxLayerElement::eAllSame || materialMapping == ZnxLayerElement::eByPolygon ||
            materialMapping == ZnxLayerElement::eByPolygonVertex) {
          material = index ? std::max(*index, 0) : 0;
        }
      }
    }
    if (hasTextures) {
      if (textureMapping == ZnxLayerElement::eAllSame) {
        if (const int32_t* t = textureIndices.At(0)) texture = *t;
        if (multiTexture) {
          const int32_t* t2 = secondIndices.At(0);
          texture2 = t2 ? *t2 : -1;
        }
      } else if (textureMapping == ZnxLayerElement::eByPolygon) {
        const int32_t* t = textureIndices.At(p);
        texture = t ? *t : -1;
        if (multiTexture) {
          const int32_t* t2 = secondIndices.At(p);
          texture2 = t2 ? *t2 : -1;
        }
      }
    }

    // The corners' points: control points, or new ones per corner.
    int32_t cornerPoints[3];
    const int32_t splitBase = int32_t(sourceOfPoint.size());
    if (split) {
      bool swap = false;
      if (textureMapping == ZnxLayerElement::eByPolygon) {
        const int32_t* b = textureIndices.At(p);
        ZnxTexture* t = b && *b >= 0 ? mesh->GetTexture(*b, 0, kYzrDiffuse) : nullptr;
        swap = t && t->GetUVSwap();
      }
      for (int32_t j = 0; j < size; ++j) {
        sourceOfPoint.push_back(c[j]);
        const ZnxVector2* uv = uvs.At(c[j], first + j, p);
        const ZnxVector2 value = uv ? *uv : ZnxVector2(0.0, 0.0);
        splitUvs.push_back(swap ? ZnxVector2(value[1], value[0]) : value);
      }
    }
    ZnxTexture* x = texture >= 0 ? mesh->GetTexture(texture, 0, kYzrDiffuse) : nullptr;
    ZnxTexture* y = texture2 >= 0 ? mesh->GetTexture(texture2, 0, kYzrDiffuse) : nullptr;
    const int32_t triangleCount = size - 2;
    if (size > 3) {
      strip.resize(size_t(3 * triangleCount));
      ZnxGeometryConverter::FillStripTriangleIndices(strip.data(), size);
    }
    for (int32_t k = 0; k < triangleCount; ++k) {
      const int32_t* corner = size > 3 ? strip.data() + 3 * k : kYzrTriangleCorners;
      YzrTriangle triangle{};
      for (int32_t v = 0; v < 3; ++v) {
        cornerPoints[v] = c[corner[v]];
        triangle.points[v] = split ? splitBase + corner[v] : c[corner[v]];
      }
      // The face is flat when its corners' normals are its own unit normal, (c - b) x (a - b)
      // divided by its length. The cross product alone tells most corners that are not, without
      // the length: their angle to it is more than a normal within the tolerance can have.
      const double* a = points[cornerPoints[0]].Data();
      const double* b = points[cornerPoints[1]].Data();
      const double* cc = points[cornerPoints[2]].Data();
      const double u[3] = {cc[0] - b[0], cc[1] - b[1], cc[2] - b[2]};
      const double w[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
      double normal[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
      const double square = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
      const ZnxVector4* cornerNormals[3] = {};
      bool flat = normals.Exists();
      for (int32_t v = 0; v < 3 && flat; ++v) {
        cornerNormals[v] = normals.At(cornerPoints[v], first + corner[v], p);
        flat = cornerNormals[v] && (square == 0.0 || YzrNearlyAlong(*cornerNormals[v], normal, square));
      }
      if (flat) {
        if (square > 0.0) {
          const double inverse = 1.0 / std::sqrt(square);
          for (double& value : normal) value *= inverse;
        }
        for (int32_t v = 0; v < 3 && flat; ++v) flat = YzrSameNormal(cornerNormals[v], normal);
      }
      triangle.smoothing = flat ? YzrNextFlatGroup(flatFaces) : 1;
      triangle.material = material;
      triangle.texture = x ? texture : (y ? texture2 : -1);
      triangle.texture2 = x && y ? texture2 : -1;
      triangles.push_back(triangle);
    }
  }
  if (triangles.empty()) return false;

  // The points through the node's transform, turned Z-up; their texture coordinates.
  const int32_t outputCount = split ? int32_t(sourceOfPoint.size()) : pointCount;
  ZnxAffineMatrix matrix;
  matrix.SetTRS(transform.t, transform.r, transform.s);
  std::vector<YzrPoint> filePoints(static_cast<size_t>(outputCount));
  std::vector<YzrTexVert> texVerts(static_cast<size_t>(outputCount), YzrTexVert{0.0f, 0.0f});
  double minimum[2] = {0.0, 0.0}, extent[2] = {0.0, 0.0};
  const bool planar = hasTextures && uvs.Mapping() == ZnxLayerElement::eAllSame;
  if (planar) {
    double maximum[2] = {points[0][0], points[0][1]};
    minimum[0] = points[0][0], minimum[1] = points[0][1];
    for (int32_t i = 1; i < pointCount; ++i) {
      for (int32_t a = 0; a < 2; ++a) {
        minimum[a] = std::min(minimum[a], points[i][a]);
        maximum[a] = std::max(maximum[a], points[i][a]);
      }
    }
    extent[0] = maximum[0] - minimum[0], extent[1] = maximum[1] - minimum[1];
  }
  for (int32_t i = 0; i < outputCount; ++i) {
    const int32_t source = split ? sourceOfPoint[size_t(i)] : i;
    const ZnxVector4 v = matrix.MultiplyPoint(ZnxVector4(points[source][0], points[source][1], points[source][2], 1.0));
    filePoints[size_t(i)] = YzrFilePoint(v);
    if (!hasTextures) continue;
    if (split) {
      texVerts[size_t(i)] = YzrTexVert{float(splitUvs[size_t(i)][0]), float(splitUvs[size_t(i)][1])};
    } else if (uvs.Mapping() == ZnxLayerElement::eByVertice) {
      if (const ZnxVector2* uv = uvs.At(i, -1, -1)) texVerts[size_t(i)] = YzrTexVert{float((*uv)[0]), float((*uv)[1])};
    } else if (planar) {
      // A flat spread has no extent to divide by: its coordinate is 0.
      const double u = extent[0] != 0.0 ? (v[0] - minimum[0]) / extent[0] : 0.0;
      const double w = extent[1] != 0.0 ? (v[1] - minimum[1]) / extent[1] : 0.0;
      texVerts[size_t(i)] = YzrTexVert{float(u), float(w)};
    }
  }
  if (hasTextures && !split && uvs.Mapping() == ZnxLayerElement::eByPolygonVertex) {
    // A control point shared by several polygons keeps the coordinate of its last corner.
    for (int32_t p = 0; p < polygonCount; ++p) {
      const int32_t size = mesh->GetPolygonSize(p);
      const int64_t first = mesh->GetPolygonVertexIndex(p);
      if (first < 0 || first + size > polygonVertexCount) continue;
      for (int32_t j = 0; j < size; ++j) {
        const int32_t cp = polygonVertices[first + j];
        const ZnxVector2* uv = uvs.At(cp, first + j, p);
        if (uv && cp >= 0 && cp < outputCount) texVerts[size_t(cp)] = YzrTexVert{float((*uv)[0]), float((*uv)[1])};
      }
    }
  }

  // The record's object matrix: the same transform in the file's frame.
  ZnxAffineMatrix fileMatrix;
  fileMatrix.SetTRS(ZnxVector4(transform.t[0], -transform.t[2], transform.t[1], 0.0), ConvertRotation(transform.r),
                    ZnxVector4(transform.s[0], transform.s[2], transform.s[1], 0.0));

  // Records of at most 65535 points and faces: triangles in order, a new record when the next
  // one would pass either count.
  // A mesh within both counts is one record that holds every point in its own order.
  const bool whole = outputCount <= kYzrMaxRecordCount && triangles.size() <= size_t(kYzrMaxRecordCount);
  std::vector<int32_t> local(whole ? 0 : static_cast<size_t>(outputCount), -1);
  std::vector<int32_t> localStamp(whole ? 0 : static_cast<size_t>(outputCount), -1);
  size_t next = 0;
  while (next < triangles.size()) {
    const int32_t piece = int32_t(records.mPieces.size());
    std::vector<int32_t> used;
    size_t end = next;
    if (whole) {
      end = triangles.size();
      used.resize(size_t(outputCount));
      for (int32_t i = 0; i < outputCount; ++i) used[size_t(i)] = i;
    }
    while (!whole && end < triangles.size() && int32_t(end - next) < kYzrMaxRecordCount) {
      int32_t fresh = 0;
      for (int32_t v : triangles[end].points) fresh += localStamp[size_t(v)] != piece;
      if (int32_t(used.size()) + fresh > kYzrMaxRecordCount) break;
      for (int32_t v : triangles[end].points) {
        if (localStamp[size_t(v)] == piece) continue;
        localStamp[size_t(v)] = piece;
        local[size_t(v)] = int32_t(used.size());
        used.push_back(v);
      }
      ++end;
    }
    const uint16_t vertexCount = uint16_t(used.size());
    const uint16_t faceCount = uint16_t(end - next);
    YzrMesh* record = nullptr;
    YzrInitMesh(&record, vertexCount, faceCount,
                kYzrMeshTexVertices | kYzrMeshVertexFlags | kYzrMeshSmoothingGroups);
    if (!record || YzrErrorsPending()) {
      YzrReleaseMesh(&record);
      return false;
    }
    records.mPieces.push_back(record);
    if (piece == 0) {
      YzrCopyCut(record->name, NodeName(node).c_str(), 10);
    } else {
      ZnxString name(NodeName(node).c_str());
      mLimiter.MakeUniqueName(name, 10);
      YzrCopyCut(record->name, name.CStr(), 10);
    }
    record->fast = 1;
    for (int32_t i = 0; i < 12; ++i) record->localMatrix[i] = float(fileMatrix.Get(i / 3, i % 3));
    for (size_t i = 0; i < used.size(); ++i) {
      record->vertices[i] = filePoints[size_t(used[i])];
      record->texVertices[i] = texVerts[size_t(used[i])];
    }
    for (size_t f = next; f < end; ++f) {
      const YzrTriangle& t = triangles[f];
      const auto at = [&](int32_t point) { return uint16_t(whole ? point : local[size_t(point)]); };
      record->faces[f - next] = YzrFace{at(t.points[0]), at(t.points[1]), at(t.points[2]), 7};
      record->smoothingGroups[f - next] = t.smoothing;
    }
    if (hasMaterials) {
      // One group per combination used, in key order; faces ascending within each.
      std::unordered_map<YzrGroupKey, size_t, YzrGroupKey::Hash> groupOf;
      std::vector<YzrGroupKey> keys;
      std::vector<std::vector<uint16_t>> faces;
      // Runs of faces share their key: the table is asked once per run.
      size_t group = 0;
      for (size_t f = next; f < end; ++f) {
        const YzrGroupKey key{triangles[f].material, triangles[f].texture, triangles[f].texture2};
        if (keys.empty() || !(key == keys[group])) {
          auto [at, added] = groupOf.emplace(key, keys.size());
          if (added) {
            keys.push_back(key);
            faces.emplace_back();
          }
          group = at->second;
        }
        faces[group].push_back(uint16_t(f - next));
      }
      std::vector<size_t> order(keys.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
      record->materialGroupCount = uint16_t(order.size());
      YzrRelocateMesh(record, kYzrMeshMaterialGroups);
      for (size_t g = 0; g < order.size() && !YzrErrorsPending(); ++g) {
        const YzrGroupKey& key = keys[order[g]];
        const std::vector<uint16_t>& list = faces[order[g]];
        YzrMaterialGroup& group = record->materialGroups[g];
        group = YzrMaterialGroup{};
        YzrInitMaterialGroupFaces(record, uint16_t(g), uint16_t(list.size()));
        group.faceCount = uint16_t(list.size());
        if (group.faces) std::copy(list.begin(), list.end(), group.faces);
        YzrMaterial* converted = ConvertMaterial(view, key.material, key.texture, key.texture2);
        if (converted) {
          YzrCopyCut(group.materialName, converted->name, 15);
          YzrPutMaterial(mDatabase, converted);
          YzrReleaseMaterial(&converted);
        }
      }
    }
    next = end;
  }
  return !YzrErrorsPending();
}
