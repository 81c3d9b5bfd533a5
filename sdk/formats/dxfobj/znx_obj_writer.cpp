/*
 * Exports a scene's meshes as OBJ text, with their materials in a companion library. Write
 * validates the document and open file, reads the options, then works on a scene copy: it renames,
 * assigns textures, and lets ScanMaterials triangulate and decide whether a library is needed. It
 * then walks the nodes depth-first in child order and calls WriteMesh for each mesh node.
 * WriteMesh emits "g", "v", "vt", "vn", "usemtl" and "f" lines, using the shared counters
 * mNextVertex, mNextUV and mNextNormal so every index is file-global. RecordName writes each
 * (material, texture) library entry once, and the files are committed only when every step
 * succeeded.
 */
#include "sdk/formats/dxfobj/znx_obj_writer.h"

#include <cmath>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"
#include "sdk/utils/znx_deformation_bake.h"
#include "sdk/utils/znx_geometry_converter.h"
#include "sdk/utils/znx_material_converter.h"
#include "sdk/utils/znx_scene_copy.h"
#include "sdk/utils/znx_scene_name_converter.h"

namespace {

// The diffuse channel picks the UV set, the texture element and the texture count read throughout.
constexpr int32_t kDiffuse = ZnxLayerElement::eTextureDiffuse;

// The values of a layer element, its arrays read-locked while the view lives.
template <typename T>
class ElementView {
 public:
  // A null element leaves the view empty, so Exists is false. The index array is locked only when
  // the reference mode is not direct.
  explicit ElementView(ZnxLayerElementTemplate<T>* element) : mElement(element) {
    if (!element) return;
    mMapping = element->GetMappingMode();
    mIndexed = element->GetReferenceMode() != ZnxLayerElement::eDirect;
    mDirectCount = element->GetDirectArray().GetCount();
    mDirect = element->GetDirectArray().GetLocked(ZnxLayerElementArray::eReadLock);
    mIndexArray = static_cast<ZnxLayerElement*>(element)->GetIndexArray();
    if (mIndexed && mIndexArray) {
      mIndexCount = mIndexArray->GetCount();
      mIndex = mIndexArray->GetLocked(ZnxLayerElementArray::eReadLock);
    }
  }
  // Releases only the arrays the constructor locked.
  ~ElementView() {
    if (mDirect) mElement->GetDirectArray().Release(&mDirect);
    if (mIndex) mIndexArray->Release(&mIndex);
  }
  // A copy would release the same locks twice.
  ElementView(const ElementView&) = delete;
  ElementView& operator=(const ElementView&) = delete;

  bool Exists() const { return mElement && mDirect; }
  int32_t Mapping() const { return mMapping; }
  int32_t DirectCount() const { return mDirectCount; }
  const T* Direct() const { return mDirect; }
  // The direct index of the element's entry n (-1 when it has none).
  int32_t DirectIndex(int64_t n) const {
    // Direct mode: n is its own index when in range. With 8 direct values, n=8 gives -1.
    if (!mIndexed) return n >= 0 && n < mDirectCount ? int32_t(n) : -1;
    if (!mIndex || n < 0 || n >= mIndexCount) return -1;
    // Indexed mode: the index entry is range-checked too. With index [0,1,1] and 2 direct values,
    // n=2 gives 1.
    const int32_t i = mIndex[n];
    return i >= 0 && i < mDirectCount ? i : -1;
  }

 private:
  ZnxLayerElementTemplate<T>* mElement;
  ZnxLayerElementArrayTemplate<int32_t>* mIndexArray = nullptr;
  int32_t mMapping = ZnxLayerElement::eNoMappingInformation;
  bool mIndexed = false;
  T* mDirect = nullptr;
  int32_t* mIndex = nullptr;
  int32_t mDirectCount = 0;
  int32_t mIndexCount = 0;
};

// The entry of a per-corner element for corner c of polygon p (running corner n, point v).
int64_t CornerEntry(int32_t mapping, int32_t polygon, int64_t corner, int32_t point) {
  // eByVertice picks the control point, eByPolygonVertex the running corner, eByPolygon the
  // polygon, and eAllSame entry 0. Other modes give -1, which DirectIndex rejects.
  switch (mapping) {
    case ZnxLayerElement::eByVertice: return point;
    case ZnxLayerElement::eByPolygonVertex: return corner;
    case ZnxLayerElement::eByPolygon: return polygon;
    case ZnxLayerElement::eAllSame: return 0;
    default: return -1;
  }
}

// A zero vector (a missing normal) is returned as it is instead of dividing by zero. The result's
// w is 0.
ZnxVector4 Normalized(const ZnxVector4& v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return length > 0.0 ? ZnxVector4(v[0] / length, v[1] / length, v[2] / length, 0.0) : v;
}

}  // namespace

ZnxObjWriter::ZnxObjWriter(ZnxManager* manager, int32_t id, ZnxStatus* status) : ZnxFormatWriter(manager, id, status) {}

// Closing here discards any OBJ or library file that was never committed.
ZnxObjWriter::~ZnxObjWriter() { FileClose(); }

// A dot counts as an extension only after the last slash: "/Work/a.objects/scene" has none and
// becomes "/Work/a.objects/scene.mtl".
std::string ZnxObjWriter::MaterialLibraryPath(const std::string& objPath) {
  const size_t slash = objPath.find_last_of('/');
  const size_t dot = objPath.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? objPath.substr(0, dot) : objPath) + ".mtl";
}

// The folder is created before the target is begun. A failure discards the temporary file and
// reports "File not opened".
bool ZnxObjWriter::FileCreate(const char* fileName) {
  FileClose();
  const ZnxString path = ZnxPathUtils::Clean(fileName ? fileName : "");
  const ZnxString folder = ZnxPathUtils::GetFolderName(path.CStr());
  if (!folder.IsEmpty()) ZnxPathUtils::Create(folder.CStr());
  if (path.IsEmpty() || !mObjTarget.Begin(path.CStr()) || !mObj.Open(mObjTarget.GetTemporaryPath())) {
    mObjTarget.Discard();
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  mObjFileName = path.CStr();
  return true;
}

// Discards both targets, so only a file committed before this call survives.
bool ZnxObjWriter::FileClose() {
  // A file that no write completed is not the export.
  if (mObj.IsOpen()) mObj.Close();
  mObjTarget.Discard();
  if (mMtl.IsOpen()) mMtl.Close();
  mMtlTarget.Discard();
  mObjFileName.clear();
  return true;
}

// Appends 1, 2, … until the name is unused, and reserves it. If "default" is taken, it returns
// "default1".
std::string ZnxObjWriter::UniqueName(const std::string& name) {
  std::string unique = name;
  for (int32_t n = 1; !mUsedNames.insert(unique).second; ++n) unique = name + std::to_string(n);
  return unique;
}

// Iterative depth-first walk; children are pushed in reverse so they pop in order. Triangulation
// changes the copy in place, and mHasMaterials must be known before Write decides on the library.
void ZnxObjWriter::ScanMaterials(ZnxNode* root) {
  ZnxGeometryConverter converter(mManager);
  std::vector<ZnxNode*> pending{root};
  while (!pending.empty()) {
    ZnxNode* node = pending.back();
    pending.pop_back();
    ZnxNodeAttribute* attribute = node->GetNodeAttribute();
    const int32_t type = attribute ? attribute->GetAttributeType() : ZnxNodeAttribute::eUnknown;
    if (type == ZnxNodeAttribute::eMesh || type == ZnxNodeAttribute::eNurbs || type == ZnxNodeAttribute::ePatch) {
      converter.TriangulateNodeRecursive(attribute, true, false);
      ZnxMesh* mesh = node->GetMesh();
      if (mesh && (mesh->GetNodeMaterialCount(node) > 0 || mesh->GetTextureCount(0, kDiffuse) > 0)) {
        mHasMaterials = true;
      }
    }
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back(node->GetChild(i));
  }
}

// Pairs are matched by pointer, so one material with two textures makes two entries ("skin",
// "skin1"). The returned reference lives in mRecords and holds only until the next push_back, so
// callers use it at once.
const std::string& ZnxObjWriter::RecordName(ZnxSurfaceMaterial* material, ZnxTexture* texture, bool keepName) {
  for (const MaterialRecord& record : mRecords) {
    if (record.material == material && record.texture == texture) return record.name;
  }
  std::string name = material ? material->GetName() : "default";
  if (!keepName) {
    // Only the first space is replaced.
    const size_t space = name.find(' ');
    if (space != std::string::npos) name[space] = '_';
  }
  mRecords.push_back({material, texture, UniqueName(name)});
  WriteMaterial(mRecords.back().name, material, texture);
  return mRecords.back().name;
}

void ZnxObjWriter::WriteMesh(ZnxNode* node, ZnxMesh* mesh) {
  const int32_t points = mesh->GetControlPointsCount();
  const ZnxVector4* controlPoints = mesh->GetControlPoints();
  ZnxLayer* layer = mesh->GetLayer(0);
  const ZnxAffineMatrix g = node->EvaluateGlobalTransform(ZnxTime(ZnxTime::kInfinite));
  const ZnxAffineMatrix gn = g.Inverse().Transpose();
  mObj.Text("g ").Text(node->GetName()).Char('\n');
  // Deformations are baked on the copy's mesh, only when the option is on.
  if (mDeformation) ZnxBakeMeshDeformations(node, mesh);

  // OBJ indices start at 1 and run across the file. A second 8-point box gets vertexBase 9, so its
  // point 0 is written as 9.
  const int64_t vertexBase = mNextVertex;
  for (int32_t i = 0; i < points; ++i) {
    // w=1 lets the global transform's translation apply.
    const ZnxVector4 p = g.MultiplyPoint(ZnxVector4(controlPoints[i][0], controlPoints[i][1], controlPoints[i][2], 1.0));
    mObj.Text("v ").Fixed(p[0]).Char(' ').Fixed(p[1]).Char(' ').Fixed(p[2]).Char('\n');
  }
  mNextVertex += points;

  // The views keep their arrays locked until WriteMesh returns.
  ElementView<ZnxVector2> uvs(layer ? layer->GetUVs(kDiffuse) : nullptr);
  ElementView<ZnxTexture*> textures(layer ? layer->GetTextures(kDiffuse) : nullptr);
  ElementView<ZnxVector4> normals(layer ? layer->GetNormals() : nullptr);
  ElementView<ZnxSurfaceMaterial*> materials(layer ? layer->GetMaterials() : nullptr);
  const int32_t polygons = mesh->GetPolygonCount();
  const int32_t uvMapping = uvs.Exists() ? uvs.Mapping() : ZnxLayerElement::eNoMappingInformation;
  // Only per-point or per-corner coordinates are written; other mappings give faces without "vt".
  const bool hasUVs = uvMapping == ZnxLayerElement::eByVertice || uvMapping == ZnxLayerElement::eByPolygonVertex;
  const int32_t textureCount = mesh->GetTextureCount(0, kDiffuse);
  const int32_t textureMapping = textures.Exists() ? textures.Mapping() : ZnxLayerElement::eNoMappingInformation;
  // eAllSame takes the mesh's last texture, and eByPolygon goes through the element's index. Any
  // other mapping gives no texture.
  auto textureOf = [&](int32_t polygon) -> ZnxTexture* {
    if (textureCount <= 0) return nullptr;
    if (textureMapping == ZnxLayerElement::eAllSame) return mesh->GetTexture(textureCount - 1, 0, kDiffuse);
    if (textureMapping != ZnxLayerElement::eByPolygon) return nullptr;
    const int32_t i = textures.DirectIndex(polygon);
    return i >= 0 ? textures.Direct()[i] : nullptr;
  };
  // With a texture per polygon, each corner gets its own coordinate line, swapped as its
  // polygon's texture says (a polygon without texture too, so every corner has its number).
  const bool perCorner = textureCount > 0 && textureMapping == ZnxLayerElement::eByPolygon;
  // With one texture for the whole mesh, its swap flag applies to every coordinate line.
  const bool swapAll = textureMapping == ZnxLayerElement::eAllSame && textureOf(0) && textureOf(0)->GetUVSwap();
  const int64_t uvBase = mNextUV;
  // One "vt" line per corner, numbered by running corner n. A missing coordinate is written as a
  // zero vector.
  if (hasUVs && perCorner) {
    for (int32_t p = 0, n = 0; p < polygons; ++p) {
      ZnxTexture* texture = textureOf(p);
      for (int32_t c = 0; c < mesh->GetPolygonSize(p); ++c, ++n) {
        const int32_t i = uvs.DirectIndex(CornerEntry(uvMapping, p, n, mesh->GetPolygonVertex(p, c)));
        const ZnxVector2 uv = i >= 0 ? uvs.Direct()[i] : ZnxVector2();
        const bool swap = texture && texture->GetUVSwap();
        mObj.Text("vt ").Fixed(swap ? uv[1] : uv[0]).Char(' ').Fixed(swap ? uv[0] : uv[1]).Char('\n');
        ++mNextUV;
      }
    }
  } else if (hasUVs) {
    // Otherwise the direct array is written once, and faces reach it through DirectIndex.
    for (int32_t i = 0; i < uvs.DirectCount(); ++i) {
      const ZnxVector2& uv = uvs.Direct()[i];
      mObj.Text("vt ").Fixed(swapAll ? uv[1] : uv[0]).Char(' ').Fixed(swapAll ? uv[0] : uv[1]).Char('\n');
    }
    mNextUV += uvs.DirectCount();
  }

  // Normals are numbered on their own: by control point, corner, polygon or one for all.
  const int32_t normalMapping = normals.Exists() ? normals.Mapping() : ZnxLayerElement::eNoMappingInformation;
  int64_t normalLines = 0;
  // A box with per-corner normals has 36 lines; with per-point normals it has 8.
  switch (normalMapping) {
    case ZnxLayerElement::eByVertice: normalLines = points; break;
    case ZnxLayerElement::eByPolygonVertex: normalLines = mesh->GetPolygonVertexCount(); break;
    case ZnxLayerElement::eByPolygon: normalLines = polygons; break;
    case ZnxLayerElement::eAllSame: normalLines = 1; break;
    default: break;
  }
  const int64_t normalBase = mNextNormal;
  for (int64_t n = 0; n < normalLines; ++n) {
    const int32_t i = normals.DirectIndex(n);
    const ZnxVector4 v = i >= 0 ? normals.Direct()[i] : ZnxVector4(0, 0, 0, 0);
    // w=0 drops translation. The inverse transpose keeps normals perpendicular under non-uniform
    // scale before they are renormalized.
    const ZnxVector4 t = Normalized(gn.MultiplyPoint(ZnxVector4(v[0], v[1], v[2], 0.0)));
    mObj.Text("vn ").Fixed(t[0]).Char(' ').Fixed(t[1]).Char(' ').Fixed(t[2]).Char('\n');
  }
  mNextNormal += normalLines;

  const int32_t materialCount = mesh->GetNodeMaterialCount(node);
  const int32_t materialMapping = materials.Exists() ? materials.Mapping() : ZnxLayerElement::eNoMappingInformation;
  const bool hasMaterial = materialCount > 0 || textureCount > 0;
  // When neither materials nor textures vary per polygon, a single "usemtl" serves the whole mesh.
  const bool onePair = hasMaterial && (materialCount == 0 || materialMapping == ZnxLayerElement::eAllSame) &&
                       (textureCount == 0 || textureMapping == ZnxLayerElement::eAllSame);
  // Without node materials the default material is used, and eAllSame takes the last node
  // material. eByVertice takes the polygon's first point, and an unknown mapping or an
  // out-of-range number gives null.
  auto materialOf = [&](int32_t polygon, int32_t firstPoint) -> ZnxSurfaceMaterial* {
    if (materialCount == 0) return mDefaultMaterial;
    int64_t entry = -1;
    switch (materialMapping) {
      case ZnxLayerElement::eAllSame: return mesh->GetNodeMaterial(materialCount - 1, node);
      case ZnxLayerElement::eByPolygon: entry = polygon; break;
      case ZnxLayerElement::eByVertice: entry = firstPoint; break;
      default: return nullptr;
    }
    // The element's index array holds node material numbers.
    const int32_t number = materials.DirectIndex(entry);
    return number >= 0 && number < materialCount ? mesh->GetNodeMaterial(number, node) : nullptr;
  };
  ZnxSurfaceMaterial* currentMaterial = nullptr;
  ZnxTexture* currentTexture = nullptr;
  if (onePair) {
    ZnxSurfaceMaterial* material = materialCount > 0 ? mesh->GetNodeMaterial(materialCount - 1, node) : mDefaultMaterial;
    mObj.Text("usemtl ").Text(RecordName(material, textureOf(0), false)).Char('\n');
  } else if (!hasMaterial && mHasMaterials) {
    mObj.Text("usemtl ").Text(RecordName(mDefaultMaterial, nullptr, true)).Char('\n');
  }
  const int32_t* corners = mesh->GetPolygonVertices();
  for (int32_t p = 0, n = 0; p < polygons; ++p) {
    const int32_t size = mesh->GetPolygonSize(p);
    const int32_t start = mesh->GetPolygonVertexIndex(p);
    if (hasMaterial && !onePair) {
      ZnxSurfaceMaterial* material = materialOf(p, size > 0 ? corners[start] : -1);
      ZnxTexture* texture = textureOf(p);
      // A line is written only when the pair changes. A null material writes nothing but still
      // becomes current.
      if (material != currentMaterial || texture != currentTexture) {
        currentMaterial = material;
        currentTexture = texture;
        if (material) mObj.Text("usemtl ").Text(RecordName(material, texture, false)).Char('\n');
      }
    }
    // Every corner of a face names a coordinate, or none does.
    bool faceUVs = hasUVs;
    // Per-corner coordinates always exist, so the check is skipped for them.
    for (int32_t c = 0; faceUVs && !perCorner && c < size; ++c) {
      faceUVs = uvs.DirectIndex(CornerEntry(uvMapping, p, n + c, corners[start + c])) >= 0;
    }
    mObj.Char('f');
    for (int32_t c = 0; c < size; ++c, ++n) {
      const int32_t point = corners[start + c];
      mObj.Char(' ').Int(vertexBase + point);
      // Writes a bare index when there are neither coordinates nor normals, and "p//n" when only
      // normals exist.
      if (!faceUVs && normalLines == 0) continue;
      mObj.Char('/');
      if (faceUVs) {
        // Example: mesh c comes after mesh a's 8 coordinate lines, so uvBase is 9 and its first
        // corner's entry 0 is written as 9.
        mObj.Int(perCorner ? uvBase + n : uvBase + uvs.DirectIndex(CornerEntry(uvMapping, p, n, point)));
      }
      if (normalLines > 0) {
        // With per-corner normals starting at 1, corners n=0,1,2 are written as 1, 2, 3.
        const int64_t entry = normalMapping == ZnxLayerElement::eAllSame ? 0 : CornerEntry(normalMapping, p, n, point);
        mObj.Char('/').Int(normalBase + entry);
      }
    }
    mObj.Char('\n');
  }
}

bool ZnxObjWriter::Write(ZnxDocument* document) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  if (!scene) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Document not supported");
    return false;
  }
  if (!mObj.IsOpen()) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  // Both options default to true when no settings are given.
  mTriangulate = !mIOSettings || mIOSettings->GetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Triangulate", true);
  mDeformation = !mIOSettings || mIOSettings->GetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Deformation", true);
  // Names, textures, triangles and deformations change on a copy only.
  ZnxSceneCopy copy(scene);
  ZnxScene* work = copy.Get();
  bool ok = work != nullptr;
  if (ok) {
    ZnxSceneNameConverter(work).SetMode(3);
    ZnxMaterialConverter(mManager, nullptr).AssignTexturesToLayerElements(work);
    // Must run before the header, since it decides whether "mtllib" follows.
    ScanMaterials(work->GetRootNode());
    mObj.Text("# \n# Gridmoor OBJ file\n# Created with Morvane ZNX\n# \n");
    if (mHasMaterials) {
      // A library that fails to open sets ok to false, which stops the mesh loop below.
      ok = OpenMaterialFile();
      mObj.Text("mtllib ").Text(mMtlFileName).Text("\n\n");
      // The default material lives on the copy and reserves "default". Its record therefore gets
      // "default1" through RecordName.
      mDefaultMaterial = ZnxSurfaceMaterial::Create(work, UniqueName("default").c_str());
    }
    std::vector<ZnxNode*> pending{work->GetRootNode()};
    while (ok && !pending.empty()) {
      ZnxNode* node = pending.back();
      pending.pop_back();
      ZnxNodeAttribute* attribute = node->GetNodeAttribute();
      if (attribute && attribute->GetAttributeType() == ZnxNodeAttribute::eMesh && node->GetMesh()) {
        WriteMesh(node, node->GetMesh());
        // The stream's failure is checked after each mesh, so a full device stops the walk.
        ok = !mObj.Failed();
      }
      for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back(node->GetChild(i));
    }
  }
  mDefaultMaterial = nullptr;
  // Short-circuit order: library first, then the OBJ close, then its commit. Any failure leaves
  // written false.
  const bool written = ok && CloseMaterialFile(true) && mObj.Close() && mObjTarget.Commit();
  if (!written) {
    // Removes the library, texture copies and the temporary OBJ. The status is set only if no
    // error is already recorded.
    CloseMaterialFile(false);
    RemoveCopies();
    FileClose();
    if (mStatus && !mStatus->Error()) {
      mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "%s", work ? "File not written" : "The scene could not be copied for writing");
    }
  }
  // Forgets the copy list so a later export's RemoveCopies cannot touch these files.
  mCopies.clear();
  return written;
}
