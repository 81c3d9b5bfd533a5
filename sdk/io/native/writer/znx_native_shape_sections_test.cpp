#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/shading/znx_blend_shape.h"

namespace {

const ZnxVector4 kShapeQuad[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}};

class NativeShapeSections : public NativeWriterScene {
 protected:
  // A quad of four points on the cube node, with one blend shape and one channel.
  void SetUp() override {
    NativeWriterScene::SetUp();
    mMesh = ZnxMesh::Create(mScene, "Quad");
    mMesh->InitControlPoints(4);
    for (int32_t i = 0; i < 4; ++i) mMesh->SetControlPointAt(kShapeQuad[i], i);
    mMesh->BeginPolygon();
    for (int32_t i : {0, 1, 3, 2}) mMesh->AddPolygon(i);
    mMesh->EndPolygon();
    mCube->SetNodeAttribute(mMesh);
    mBlend = ZnxBlendShape::Create(mScene, "Blend");
    mMesh->AddDeformer(mBlend);
  }
  ZnxShape* AddShape(const char* name, const std::vector<ZnxVector4>& points) {
    ZnxShape* shape = ZnxShape::Create(mScene, name);
    shape->InitControlPoints(static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) shape->SetControlPointAt(points[i], static_cast<int32_t>(i));
    // One channel per shape: a channel's first target is the one the geometry carries.
    ZnxBlendShapeChannel* channel = ZnxBlendShapeChannel::Create(mScene, name);
    mBlend->AddBlendShapeChannel(channel);
    channel->AddTargetShape(shape);
    return shape;
  }
  // Normals by control point: the base's point up, the shape's given.
  static void AddNormals(ZnxGeometryBase* geometry, const ZnxVector4& normal) {
    if (geometry->GetLayerCount() == 0) geometry->CreateLayer();
    ZnxLayerElementNormal* normals = ZnxLayerElementNormal::Create(geometry, "");
    normals->SetMappingMode(ZnxLayerElement::eByVertice);
    normals->SetReferenceMode(ZnxLayerElement::eDirect);
    for (int32_t i = 0; i < 4; ++i) normals->GetDirectArray().Add(normal);
    geometry->GetLayer(0)->SetNormals(normals);
  }
  // The block of the shape object with the name, or the inline "Shape" block in the mesh.
  static const WrittenField* ShapeObject(const WrittenField& file, const std::string& name) {
    const WrittenField* objects = file.Get("Objects");
    for (const WrittenField* geometry : objects ? objects->All("Geometry") : std::vector<const WrittenField*>{})
      if (geometry->Value(1).find(name) != std::string::npos && geometry->Value(2) == "Shape") return geometry;
    return nullptr;
  }

  ZnxMesh* mMesh = nullptr;
  ZnxBlendShape* mBlend = nullptr;
};

TEST_F(NativeShapeSections, ChangedPointsAndTheirDeltasInTheCurrentLayout) {
  const ZnxVector4* q = kShapeQuad;
  const ZnxVector4 tiny(5e-7, 5e-7, 5e-7, 0);
  struct Case {
    const char* name;
    std::vector<ZnxVector4> points;
    const char* indexes;
    const char* vertices;
  };
  const Case cases[] = {
      {"Same", {q[0], q[1], q[2], q[3]}, "0", "0 0 0"},
      // Point 3 moves by less than 1e-6 (unchanged here), point 2 by one along y.
      {"Moved", {q[0], q[1], q[2] + ZnxVector4(0, 1, 0, 0), q[3] + tiny}, "2", "0 1 0"},
      {"Short", {q[0], q[1] + ZnxVector4(5, 5, 5, 0), q[2]}, "0", "0 0 0"},  // fewer points: no changes
  };
  for (const Case& c : cases) AddShape(c.name, c.points);
  const std::string before = DumpScene(mScene);
  ASSERT_TRUE(Export("shapes.znx", 0, "ZNX201600")) << ExportStatus();
  EXPECT_EQ(DumpScene(mScene), before);
  const WrittenField file = ReadWrittenFile(mPath);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WrittenField* shape = ShapeObject(file, c.name);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(WrittenValues(shape->Get("Version")), "100");
    EXPECT_EQ(WrittenValues(shape->Get("Indexes")), c.indexes);
    EXPECT_EQ(WrittenValues(shape->Get("Vertices")), c.vertices);
    EXPECT_EQ(shape->Get("Normals"), nullptr);  // the base has no normals
  }
  // Version 201100 nests the targets in the geometry instead.
  const WrittenField* mesh = nullptr;
  for (const WrittenField* geometry : file.Get("Objects")->All("Geometry"))
    if (geometry->Value(2) == "Mesh") mesh = geometry;
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->Get("Shape"), nullptr);

  ASSERT_TRUE(Export("shapes1100.znx", 0, "ZNX201100")) << ExportStatus();
  const WrittenField old = ReadWrittenFile(mPath);
  std::vector<std::string> inlined;
  for (const WrittenField* geometry : old.Get("Objects")->All("Geometry"))
    for (const WrittenField* shape : geometry->All("Shape"))
      inlined.push_back(shape->Value(0) + ":" + WrittenValues(shape->Get("Indexes")) + ":" + WrittenValues(shape->Get("Vertices")));
  EXPECT_EQ(inlined, std::vector<std::string>({"Same:0:0 0 0", "Moved:2:0 1 0", "Short:0:0 0 0"}));
}

TEST_F(NativeShapeSections, NormalDeltasOnlyAgainstABaseWithNormals) {
  ZnxShape* bent = AddShape("Bent", {kShapeQuad[0], kShapeQuad[1], kShapeQuad[2], {1, 1, 1, 1}});
  AddNormals(bent, ZnxVector4(0, 1, 0, 1));
  ZnxShape* bare = AddShape("Bare", {kShapeQuad[0], kShapeQuad[1], kShapeQuad[2], {1, 1, 1, 1}});
  ASSERT_TRUE(Export("nonormals.znx", 0, "ZNX201600")) << ExportStatus();
  WrittenField file = ReadWrittenFile(mPath);
  EXPECT_EQ(ShapeObject(file, "Bent")->Get("Normals"), nullptr);

  AddNormals(mMesh, ZnxVector4(0, 0, 1, 1));
  ASSERT_TRUE(Export("normals.znx", 0, "ZNX201600")) << ExportStatus();
  file = ReadWrittenFile(mPath);
  // Point 3 changed: its normal turns from z to y; a shape without normals gives zeros.
  EXPECT_EQ(WrittenValues(ShapeObject(file, "Bent")->Get("Normals")), "0 1 -1");
  EXPECT_EQ(WrittenValues(ShapeObject(file, "Bare")->Get("Normals")), "0 0 0");
  // Neither geometry's normals were touched.
  EXPECT_EQ(bent->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(3)[1], 1.0);
  EXPECT_EQ(mMesh->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(3)[2], 1.0);
  EXPECT_EQ(bare->GetLayerCount(), 0);
}

}  // namespace
