/*
 * Checks that the native writer stores NURBS, NURBS surfaces, patches, NURBS curves and lines so
 * that an import reads them back. It also checks how the writer handles UV-flipped NURBS, pivoted
 * curves, and trimmed surfaces and boundaries that have no parts. The NativeSurfaceSections
 * fixture hangs one node per attribute under the root and fills control grids with coordinates
 * that encode each point's indices. It exports with writer 0 or 1 at file version ZNX201600, then
 * either re-imports the file into a fresh scene through ReadBack or inspects the written field
 * tree through GeometryWith. Comparing DumpScene before and after each export checks that writing
 * leaves the scene itself unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_boundary.h"
#include "sdk/geometry/znx_line.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_trim_nurbs_surface.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings_defaults.h"

namespace {

class NativeSurfaceSections : public NativeWriterScene {
 protected:
  // Puts the node directly under the root, the only level Attribute<T> searches when reading back.
  ZnxNode* AddNode(const char* name, ZnxNodeAttribute* attribute) {
    ZnxNode* node = ZnxNode::Create(mScene, name);
    mScene->GetRootNode()->AddChild(node);
    node->SetNodeAttribute(attribute);
    return node;
  }
  // A u x v grid, point (i, j) at (i, j, 10 i + j) with weight 1 + j.
  static void FillGrid(ZnxGeometry* geometry, int32_t u, int32_t v) {
    // Stores the grid row by row along U at index j * u + i. With u = 3, point (2, 1) lands at
    // index 5 as (2, 1, 21, 2), which the read-back checks rely on.
    for (int32_t j = 0; j < v; ++j)
      for (int32_t i = 0; i < u; ++i)
        geometry->SetControlPointAt(ZnxVector4(i, j, 10.0 * i + j, 1.0 + j), j * u + i);
  }
  // Order 2 in both directions on open grids, with U knots 0, 1, 2… and V knots 100, 101…. The
  // steps are 3 and 5, so any exchange of U and V shows in the output. A 3 x 2 grid has five U
  // knots and four V knots.
  ZnxNurbs* MakeNurbs(const char* name, int32_t u, int32_t v) {
    ZnxNurbs* nurbs = ZnxNurbs::Create(mScene, name);
    nurbs->SetOrder(2, 2);
    nurbs->InitControlPoints(u, ZnxNurbsGrid::eOpen, v, ZnxNurbsGrid::eOpen);
    FillGrid(nurbs, u, v);
    for (int32_t k = 0; k < nurbs->GetUKnotCount(); ++k) nurbs->GetUKnotVector()[k] = k;
    for (int32_t k = 0; k < nurbs->GetVKnotCount(); ++k) nurbs->GetVKnotVector()[k] = 100 + k;
    nurbs->SetStep(3, 5);
    return nurbs;
  }
  // Imports mPath, the last exported file, into a new scene with default read settings. Failures
  // are reported through EXPECT but the scene is still returned, so callers null-check each
  // attribute they look up.
  ZnxScene* ReadBack() {
    ZnxIOSettings* settings = ZnxIOSettings::Create(mManager, "ReadSettings");
    ZnxFillIOSettingsDefaults(settings, true);
    FillNativeFormatReaderIOSettings(settings, nullptr);
    ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
    importer->SetIOSettings(settings);
    ZnxScene* read = ZnxScene::Create(mManager, "read");
    EXPECT_TRUE(importer->Initialize(mPath.c_str(), -1, settings)) << importer->GetStatus().GetErrorString();
    EXPECT_TRUE(importer->Import(read)) << importer->GetStatus().GetErrorString();
    return read;
  }
  template <typename T>
  static T* Attribute(ZnxScene* scene, const char* nodeName) {
    ZnxNode* root = scene->GetRootNode();
    for (int32_t i = 0; i < root->GetChildCount(); ++i)
      if (std::string(root->GetChild(i)->GetName()) == nodeName)
        return ZnxObjectCast<T>(root->GetChild(i)->GetNodeAttribute());
    return nullptr;
  }
  // The "Geometry" block of the written file whose "Type" or first field says it is the kind.
  static const WrittenField* GeometryWith(const WrittenField& file, const char* field) {
    const WrittenField* objects = file.Get("Objects");
    if (!objects) return nullptr;
    for (const WrittenField* geometry : objects->All("Geometry"))
      if (geometry->Get(field)) return geometry;
    return nullptr;
  }
  // Gives each export within a test its own file name.
  int32_t mFiles = 0;
};

TEST_F(NativeSurfaceSections, EveryKindReadsBackInBinaryAndAscii) {
  AddNode("nurbs", MakeNurbs("Nurbs", 3, 2));
  ZnxNurbsSurface* surface = ZnxNurbsSurface::Create(mScene, "Surface");
  surface->SetOrder(2, 2);
  surface->InitControlPoints(2, ZnxNurbsGrid::eOpen, 2, ZnxNurbsGrid::eOpen);
  FillGrid(surface, 2, 2);
  // Flipped normals, the patch's closed U and the weight of 2 on the curve's middle point are the
  // non-default states checked after reading.
  surface->SetFlipNormals(true);
  AddNode("surface", surface);
  ZnxPatch* patch = ZnxPatch::Create(mScene, "Patch");
  patch->InitControlPoints(2, ZnxPatch::eLinear, 2, ZnxPatch::eBezier);
  FillGrid(patch, 2, 2);
  patch->SetClosed(true, false);
  AddNode("patch", patch);
  ZnxNurbsCurve* curve = ZnxNurbsCurve::Create(mScene, "Curve");
  curve->SetOrder(2);
  curve->InitControlPoints(3, ZnxNurbsCurve::eOpen);
  for (int32_t i = 0; i < 3; ++i) curve->SetControlPointAt(ZnxVector4(i, 2.0 * i, 0, i == 1 ? 2.0 : 1.0), i);
  for (int32_t k = 0; k < curve->GetKnotCount(); ++k) curve->GetKnotVector()[k] = k;
  AddNode("curve", curve);
  ZnxLine* line = ZnxLine::Create(mScene, "Line");
  line->InitControlPoints(3);
  for (int32_t i = 0; i < 3; ++i) line->SetControlPointAt(ZnxVector4(i, 0, 1, 1), i);
  // Point 0 is a plain index; points 1 and 2 are added as end points.
  line->AddPointIndex(0);
  line->AddPointIndex(1, true);
  line->AddPointIndex(2, true);
  AddNode("line", line);

  const std::string before = DumpScene(mScene);
  // Each pass writes one file, then checks both that the scene dump is unchanged and that every
  // kind reads back.
  for (int32_t writer : {0, 1}) {
    SCOPED_TRACE(writer);
    ASSERT_TRUE(Export("kinds" + std::to_string(mFiles++) + ".znx", writer, "ZNX201600")) << ExportStatus();
    EXPECT_EQ(DumpScene(mScene), before);
    ZnxScene* read = ReadBack();

    ZnxNurbs* nurbs = Attribute<ZnxNurbs>(read, "nurbs");
    ASSERT_NE(nurbs, nullptr);
    EXPECT_EQ(nurbs->GetUCount(), 3);
    EXPECT_EQ(nurbs->GetVCount(), 2);
    EXPECT_EQ(nurbs->GetUStep(), 3);
    EXPECT_EQ(nurbs->GetVStep(), 5);
    ASSERT_EQ(nurbs->GetControlPointsCount(), 6);
    EXPECT_EQ(nurbs->GetControlPoints()[5][2], 21.0);  // (2, 1)
    EXPECT_EQ(nurbs->GetControlPoints()[5][3], 2.0);
    ASSERT_EQ(nurbs->GetVKnotCount(), 4);
    EXPECT_EQ(nurbs->GetVKnotVector()[3], 103.0);

    ZnxNurbsSurface* readSurface = Attribute<ZnxNurbsSurface>(read, "surface");
    ASSERT_NE(readSurface, nullptr);
    EXPECT_TRUE(readSurface->GetFlipNormals());
    ASSERT_EQ(readSurface->GetControlPointsCount(), 4);
    // Point (1, 1) of the 2 x 2 grid is index 3, with z = 10 * 1 + 1 = 11.
    EXPECT_EQ(readSurface->GetControlPoints()[3][2], 11.0);

    ZnxPatch* readPatch = Attribute<ZnxPatch>(read, "patch");
    ASSERT_NE(readPatch, nullptr);
    EXPECT_EQ(readPatch->UType, ZnxPatch::eLinear);
    EXPECT_EQ(readPatch->VType, ZnxPatch::eBezier);
    EXPECT_TRUE(readPatch->UClosed);
    EXPECT_FALSE(readPatch->VClosed);
    ASSERT_EQ(readPatch->GetControlPointsCount(), 4);
    // Index 2 of a 2 x 2 grid is point (0, 1), so y is 1.
    EXPECT_EQ(readPatch->GetControlPoints()[2][1], 1.0);

    ZnxNurbsCurve* readCurve = Attribute<ZnxNurbsCurve>(read, "curve");
    ASSERT_NE(readCurve, nullptr);
    EXPECT_EQ(readCurve->GetOrder(), 2);
    ASSERT_EQ(readCurve->GetControlPointsCount(), 3);
    EXPECT_EQ(readCurve->GetControlPoints()[1][3], 2.0);
    // The weight of 2 on point 1 makes the read curve rational.
    EXPECT_TRUE(readCurve->GetRational());
    ASSERT_EQ(readCurve->GetKnotCount(), 5);  // count + order
    EXPECT_EQ(readCurve->GetKnotVector()[4], 4.0);

    ZnxLine* readLine = Attribute<ZnxLine>(read, "line");
    ASSERT_NE(readLine, nullptr);
    ASSERT_EQ(readLine->GetIndexArraySize(), 3);
    EXPECT_EQ(readLine->GetPointIndexAt(2), 2);
    // Counts the two points that were added as end points.
    EXPECT_EQ(readLine->GetEndPointCount(), 2);
  }
  // The written form of the line: its end points complemented, one property block.
  const WrittenField file = ReadWrittenFile(mPath.substr(0, mPath.size() - 5) + "0.znx");
  const WrittenField* written = GeometryWith(file, "LineVersion");
  ASSERT_NE(written, nullptr);
  // End point indices are written as -(index + 1): 1 becomes -2 and 2 becomes -3, while the plain
  // index 0 stays 0.
  EXPECT_EQ(WrittenValues(written->Get("PointsIndex")), "0 -2 -3");
  EXPECT_LE(written->All("Properties70").size(), 1u);
}

TEST_F(NativeSurfaceSections, FlippedNurbsIsWrittenTurnedAndTheSceneKeepsItsOwn) {
  // Three points along U, two along V; the knot vectors differ in length (5 against 4), so
  // an exchange that forgot them would show.
  ZnxNurbs* nurbs = MakeNurbs("Flip", 3, 2);
  // The flip applies to the written file only. The checks below confirm the scene's grid keeps 3
  // points along U and its own point order.
  nurbs->SetApplyFlipUV(true);
  AddNode("flip", nurbs);
  const std::string before = DumpScene(mScene);
  ASSERT_TRUE(Export("flip.znx", 0, "ZNX201600")) << ExportStatus();
  EXPECT_EQ(DumpScene(mScene), before);
  EXPECT_EQ(nurbs->GetUCount(), 3);
  EXPECT_EQ(nurbs->GetControlPoints()[1][0], 1.0);

  const WrittenField file = ReadWrittenFile(mPath);
  const WrittenField* written = GeometryWith(file, "NurbVersion");
  ASSERT_NE(written, nullptr);
  // Dimensions, steps and knot vectors are all written in exchanged order, so the V knots 100 to
  // 103 go under KnotVectorU.
  EXPECT_EQ(WrittenValues(written->Get("Dimensions")), "2 3");
  EXPECT_EQ(WrittenValues(written->Get("Step")), "5 3");
  EXPECT_EQ(WrittenValues(written->Get("KnotVectorU")), "100 101 102 103");
  EXPECT_EQ(WrittenValues(written->Get("KnotVectorV")), "0 1 2 3 4");
  // Written point (i, j) of the turned grid is stored point (j, i): x = j, y = i.
  EXPECT_EQ(WrittenValues(written->Get("Points")), "0 0 0 1 0 1 1 2 1 0 10 1 1 1 11 2 2 0 20 1 2 1 21 2");

  ZnxNurbs* read = Attribute<ZnxNurbs>(ReadBack(), "flip");
  ASSERT_NE(read, nullptr);
  // The reader takes the written counts as given: 2 along U and 3 along V.
  EXPECT_EQ(read->GetUCount(), 2);
  EXPECT_EQ(read->GetVCount(), 3);
}

TEST_F(NativeSurfaceSections, PivotMovesPointsOnlyBeyondTheToleranceAndNeverTheWeight) {
  struct Case {
    double shift;
    const char* points;
  };
  const Case cases[] = {
      {5e-7, "0 0 0 1 1 0 10 1"},  // within 1e-6 of the identity: stored points
      {2.0, "2 0 0 1 3 0 10 1"},   // moved by x + 2, w kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shift);
    ZnxNurbsCurve* curve = ZnxNurbsCurve::Create(mScene, "Pivoted");
    curve->SetOrder(2);
    curve->InitControlPoints(2, ZnxNurbsCurve::eOpen);
    curve->SetControlPointAt(ZnxVector4(0, 0, 0, 1), 0);
    curve->SetControlPointAt(ZnxVector4(1, 0, 10, 1), 1);
    // The first vector carries the shift along x; the others give no rotation and unit scale.
    curve->SetPivot(ZnxAffineMatrix(ZnxVector4(c.shift, 0, 0, 1), ZnxVector4(0, 0, 0, 0), ZnxVector4(1, 1, 1, 1)));
    ZnxNode* node = AddNode("pivoted", curve);
    ASSERT_TRUE(Export("pivot" + std::to_string(mFiles++) + ".znx", 0, "ZNX201600")) << ExportStatus();
    const WrittenField file = ReadWrittenFile(mPath);
    // With a shift of 2, the second point (1, 0, 10, 1) is written as 3 0 10 1.
    EXPECT_EQ(WrittenValues(GeometryWith(file, "NurbsCurveVersion")->Get("Points")), c.points);
    // The node is removed and destroyed so the next case's export contains only its own curve.
    mScene->GetRootNode()->RemoveChild(node);
    node->Destroy();  // and its attribute
  }
}

TEST_F(NativeSurfaceSections, TrimmedSurfacesAndBoundariesWithoutTheirPartsWriteNothing) {
  ZnxTrimNurbsSurface* trim = ZnxTrimNurbsSurface::Create(mScene, "Trim");
  AddNode("trim", trim);
  ZnxBoundary* boundary = ZnxBoundary::Create(mScene, "Boundary");
  AddNode("boundary", boundary);
  ASSERT_TRUE(Export("trim.znx", 0, "ZNX201600")) << ExportStatus();
  const WrittenField file = ReadWrittenFile(mPath);
  // Neither freshly created attribute has parts, so neither kind's version field is written.
  EXPECT_EQ(GeometryWith(file, "TrimmedNurbVersion"), nullptr);
  EXPECT_EQ(GeometryWith(file, "BoundaryVersion"), nullptr);
  // Both attributes are still objects of the file, without any data of their kind.
  const std::vector<const WrittenField*> geometries = file.Get("Objects")->All("Geometry");
  EXPECT_EQ(geometries.size(), 2u);
  // Neither block has a Type field either.
  for (const WrittenField* geometry : geometries) EXPECT_EQ(geometry->Get("Type"), nullptr);
}

}  // namespace
