/*
 * Writes a scene as an ASCII DXF drawing. FileCreate opens a temporary file for the target, and
 * Write fills it and commits it. Write works on a copy of the scene: it converts names,
 * triangulates mesh-like attributes, then writes the fixed header, the LTYPE and LAYER tables, an
 * empty BLOCKS section and the ENTITIES. WritePolyline emits one polyface per mesh node, using
 * mDrawingAxes, which Write sets before any polyline is written. Any path that fails goes through
 * FileClose, which discards the temporary file so the target is left untouched.
 */
#include "sdk/formats/dxf/znx_dxf_writer.h"

#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/dxf/znx_dxf_colours.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_axis_system.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/utils/znx_deformation_bake.h"
#include "sdk/utils/znx_geometry_converter.h"
#include "sdk/utils/znx_scene_copy.h"
#include "sdk/utils/znx_scene_name_converter.h"

namespace {

// Layer colour for a mesh node that has no material.
constexpr int32_t kNoMaterialColour = 250;
// One notification entry id, shared by AddEntry and AddDetail, so every skipped NURBS name is
// collected under a single entry.
constexpr int32_t kUnsupportedNurbs = 9;

// The nodes below the root, each before its children, children in order.
std::vector<ZnxNode*> NodesBelow(ZnxNode* root) {
  // A stack gives pre-order. Children are pushed last to first so the first child pops first: root
  // children A (with child B) and C give A, B, C. The root itself is never included.
  std::vector<ZnxNode*> nodes, pending;
  for (int32_t i = root->GetChildCount() - 1; i >= 0; --i) pending.push_back(root->GetChild(i));
  while (!pending.empty()) {
    ZnxNode* node = pending.back();
    pending.pop_back();
    nodes.push_back(node);
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) pending.push_back(node->GetChild(i));
  }
  return nodes;
}

// A drawing stands with Z up: the scene's own axes (Y up unless its settings say otherwise) are
// turned into the drawing's, as the reader turns them back.
ZnxAffineMatrix DrawingAxes(ZnxScene* scene) {
  ZnxGlobalSettings* settings = scene->GetGlobalSettings();
  // A scene without global settings is treated as having the default axis system.
  const ZnxAxisSystem sceneAxes = settings ? settings->GetAxisSystem() : ZnxAxisSystem();
  const ZnxAxisSystem drawingAxes(ZnxAxisSystem::eZAxis, -ZnxAxisSystem::eParityOdd, ZnxAxisSystem::eRightHanded);
  ZnxAffineMatrix matrix;
  // For a Y-up scene this turns (x, y, z) into (x, -z, y): the scene's (0, 2, 0.5) goes out as (0,
  // -0.5, 2).
  drawingAxes.GetConversionMatrix(sceneAxes, matrix);
  return matrix;
}

}  // namespace

ZnxDxfWriter::ZnxDxfWriter(ZnxManager* manager, int32_t id, ZnxStatus* status) : ZnxFormatWriter(manager, id, status) {}

// An open file that was never committed is discarded rather than left behind.
ZnxDxfWriter::~ZnxDxfWriter() { FileClose(); }

bool ZnxDxfWriter::FileCreate(const char* fileName) {
  FileClose();
  // FileClose first drops any earlier target. The checks short-circuit in order: an empty name, a
  // failed Begin, or a temporary file that will not open. All of these discard and fail.
  if (!fileName || !*fileName || !mTarget.Begin(fileName) || !mFile.Open(mTarget.GetTemporaryPath())) {
    mTarget.Discard();
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  return true;
}

bool ZnxDxfWriter::FileClose() {
  // A file that no write completed is not the export.
  if (mFile.IsOpen()) mFile.Close();
  mTarget.Discard();
  return true;
}

// The caller passes the group code already padded (" 62", "  8").
void ZnxDxfWriter::Pair(const char* code, const char* value) { mFile.Text(code).Char('\n').Text(value).Char('\n'); }

void ZnxDxfWriter::Pair(const char* code, int64_t value) {
  // Integer values get three leading spaces: 250 is written as "   250", and -1 as "   -1".
  mFile.Text(code).Char('\n').Text("   ").Int(value).Char('\n');
}

void ZnxDxfWriter::Coordinate(const char* code, double value) {
  // Coordinates are written in fixed notation, e.g. 1 as "1.000000".
  mFile.Text(code).Char('\n').Fixed(value).Char('\n');
}

int32_t ZnxDxfWriter::MaterialColourNumber(ZnxNode* node, int32_t material) {
  ZnxMesh* mesh = node ? node->GetMesh() : nullptr;
  // A null node, a node without a mesh, a negative index or a missing material all give 0.
  ZnxSurfaceMaterial* surface = mesh && material >= 0 ? mesh->GetNodeMaterial(material, node) : nullptr;
  if (!surface) return 0;
  const ZnxProperty colour = surface->FindProperty("DiffuseColor");
  const ZnxProperty factor = surface->FindProperty("DiffuseFactor");
  const ZnxVector3 c = colour.IsValid() ? colour.Get<ZnxVector3>() : ZnxVector3{0, 0, 0};
  const double k = factor.IsValid() ? factor.Get<double>() : 1.0;
  // A missing DiffuseColor counts as black, and a missing DiffuseFactor as 1. Pure red (1, 0, 0)
  // at factor 1 comes out as colour number 1.
  return ZnxDxfColours::NearestColourNumber(ZnxVector3{c[0] * k, c[1] * k, c[2] * k});
}

void ZnxDxfWriter::WritePolyline(ZnxNode* node, ZnxMesh* mesh) {
  const int32_t points = mesh->GetControlPointsCount();
  const int32_t polygons = mesh->GetPolygonCount();
  const int32_t materialCount = mesh->GetNodeMaterialCount(node);
  ZnxLayer* layer = mesh->GetLayer(0);
  ZnxLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
  const int32_t mapping = element ? element->GetMappingMode() : 0;
  ZnxLayerElementArrayTemplate<int32_t>* indices = nullptr;
  // A mesh without material indices leaves indices null, so materialNumber returns -1 for every
  // entry.
  if (!mesh->GetMaterialIndices(&indices)) indices = nullptr;
  auto materialNumber = [&](int32_t entry) {
    return indices && entry >= 0 && entry < indices->GetCount() ? indices->GetAt(entry) : -1;
  };
  // The transform is evaluated at infinite time, then turned onto the drawing's axes, so vertices
  // go out in world coordinates.
  const ZnxAffineMatrix global = mDrawingAxes * node->EvaluateGlobalTransform(ZnxTime(ZnxTime::kInfinite));
  // Faces of more than three corners become fans of triangles; the face count says so.
  int64_t faces = 0;
  for (int32_t p = 0; p < polygons; ++p) {
    const int32_t size = mesh->GetPolygonSize(p);
    // A pentagon gives 5 - 2 = 3 faces and a triangle gives 1. A polygon of fewer than three
    // corners gives 0, and the fan loop below writes no record for it, so code 72 matches the
    // records written.
    faces += size > 3 ? size - 2 : (size == 3 ? 1 : 0);
  }
  mFile.Text("  0\nPOLYLINE\n  8\n").Text(node->GetName()).Char('\n');
  // The polyline takes the colour of the last material, and writes code 62 only when the node has
  // materials.
  const int32_t colour = materialCount > 0 ? MaterialColourNumber(node, materialCount - 1) : 0;
  if (materialCount > 0) Pair(" 62", colour);
  mFile.Text(" 66\n   1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n   64\n");
  Pair(" 71", points);
  Pair(" 72", faces);
  // Baking happens before the control points are read below, so the written vertices carry the
  // deformation.
  if (mApplyDeformation) ZnxBakeMeshDeformations(node, mesh);
  const ZnxVector4* controlPoints = mesh->GetControlPoints();
  for (int32_t i = 0; i < points; ++i) {
    mFile.Text("  0\nVERTEX\n  8\n").Text(node->GetName()).Char('\n');
    if (mapping == ZnxLayerElement::eByVertice) {
      const int32_t number = materialNumber(i);
      // A vertex gets its own colour only under by-vertex mapping, with an index inside the node's
      // material count.
      if (number >= 0 && number < materialCount) Pair(" 62", MaterialColourNumber(node, number));
    }
    // The fourth component is forced to 1 so the transform's translation applies.
    const ZnxVector4 p = global.MultiplyPoint(ZnxVector4(controlPoints[i][0], controlPoints[i][1], controlPoints[i][2], 1.0));
    Coordinate(" 10", p[0]);
    Coordinate(" 20", p[1]);
    Coordinate(" 30", p[2]);
    mFile.Text(" 70\n   192\n");
  }
  static const char* const kCorners[3] = {" 71", " 72", " 73"};
  for (int32_t p = 0; p < polygons; ++p) {
    const int32_t size = mesh->GetPolygonSize(p);
    int32_t faceColour = -1;
    // Under by-polygon mapping each face takes its polygon's material; otherwise it takes the
    // polyline colour when that is above 0. A value of -1 leaves code 62 out. Every fan triangle
    // of a polygon shares one colour.
    if (mapping == ZnxLayerElement::eByPolygon) {
      const int32_t number = materialNumber(p);
      if (number >= 0 && number < materialCount) faceColour = MaterialColourNumber(node, number);
    } else if (colour > 0) {
      faceColour = colour;
    }
    // Corners in the polygon's order, which the reader keeps: the turn into the drawing's axes
    // has no mirror, so a face's front (its corners counter-clockwise) stays its front. A fan
    // about the first corner beyond three.
    for (int32_t k = 1; k + 1 < size; ++k) {
      mFile.Text("  0\nVERTEX\n  8\n").Text(node->GetName()).Char('\n');
      if (faceColour >= 0) Pair(" 62", faceColour);
      mFile.Text(" 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n   128\n");
      const int32_t corners[3] = {mesh->GetPolygonVertex(p, 0), mesh->GetPolygonVertex(p, k),
                                  mesh->GetPolygonVertex(p, k + 1)};
      // Face records hold 1-based vertex indices, so mesh index 0 is written as 1.
      for (int32_t c = 0; c < 3; ++c) Pair(kCorners[c], corners[c] + 1);
    }
  }
  mFile.Text("  0\nSEQEND\n");
}

bool ZnxDxfWriter::Write(ZnxDocument* document) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  if (!scene) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Document not supported");
    return false;
  }
  if (!mFile.IsOpen()) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  // With no IO settings, both options stay on.
  mTriangulate = !mIOSettings || mIOSettings->GetBoolProp("Export|AdvOptGrp|Dxf|Triangulate", true);
  mApplyDeformation = !mIOSettings || mIOSettings->GetBoolProp("Export|AdvOptGrp|Dxf|Deformation", true);
  ZnxSceneCopy copy(scene);
  ZnxScene* work = copy.Get();
  // A failed copy discards the opened file before reporting.
  if (!work) {
    FileClose();
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "The scene could not be copied for writing");
    return false;
  }
  // The axes come from the given scene, not from the copy.
  mDrawingAxes = DrawingAxes(scene);
  ZnxSceneNameConverter(work).SetMode(3);
  // The node list is taken before triangulation, from the copy's root.
  const std::vector<ZnxNode*> nodes = NodesBelow(work->GetRootNode());
  // Mesh-like attributes become triangle meshes (on the copy).
  ZnxGeometryConverter converter(mManager);
  std::vector<ZnxNode*> meshes;
  for (ZnxNode* node : nodes) {
    ZnxNodeAttribute* attribute = node->GetNodeAttribute();
    if (attribute) converter.TriangulateNodeRecursive(attribute, true, false);
    // The attribute is read again after conversion, so the mesh check sees what the conversion
    // left on the node.
    attribute = node->GetNodeAttribute();
    if (attribute && attribute->GetAttributeType() == ZnxNodeAttribute::eMesh && node->GetMesh()) meshes.push_back(node);
  }
  mFile.Text("999\nZNX Plotwyn (*.DXF) exporter\n");
  mFile.Text("  0\nSECTION\n  2\nHEADER\n  9\n$PLDRVER\n  1\nPL1008\n");
  mFile.Text("  9\n$UCSORG\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  9\n$UCSXDIR\n 10\n1.0\n 20\n0.0\n 30\n0.0\n");
  mFile.Text("  9\n$TILEMODE\n 70\n   1\n  9\n$UCSYDIR\n 10\n0.0\n 20\n1.0\n 30\n0.0\n  0\nENDSEC\n");
  mFile.Text("  0\nSECTION\n  2\nTABLES\n");
  // A root without children gets an empty TABLES section with no LTYPE or LAYER table.
  if (work->GetRootNode()->GetChildCount() > 0) {
    mFile.Text("  0\nTABLE\n  2\nLTYPE\n 70\n   1\n  0\nLTYPE\n  2\nCONTINUOUS\n 70\n   64\n  3\nSolid line\n");
    mFile.Text(" 72\n   65\n 73\n   0\n 40\n0.0\n  0\nENDTAB\n");
    // The table's count is the number of its entries.
    mFile.Text("  0\nTABLE\n  2\nLAYER\n");
    Pair(" 70", int64_t(meshes.size()));
    for (ZnxNode* node : meshes) {
      const int32_t count = node->GetMesh()->GetNodeMaterialCount(node);
      int32_t colour = count > 0 ? MaterialColourNumber(node, count - 1) : kNoMaterialColour;
      // A hidden node's colour is negated (red 1 becomes -1). A colour of 0 stays 0.
      if (!node->GetVisibility()) colour = -colour;
      mFile.Text("  0\nLAYER\n  2\n").Text(node->GetName()).Text("\n 70\n   0\n");
      Pair(" 62", colour);
      mFile.Text("  6\nCONTINUOUS\n");
    }
    mFile.Text("  0\nENDTAB\n");
  }
  // The BLOCKS section is always empty.
  mFile.Text("  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n");
  ZnxUserNotification* notification = mManager ? mManager->GetUserNotification() : nullptr;
  bool nurbsNoted = false;
  // Nodes are visited in the same pre-order as the LAYER table. Attribute types other than mesh
  // and NURBS surface are skipped without notice. NURBS are noted only when a notification object
  // exists.
  for (ZnxNode* node : nodes) {
    ZnxNodeAttribute* attribute = node->GetNodeAttribute();
    const int32_t type = attribute ? attribute->GetAttributeType() : ZnxNodeAttribute::eUnknown;
    if (type == ZnxNodeAttribute::eMesh && node->GetMesh()) {
      WritePolyline(node, node->GetMesh());
    } else if (type == ZnxNodeAttribute::eNurbsSurface && notification) {
      if (!nurbsNoted) {
        notification->AddEntry(kUnsupportedNurbs, "Unsupported NURBS",
                               "The ZNX plug-in does not support NURBS in DXF format. The following NURBS object(s) "
                               "will not be exported: ",
                               2);
        nurbsNoted = true;
      }
      notification->AddDetail(kUnsupportedNurbs, node->GetName());
    }
  }
  mFile.Text("  0\nENDSEC\n  0\nEOF\n");
  // Each step runs only if the one before it succeeded: a failed write, then Close, then Commit.
  // Only a successful Commit puts the file in the target's place.
  const bool written = !mFile.Failed() && mFile.Close() && mTarget.Commit();
  if (!written) {
    FileClose();
    // An error that is already set is kept, so its more specific message is not replaced.
    if (mStatus && !mStatus->Error()) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not written");
  }
  return written;
}
