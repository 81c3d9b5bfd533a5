// The DXF reader's meshes, materials and insert transforms.

#include <cmath>
#include <numbers>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/dxf/znx_dxf_colours.h"
#include "sdk/formats/dxf/znx_dxf_geometry.h"
#include "sdk/formats/dxf/znx_dxf_reader.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// Material indices of one mesh by colour number, set on the colour's first use.
class ZnxDxfMeshMaterials {
 public:
  ZnxDxfMeshMaterials() {
    for (int32_t& index : mIndex) index = kUnset;
  }
  bool Known(int32_t colour) const { return mIndex[colour] != kUnset; }
  int32_t& operator[](int32_t colour) { return mIndex[colour]; }

 private:
  static constexpr int32_t kUnset = -2;
  int32_t mIndex[256];
};

double Dot(const double (&a)[3], const double (&b)[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross(const double (&a)[3], const double (&b)[3], double (&out)[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// With P, Q and R the first, second and last corner, e1 = Q - P, e2 = P - R and
// c = e1 x (e1 x e2): e2 . c is minus the squared area term, so every polygon whose first
// corner is not in line with its neighbours runs from its last corner to its first.
bool RunsBackwards(const ZnxVector4& p, const ZnxVector4& q, const ZnxVector4& r) {
  const double e1[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  const double e2[3] = {p[0] - r[0], p[1] - r[1], p[2] - r[2]};
  double normal[3];
  Cross(e1, e2, normal);
  double c[3];
  Cross(e1, normal, c);
  return Dot(e2, c) < 0.0;
}

}  // namespace

ZnxSurfaceLambert* ZnxDxfReader::MaterialOfColour(int32_t colour) {
  if (colour < 0 || colour > 255) return nullptr;
  if (!mMaterialsByColour[colour]) {
    const ZnxString name = ZnxString("Material") + ZnxString(std::to_string(mMaterialCounter).c_str());
    ZnxSurfaceLambert* material = ZnxSurfaceLambert::Create(mManager, name.CStr());
    if (!material) return nullptr;
    ++mMaterialCounter;
    ZnxVector3 diffuse(0.0, 0.0, 0.0);
    ZnxDxfColours::ColourFromNumber(colour, diffuse);
    material->DiffuseColor.Set(diffuse);
    mMaterialsByColour[colour] = material;
  }
  return mMaterialsByColour[colour];
}

ZnxMesh* ZnxDxfReader::BuildMeshFromRecords(const ZnxDxfGeometry& geometry, ZnxNode* node) {
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "");
  if (!mesh) return nullptr;
  const int32_t n = geometry.PointCount();
  mesh->InitControlPoints(n);
  if (n > 0) {
    ZnxVector4* points = mesh->GetControlPoints();
    if (!points || mesh->GetControlPointsCount() != n) {
      mesh->Destroy();
      return nullptr;
    }
    std::copy(geometry.points.begin(), geometry.points.end(), points);
  }
  const std::vector<int32_t>& records = geometry.faceRecords;
  if (records[0] == 1) mesh->InitMaterialIndices(ZnxLayerElement::eByPolygon);

  ZnxDxfMeshMaterials materials;
  int32_t corners[4];
  for (size_t at = 2; at + 2 <= records.size();) {
    const int32_t count = records[at];
    const int32_t colour = records[at + 1];
    const size_t first = at + 2;
    at = first + size_t(count);
    // Records come from the entity readers, which check every corner; a record that still
    // points outside the mesh leaves only its own face out.
    bool inside = count >= 2 && count <= 4 && at <= records.size();
    for (size_t c = first; inside && c < at; ++c) inside = records[c] >= 0 && records[c] < n;
    if (!inside) {
      if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::IndexOutOfRange, "Index out of range");
      continue;
    }
    int32_t material = -1;
    if (colour >= 0 && colour <= 255) {
      if (!materials.Known(colour)) {
        ZnxSurfaceLambert* lambert = MaterialOfColour(colour);
        const int32_t index = lambert ? mesh->AddMaterial(lambert, 0, node) : -1;
        materials[colour] = index < 0 ? 0 : index;
      }
      material = materials[colour];
    } else if (mStatus) {
      mStatus->SetCodeFormatted(ZnxStatus::IndexOutOfRange, "Bad Color Index! Color Index out of bound!");
    }
    int32_t size = count;
    for (int32_t i = 0; i < size; ++i) corners[i] = records[first + size_t(i)];
    // A face closed on itself loses its last corner; two corners left make a degenerate
    // triangle.
    if (corners[0] == corners[size - 1]) --size;
    if (size == 2) corners[size++] = corners[1];
    mesh->BeginPolygon(material, -1, -1, true);
    const bool backwards = RunsBackwards(geometry.points[size_t(corners[0])], geometry.points[size_t(corners[1])],
                                         geometry.points[size_t(corners[size - 1])]);
    for (int32_t i = 0; i < size; ++i) mesh->AddPolygon(corners[backwards ? size - 1 - i : i], -1);
    mesh->EndPolygon();
  }
  return mesh;
}

ZnxMesh* ZnxDxfReader::BuildEntityMesh(const ZnxDxfGeometry& geometry, ZnxNode* node) {
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "");
  if (!mesh) return nullptr;
  const int32_t n = geometry.PointCount();
  mesh->InitControlPoints(n);
  if (n > 0) {
    ZnxVector4* points = mesh->GetControlPoints();
    if (!points || mesh->GetControlPointsCount() != n) {
      mesh->Destroy();
      return nullptr;
    }
    std::copy(geometry.points.begin(), geometry.points.end(), points);
  }
  const std::vector<int32_t>& records = geometry.faceRecords;
  if (records[0] == 1) mesh->InitMaterialIndices(ZnxLayerElement::eByPolygon);
  ZnxDxfMeshMaterials materials;
  for (size_t at = 2; at + 2 <= records.size();) {
    const int32_t count = records[at];
    const int32_t colour = records[at + 1];
    const size_t first = at + 2;
    at = first + size_t(count);
    if (count <= 2 || at > records.size()) continue;
    int32_t material = 0;
    if (colour >= 1 && colour <= 255) {
      // Connected once per mesh: the node's material list holds each material once.
      if (!materials.Known(colour)) {
        ZnxSurfaceLambert* lambert = MaterialOfColour(colour);
        const int32_t index = lambert ? mesh->AddMaterial(lambert, 0, node) : -1;
        materials[colour] = index < 0 ? 0 : index;
      }
      material = materials[colour];
    }
    // Records hold the corners from the last to the first; the polygon takes the file's
    // order, as by layer.
    mesh->BeginPolygon(material, -1, -1, true);
    for (size_t c = at; c > first; --c) mesh->AddPolygon(records[c - 1], -1);
    mesh->EndPolygon();
  }
  return mesh;
}

ZnxString ZnxDxfReader::UniqueName(const char* name) {
  ZnxObjectName objectName(name);
  mRenamer.Rename(objectName);
  return ZnxString(objectName.GetCurrentName());
}

void ZnxDxfReader::SetInsertTransform(ZnxNode* node, const ZnxDxfInsert& insert) {
  const double* s = insert.scale;
  if (s[0] != 1.0 || s[1] != 1.0 || s[2] != 1.0) node->LclScaling.Set(ZnxVector3(s[0], s[2], s[1]));
  if (insert.rotation != 0.0) node->LclRotation.Set(ZnxVector3(0.0, insert.rotation, 0.0));
  // The block's base point lands on the insertion point: the node's translation is the
  // insertion point less the scaled and rotated base point, in DXF axes first.
  const double angle = insert.rotation * std::numbers::pi / 180.0;
  const double c = insert.rotation == 0.0 ? 1.0 : std::cos(angle);
  const double sn = insert.rotation == 0.0 ? 0.0 : std::sin(angle);
  const double bx = insert.base[0] * s[0], by = insert.base[1] * s[1], bz = insert.base[2] * s[2];
  const double t[3] = {insert.point[0] - (c * bx - sn * by), insert.point[1] - (sn * bx + c * by),
                       insert.point[2] - bz};
  if (t[0] != 0.0 || t[1] != 0.0 || t[2] != 0.0) node->LclTranslation.Set(ZnxVector3(t[0], t[2], 0.0 - t[1]));
}
