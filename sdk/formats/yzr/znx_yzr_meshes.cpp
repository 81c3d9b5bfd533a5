// YZR meshes into SDK meshes: control points split by smoothing group, the object matrix undone
// and the axes turned Y-up, polygons with material and texture indices, texture coordinates
// and per-control-point normals from the faces.

#include <algorithm>
#include <cmath>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"
#include "sdk/formats/yzr/toolkit/yzr_material.h"
#include "sdk/formats/yzr/toolkit/yzr_mesh.h"
#include "sdk/formats/yzr/znx_yzr_reader.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/shading/znx_file_texture.h"

namespace {

// The texture channel that every layer element in this file uses.
constexpr int32_t kYzrDiffuse = ZnxLayerElement::eTextureDiffuse;
// The 32-bit float nearest 1e-6: an object matrix flatter than this is no matrix at all.
constexpr double kYzrFlatMatrix = 9.999999974752427e-07;

// The control points of one mesh: one entry per file vertex, more where smoothing groups part
// a vertex. Entries of one file vertex are chained in table order, so finding the entry of a
// vertex and a mask costs the vertex's own entries only.
class YzrVertexTable {
 public:
  // Entries 0 to vertexCount − 1 are the file vertices themselves. Each starts unused (−1), with
  // an all-ones mask and no next entry; split entries are appended past them.
  explicit YzrVertexTable(int32_t vertexCount)
      : mFileVertex(size_t(vertexCount), -1), mMask(size_t(vertexCount), ~0u), mNext(size_t(vertexCount), -1) {}

  int32_t Size() const { return int32_t(mFileVertex.size()); }

  // The first use takes the vertex's own entry. A later use joins the first chained entry whose
  // mask it matches, OR-ing its mask in, or else appends a new entry at the end of the chain.
  // Example for vertex 5: mask 1 claims entry 5; mask 3 matches (1 & 3), so the entry becomes 3;
  // mask 4 matches nothing, so a new entry is chained after entry 5.
  void Use(int32_t v, uint32_t mask) {
    if (mFileVertex[size_t(v)] == -1) {
      mFileVertex[size_t(v)] = v;
      mMask[size_t(v)] = mask;
      return;
    }
    int32_t last = v;
    for (int32_t e = v; e != -1; e = mNext[size_t(e)]) {
      if (Matches(e, mask)) {
        mMask[size_t(e)] |= mask;
        return;
      }
      last = e;
    }
    mNext[size_t(last)] = Size();
    mFileVertex.push_back(v);
    mMask.push_back(mask);
    mNext.push_back(-1);
  }

  // Follows the vertex's chain to the entry whose mask matches; with no match, it falls back to
  // the file vertex's own entry.
  int32_t Find(int32_t v, uint32_t mask) const {
    for (int32_t e = v; e != -1; e = mNext[size_t(e)]) {
      if (mFileVertex[size_t(e)] == v && Matches(e, mask)) return e;
    }
    return v;
  }

 private:
  // Faces without a smoothing group share the vertex's entry that has none either.
  bool Matches(int32_t e, uint32_t mask) const {
    // Mask 0 only matches an entry whose mask is exactly 0; any other mask matches an entry that
    // shares at least one bit with it.
    return mask == 0 ? mMask[size_t(e)] == 0 : (mMask[size_t(e)] & mask) != 0;
  }

  // The file vertex each entry stands for, or −1 while a base entry is still unused.
  std::vector<int32_t> mFileVertex;
  // The OR of the smoothing-group masks of the faces that share this entry.
  std::vector<uint32_t> mMask;
  // The next entry of the same file vertex, or −1 at the end of the chain.
  std::vector<int32_t> mNext;
};

// Each index must be below vertexCount; the indices are unsigned 16-bit, so none can be negative.
bool YzrFaceInRange(const YzrFace& face, int32_t vertexCount) {
  return face.v1 < vertexCount && face.v2 < vertexCount && face.v3 < vertexCount;
}

// Reads the twelve floats as four rows of three, with the fourth row as the translation (w = 1). A
// determinant below the threshold, or a NaN determinant (which fails the >= test), gives the
// identity instead.
ZnxAffineMatrix YzrObjectMatrix(const float* m) {
  ZnxAffineMatrix matrix;
  for (int32_t row = 0; row < 4; ++row) {
    matrix.SetRow(row, ZnxVector4(m[row * 3], m[row * 3 + 1], m[row * 3 + 2], row == 3 ? 1.0 : 0.0));
  }
  if (!(std::fabs(matrix.Determinant()) >= kYzrFlatMatrix)) matrix.SetIdentity();
  return matrix;
}

// Gives layer 1 the elements a second texture map needs.
ZnxLayer* YzrSecondLayer(ZnxMesh* mesh) {
  // Each element is created only when it is missing, so calling this again keeps what layer 1
  // already holds.
  if (mesh->GetLayerCount() < 2) mesh->CreateLayer();
  ZnxLayer* layer = mesh->GetLayer(1);
  if (!layer) return nullptr;
  if (!layer->GetMaterials()) {
    if (auto* element = ZnxLayerElementMaterial::Create(mesh, "")) {
      element->SetMappingMode(ZnxLayerElement::eByPolygon);
      element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
      layer->SetMaterials(element);
    }
  }
  if (!layer->GetUVs(kYzrDiffuse)) {
    if (auto* element = ZnxLayerElementUV::Create(mesh, "")) {
      element->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
      element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
      layer->SetUVs(element, kYzrDiffuse);
    }
  }
  if (!layer->GetTextures(kYzrDiffuse)) {
    if (auto* element = ZnxLayerElementTexture::Create(mesh, "")) {
      element->SetMappingMode(ZnxLayerElement::eByPolygon);
      element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
      element->SetBlendMode(1);
      layer->SetTextures(kYzrDiffuse, element);
    }
  }
  return layer;
}

// Sets the index array's count, then copies the values in under a write lock. A null element, or a
// lock that fails, leaves the array unfilled.
template <typename T, typename Element>
void YzrFillIndexArray(Element* element, const std::vector<T>& values) {
  if (!element) return;
  auto& indices = element->GetIndexArray();
  indices.SetCount(int32_t(values.size()));
  int32_t* out = indices.GetLocked(ZnxLayerElementArray::eWriteLock);
  if (!out) return;
  std::copy(values.begin(), values.end(), out);
  indices.Release(&out);
}

}  // namespace

// Only reports when the reader has a status object; the caller returns false either way.
void ZnxYzrReader::FailInvalidData() {
  if (mStatus) mStatus->SetCodeFormatted(4, "%s", YzrErrorText(ERR_INVALID_DATA));
}

// Fills the mesh from one record in three passes: material and texture indices per face from the
// material groups, then polygons and control points (with UVs per file vertex), then normals built
// from the written polygons. mPendingMaterials[meshIndex] collects the surfaces this mesh uses,
// and a polygon's material index is a position in that list.
bool ZnxYzrReader::ConvertMesh(const YzrMesh& record, ZnxMesh* mesh, int32_t meshIndex) {
  const int32_t vertexCount = record.vertexCount;
  const int32_t faceCount = record.faceCount;
  if (!record.faces || (vertexCount > 0 && !record.vertices)) return FailInvalidData(), false;
  // Splitting needs smoothing groups, the smoothGroup option and at least one face. Without it,
  // the table keeps one entry per file vertex.
  const bool split = record.smoothingGroups && mOptions.smoothGroup && faceCount > 0;
  YzrVertexTable table(vertexCount);
  if (split) {
    for (int32_t f = 0; f < faceCount; ++f) {
      const YzrFace& face = record.faces[f];
      // When splitting, every face is range-checked before any control point is written.
      if (!YzrFaceInRange(face, vertexCount)) return FailInvalidData(), false;
      for (uint16_t v : {face.v1, face.v2, face.v3}) table.Use(v, record.smoothingGroups[f]);
    }
  }
  mesh->InitControlPoints(table.Size());
  mesh->InitNormals();
  mesh->InitMaterialIndices(ZnxLayerElement::eByPolygon);
  mesh->InitTextureIndices(ZnxLayerElement::eByPolygon, kYzrDiffuse);
  mesh->InitTextureUVIndices(ZnxLayerElement::eByPolygonVertex, kYzrDiffuse);
  ZnxLayer* layer0 = mesh->GetLayer(0);
  ZnxLayerElementUV* uvs = layer0 ? layer0->GetUVs(kYzrDiffuse) : nullptr;
  // The control-point count must match the table's size; points[c] below relies on this.
  if (!layer0 || !uvs || mesh->GetControlPointsCount() != table.Size()) return FailInvalidData(), false;
  // The file's vertices are transformed by the object matrix, and the inverse takes them back into
  // the object's local space.
  const ZnxAffineMatrix inverse = YzrObjectMatrix(record.localMatrix).Inverse();

  // Material and texture indices of every face, from the material groups.
  std::vector<int32_t> faceMaterial(size_t(faceCount), 0);
  std::vector<int32_t> faceTexture(size_t(faceCount), 0);
  std::vector<int32_t> faceTexture2(size_t(faceCount), 0);
  bool secondLayer = false;
  std::vector<ZnxSurfaceMaterial*>& pending = mPendingMaterials[size_t(meshIndex)];
  for (uint16_t g = 0; g < record.materialGroupCount; ++g) {
    const YzrMaterialGroup& group = record.materialGroups[g];
    const std::string groupName = group.fullMaterialName ? group.fullMaterialName : group.materialName;
    // Groups whose material was not converted, or with the material option off, keep index 0 and
    // no textures.
    const auto found = mMaterialObjects.find(groupName);
    int32_t materialIndex = 0, texture1 = 0, texture2 = 0;
    if (found != mMaterialObjects.end() && mOptions.material) {
      auto known = std::find(pending.begin(), pending.end(), found->second);
      // Each distinct surface is added to the mesh's pending list the first time a group uses it,
      // and its position becomes the material index.
      if (known == pending.end()) known = pending.insert(pending.end(), found->second);
      materialIndex = int32_t(known - pending.begin());
      // The material record is the one whose full name matches the group, and otherwise the first
      // material.
      const YzrMaterial* material = mMaterials.empty() ? nullptr : mMaterials.front();
      for (const YzrMaterial* candidate : mMaterials) {
        if (candidate->fullName && groupName == candidate->fullName) {
          material = candidate;
          break;
        }
      }
      const auto pair = mTextureByMaterial.find(groupName);
      if (material && record.texVertexCount != 0 && material->texture.fileName[0] != '\0' && mOptions.texture &&
          pair != mTextureByMaterial.end()) {
        const TexturePair& textures = mTexturePairs[pair->second];
        // A negative result from AddTextureToLayer is stored as index 0.
        if (textures.first) texture1 = std::max(0, mesh->AddTextureToLayer(textures.first, 0, kYzrDiffuse));
        if (textures.second) {
          texture2 = std::max(0, mesh->AddTextureToLayer(textures.second, 0, kYzrDiffuse));
          secondLayer = true;
        }
      }
    }
    // Face numbers at or past faceCount are skipped. A face named by several groups keeps the last
    // group's indices.
    for (uint16_t k = 0; group.faces && k < group.faceCount; ++k) {
      const uint16_t f = group.faces[k];
      if (f >= faceCount) continue;
      faceMaterial[f] = materialIndex;
      faceTexture[f] = texture1;
      faceTexture2[f] = texture2;
    }
  }
  // Layer 1 is only built when some group brought a second texture.
  ZnxLayer* layer1 = secondLayer ? YzrSecondLayer(mesh) : nullptr;
  std::vector<int32_t> layer1Materials;
  std::vector<int32_t> layer1Textures;

  // Polygons, corners, control points and texture coordinates.
  ZnxVector4* points = mesh->GetControlPoints();
  std::vector<int32_t> uvIndices;
  uvIndices.reserve(size_t(faceCount) * 3);
  int32_t highestVertex = -1;
  bool complete = true;
  const double scale = PositionScale();
  for (int32_t f = 0; f < faceCount; ++f) {
    const YzrFace& face = record.faces[f];
    const int32_t material = mOptions.material ? faceMaterial[size_t(f)] : 0;
    int32_t texture = mOptions.texture ? faceTexture[size_t(f)] : 0;
    int32_t texture1 = 0;
    // When a face has a second map, layer 0 gets the second map's index and layer 1 gets the first
    // map's.
    if (mOptions.texture && faceTexture2[size_t(f)] >= 1) {
      texture = faceTexture2[size_t(f)];
      texture1 = faceTexture[size_t(f)];
    }
    mesh->BeginPolygon(material, texture, -1, true);
    if (layer1) {
      layer1Materials.push_back(material);
      layer1Textures.push_back(texture1);
    }
    // An out-of-range face stops the loop after its polygon has begun. The UVs written so far are
    // still stored before the function fails below.
    if (!YzrFaceInRange(face, vertexCount)) {
      complete = false;
      break;
    }
    const uint32_t mask = split ? record.smoothingGroups[f] : 0;
    for (uint16_t v : {face.v1, face.v2, face.v3}) {
      const YzrPoint& p = record.vertices[v];
      const ZnxVector4 local = inverse.MultiplyPoint(ZnxVector4(p.x, p.y, p.z, 1.0));
      // With splitting, the corner goes to the entry for this face's smoothing mask; otherwise the
      // file vertex is the control point.
      const int32_t c = split ? table.Find(v, mask) : v;
      // The axes become (x, z, −y), scaled: a local point (1, 2, 3) at scale 1 becomes (1, 3, −2).
      points[c] = ZnxVector4(local[0] * scale, local[2] * scale, -local[1] * scale, 1.0);
      mesh->AddPolygon(c, -1);
      // UV indices name file vertices, because texture coordinates are stored once per file
      // vertex, not once per split control point.
      uvIndices.push_back(v);
      highestVertex = std::max<int32_t>(highestVertex, v);
    }
    mesh->EndPolygon();
  }

  // The direct array holds one coordinate per file vertex; a TEX_VERTS shorter than the
  // vertices gives (0, 0) to the rest.
  auto& direct = uvs->GetDirectArray();
  // The count is highestVertex + 1, which is 0 when there are no faces.
  direct.SetCount(highestVertex + 1);
  if (ZnxVector2* out = direct.GetLocked(ZnxLayerElementArray::eWriteLock)) {
    for (int32_t v = 0; v <= highestVertex; ++v) {
      out[v] = v < record.texVertexCount && record.texVertices
                   ? ZnxVector2(record.texVertices[v].u, record.texVertices[v].v)
                   : ZnxVector2(0.0, 0.0);
    }
    direct.Release(&out);
  }
  uvs->GetIndexArray().Clear();
  YzrFillIndexArray(uvs, uvIndices);
  if (layer1) {
    YzrFillIndexArray(layer1->GetMaterials(), layer1Materials);
    YzrFillIndexArray(layer1->GetTextures(kYzrDiffuse), layer1Textures);
    // Layer 1 reuses layer 0's coordinates and indices.
    if (ZnxLayerElementUV* second = layer1->GetUVs(kYzrDiffuse)) second->AssignFrom(*uvs);
  }
  // Failure is reported only after the partial UV data has been stored.
  if (!complete) return FailInvalidData(), false;

  // Normals: each face adds its cross product to its corners' control points.
  ZnxLayerElementNormal* normals = layer0->GetNormals();
  // A missing normals element or a failed lock is not an error: the mesh is kept without normals.
  if (!normals) return true;
  normals->SetMappingMode(ZnxLayerElement::eByVertice);
  normals->SetReferenceMode(ZnxLayerElement::eDirect);
  auto& normalArray = normals->GetDirectArray();
  normalArray.SetCount(table.Size());
  ZnxVector4* n = normalArray.GetLocked(ZnxLayerElementArray::eWriteLock);
  if (!n) return true;
  std::fill(n, n + table.Size(), ZnxVector4(0.0, 0.0, 0.0, 0.0));
  const int32_t* corners = mesh->GetPolygonVertices();
  for (int32_t polygon = 0; polygon < mesh->GetPolygonCount(); ++polygon) {
    const int32_t first = mesh->GetPolygonVertexIndex(polygon);
    const int32_t size = mesh->GetPolygonSize(polygon);
    if (size < 3) continue;
    const int32_t c0 = corners[first], c1 = corners[first + 1], c2 = corners[first + 2];
    // The cross product is not normalized, so larger faces weigh more in a shared corner's sum.
    const ZnxVector4 normal = (points[c2] - points[c1]).CrossProduct(points[c0] - points[c1]);
    // Split entries are separate control points, so faces in different smoothing groups do not
    // blend their normals.
    for (int32_t k = 0; k < size; ++k) n[corners[first + k]] += normal;
  }
  for (int32_t c = 0; c < table.Size(); ++c) {
    const double length = std::sqrt(n[c][0] * n[c][0] + n[c][1] * n[c][1] + n[c][2] * n[c][2]);
    // A corner whose sum is zero, such as an unused entry, keeps a zero normal.
    if (length > 0.0) n[c] = ZnxVector4(n[c][0] / length, n[c][1] / length, n[c][2] / length, 0.0);
  }
  normalArray.Release(&n);
  return true;
}
