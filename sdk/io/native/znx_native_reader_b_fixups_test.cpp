#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/anim_curve_core_storage.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/native/znx_native_test_files.h"
#include "sdk/io/native/znx_native_test_records.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_constraint.h"
#include "sdk/shading/znx_layered_texture.h"

namespace {

using Fix7Links = std::vector<std::pair<int64_t, int64_t>>;

class NativeRead7FixupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mImporter = ZnxImporter::Create(mManager, "importer");
    mSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
    ZnxFillIOSettingsDefaults(mSettings, true);
    FillNativeFormatReaderIOSettings(mSettings, nullptr);
    mImporter->SetIOSettings(mSettings);
  }
  void TearDown() override { mManager->Destroy(); }

  void Read(const std::vector<const char*>& types, const NativeTestBody& objects, const Fix7Links& links,
            int32_t version = 7500) {
    const std::string path = mFolder.Sub("fixups" + std::to_string(mFiles++) + ".znx");
    ZnxNativeTestFile form;
    form.mVersion = version;
    EXPECT_TRUE(WriteNativeTestFile(path, form, [&](ZnxFieldStream& w) {
      NativeTestRecords(w, types, objects);
      w.BeginField("Connections");
      w.BeginBlock();
      for (const auto& link : links) {
        w.BeginField("C");
        w.WriteString("OO");
        w.WriteInt64(link.first);
        w.WriteInt64(link.second);
        w.EndField();
      }
      w.EndBlock();
      w.EndField();
    }));
    mScene = ZnxScene::Create(mManager, "scene");
    EXPECT_TRUE(mImporter->Initialize(path.c_str(), -1, mImporter->GetIOSettings()));
    EXPECT_TRUE(mImporter->Import(mScene)) << mImporter->GetStatus().GetErrorString();
  }
  template <typename T>
  std::vector<T*> Members(const char* name) const {
    std::vector<T*> out;
    for (int32_t i = 0; i < mScene->GetMemberCount(); ++i) {
      T* member = ZnxObjectCast<T>(mScene->GetMember(i));
      if (member && std::string(member->GetName()) == name) out.push_back(member);
    }
    return out;
  }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxImporter* mImporter = nullptr;
  ZnxIOSettings* mSettings = nullptr;
  ZnxScene* mScene = nullptr;
  int mFiles = 0;
};

void Fix7Double(ZnxFieldStream& w, const char* name, double value) {
  w.BeginField("Properties70");
  w.BeginBlock();
  BeginP(w, name, "double", "Number", "");
  w.WriteDouble(value);
  w.EndField();
  w.EndBlock();
  w.EndField();
}

void Fix7Model(ZnxFieldStream& w, int64_t id, const char* name) {
  NativeTestRecord(w, "Model", id, name, "Camera", [](ZnxFieldStream& m) {
    m.WriteIntField("Version", 232);
    m.BeginField("Properties70");
    m.BeginBlock();
    BeginP(m, "DefaultAttributeIndex", "int", "Integer", "");
    m.WriteInt(0);
    m.EndField();
    m.EndBlock();
    m.EndField();
  });
}

}  // namespace

TEST_F(NativeRead7FixupTest, AnimationCurvesReadTheirKeys) {
  Read({"AnimationCurve"},
       [&](ZnxFieldStream& w) {
         ZnxAnimCurve* source = ZnxAnimCurve::Create(mManager, "source");
         source->KeyModifyBegin();
         for (int i = 0; i < 3; ++i) source->KeySetValue(source->KeyAdd(ZnxTime(1000 * (i + 1))), 2.0f * i);
         source->KeyModifyEnd();
         NativeTestRecord(w, "AnimationCurve", 5, "Curve", "", [&](ZnxFieldStream& s) { ZnxStoreAnimCurve(source, &s); });
         source->Destroy();
       },
       {});
  const auto curves = Members<ZnxAnimCurve>("Curve");
  ASSERT_EQ(curves.size(), 1u);
  ASSERT_EQ(curves[0]->KeyGetCount(), 3);
  EXPECT_EQ(curves[0]->KeyGetValue(2), 4.0f);
}

// A parentless camera model named as a producer camera gives its camera to the settings and
// goes; the same name under a parent is an ordinary camera.
TEST_F(NativeRead7FixupTest, ParentlessProducerCamerasMoveIntoTheSettings) {
  Read({"Model", "NodeAttribute"},
       [](ZnxFieldStream& w) {
         for (int64_t id : {10, 11}) {
           NativeTestRecord(w, "NodeAttribute", id, "Lens", "Camera", [](ZnxFieldStream& s) {
             Fix7Double(s, "FocalLength", 85.0);
           });
         }
         Fix7Model(w, 1, "Producer Front");
         Fix7Model(w, 2, "Producer Front");
         Fix7Model(w, 3, "Rig");
       },
       {{10, 1}, {11, 2}, {3, 0}, {2, 3}});
  const auto nodes = Members<ZnxNode>("Producer Front");
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_NE(nodes[0]->GetParent(), nullptr);
  ZnxCamera* front = mScene->GetGlobalCameraSettings()->GetCameraProducerFront();
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->FocalLength.Get<double>(), 85.0);
  // Every producer camera's node reads and writes its camera's position as its translation.
  ZnxGlobalCameraSettings* settings = mScene->GetGlobalCameraSettings();
  for (ZnxCamera* camera : {settings->GetCameraProducerPerspective(), settings->GetCameraProducerTop(),
                            settings->GetCameraProducerBottom(), settings->GetCameraProducerFront(),
                            settings->GetCameraProducerBack(), settings->GetCameraProducerLeft(),
                            settings->GetCameraProducerRight()}) {
    ASSERT_NE(camera, nullptr);
    ZnxNode* node = camera->GetNode(0);
    ASSERT_NE(node, nullptr) << camera->GetName();
    EXPECT_EQ(node->LclTranslation, camera->Position) << camera->GetName();
  }
  ZnxNode* frontNode = front->GetNode(0);
  ASSERT_TRUE(frontNode->LclTranslation.Set(ZnxVector3(1, 2, 3)));
  const ZnxVector4 position = front->Position.GetDouble4();
  EXPECT_EQ(position[0], 1.0);
  EXPECT_EQ(position[1], 2.0);
  EXPECT_EQ(position[2], 3.0);
  EXPECT_TRUE(frontNode->FindProperty("Lcl Translation").IsValid()) << "the node keeps its own property";
}

// A sparse target becomes a full shape of its base's points: indices 2 and 5 move, an index
// outside the base is dropped, and normals come from the shape's own points.
TEST_F(NativeRead7FixupTest, SparseShapesExpandOnAnEightPointBase) {
  // Three quads side by side in the z = 0 plane, counter-clockwise seen from +z.
  const std::vector<double> points = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0, 3, 1, 0};
  Read({"Model", "Geometry", "Deformer"},
       [&](ZnxFieldStream& w) {
         NativeTestRecord(w, "Geometry", 5, "Base", "Mesh", [&](ZnxFieldStream& s) {
           NativeTestDoubles(s, "Vertices", points);
           NativeTestInts(s, "PolygonVertexIndex", {0, 1, 5, -5, 1, 2, 6, -6, 2, 3, 7, -7});
         });
         NativeTestRecord(w, "Geometry", 6, "Target", "Shape", [](ZnxFieldStream& s) {
           NativeTestInts(s, "Indexes", {2, 5, 9});
           NativeTestDoubles(s, "Vertices", {0.5, 0, 0, 0, 0.5, 0, 5, 5, 5});
         });
         NativeTestRecord(w, "Deformer", 7, "Blend", "BlendShape", [](ZnxFieldStream&) {});
         NativeTestRecord(w, "Deformer", 8, "Channel", "BlendShapeChannel", [](ZnxFieldStream& s) {
           NativeTestDoubles(s, "FullWeights", {100.0});
         });
         NativeTestRecord(w, "Model", 1, "Body", "Mesh", [](ZnxFieldStream& m) { m.WriteIntField("Version", 232); });
       },
       {{1, 0}, {5, 1}, {7, 5}, {8, 7}, {6, 8}});
  const auto shapes = Members<ZnxShape>("Target");
  ASSERT_EQ(shapes.size(), 1u);
  ZnxShape* shape = shapes[0];
  ASSERT_EQ(shape->GetControlPointsCount(), 8);
  for (int32_t i = 0; i < 8; ++i) {
    ZnxVector4 expected(points[3 * i], points[3 * i + 1], points[3 * i + 2], 0.0);
    if (i == 2) expected[0] += 0.5;
    if (i == 5) expected[1] += 0.5;
    const ZnxVector4 point = shape->GetControlPointAt(i);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(point[k], expected[k]) << "point " << i << " component " << k;
  }
  ASSERT_EQ(shape->GetControlPointIndicesCount(), 2);
  EXPECT_EQ(shape->GetControlPointIndices()[0], 2);
  EXPECT_EQ(shape->GetControlPointIndices()[1], 5);
  // Every point stays in the plane, so every generated normal is the plane's.
  ZnxLayerElementArrayTemplate<ZnxVector4>* normals = nullptr;
  ASSERT_TRUE(shape->GetNormals(&normals));
  ASSERT_EQ(normals->GetCount(), 8);
  for (int32_t i = 0; i < 8; ++i) {
    const ZnxVector4 n = normals->GetAt(i);
    EXPECT_NEAR(n[0], 0.0, 1e-9) << i;
    EXPECT_NEAR(n[1], 0.0, 1e-9) << i;
    EXPECT_NEAR(std::fabs(n[2]), 1.0, 1e-9) << i;
  }
}

// Two bases of the same eight points whose quads turn opposite ways: each shape's normals come
// from its own base's polygons, +z for the counter-clockwise quads and -z for the clockwise ones.
TEST_F(NativeRead7FixupTest, SparseShapesOnBasesOfOnePointCountKeepTheirOwnPolygons) {
  const std::vector<double> points = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0, 3, 1, 0};
  const struct {
    int64_t id;
    const char* name;
    std::vector<int32_t> polygons;
    double z;
  } bases[] = {
      {10, "Up", {0, 1, 5, -5, 1, 2, 6, -6, 2, 3, 7, -7}, 1.0},
      {20, "Down", {0, 4, 5, -2, 1, 5, 6, -3, 2, 6, 7, -4}, -1.0},
  };
  Fix7Links links;
  Read({"Model", "Geometry", "Deformer"},
       [&](ZnxFieldStream& w) {
         for (const auto& base : bases) {
           const std::string target = std::string(base.name) + "Target";
           NativeTestRecord(w, "Geometry", base.id + 1, base.name, "Mesh", [&](ZnxFieldStream& s) {
             NativeTestDoubles(s, "Vertices", points);
             NativeTestInts(s, "PolygonVertexIndex", base.polygons);
           });
           NativeTestRecord(w, "Geometry", base.id + 2, target.c_str(), "Shape", [](ZnxFieldStream& s) {
             NativeTestInts(s, "Indexes", {2});
             NativeTestDoubles(s, "Vertices", {0.5, 0, 0});
           });
           NativeTestRecord(w, "Deformer", base.id + 3, "Blend", "BlendShape", [](ZnxFieldStream&) {});
           NativeTestRecord(w, "Deformer", base.id + 4, "Channel", "BlendShapeChannel", [](ZnxFieldStream& s) {
             NativeTestDoubles(s, "FullWeights", {100.0});
           });
           NativeTestRecord(w, "Model", base.id, base.name, "Mesh", [](ZnxFieldStream& m) { m.WriteIntField("Version", 232); });
         }
       },
       {{10, 0}, {11, 10}, {13, 11}, {14, 13}, {12, 14}, {20, 0}, {21, 20}, {23, 21}, {24, 23}, {22, 24}});
  for (const auto& base : bases) {
    const auto shapes = Members<ZnxShape>((std::string(base.name) + "Target").c_str());
    ASSERT_EQ(shapes.size(), 1u) << base.name;
    ZnxLayerElementArrayTemplate<ZnxVector4>* normals = nullptr;
    ASSERT_TRUE(shapes[0]->GetNormals(&normals)) << base.name;
    ASSERT_EQ(normals->GetCount(), 8) << base.name;
    for (int32_t i = 0; i < 8; ++i) {
      const ZnxVector4 n = normals->GetAt(i);
      EXPECT_NEAR(n[0], 0.0, 1e-9) << base.name << " " << i;
      EXPECT_NEAR(n[1], 0.0, 1e-9) << base.name << " " << i;
      EXPECT_NEAR(n[2], base.z, 1e-9) << base.name << " " << i;
    }
  }
}

// Before 7.2 a layer's alpha is its texture's "Texture alpha"; from 7.2 on the file's own.
TEST_F(NativeRead7FixupTest, LayeredTextureAlphasOfOlderFiles) {
  for (const int32_t version : {7100, 7200}) {
    Read({"Texture", "LayeredTexture"},
         [](ZnxFieldStream& w) {
           NativeTestRecord(w, "LayeredTexture", 40, "Stack", "", [](ZnxFieldStream& s) {
             s.BeginField("BlendModes");
             s.WriteInt(2);
             s.EndField();
             s.BeginField("Alphas");
             s.WriteDouble(0.75);
             s.EndField();
           });
           NativeTestRecord(w, "Texture", 41, "Map", "", [](ZnxFieldStream& s) { Fix7Double(s, "Texture alpha", 0.25); });
         },
         {{41, 40}}, version);
    const auto layered = Members<ZnxLayeredTexture>("Stack");
    ASSERT_EQ(layered.size(), 1u);
    double alpha = -1;
    ASSERT_TRUE(layered[0]->GetTextureAlpha(0, alpha));
    EXPECT_EQ(alpha, version < 7200 ? 0.25 : 0.75) << version;
  }
}

// Files up to 7200 kept spot angles in "HotSpot" and "Cone angle"; an angle the file sets
// itself is kept.
TEST_F(NativeRead7FixupTest, OldLightAnglesComeFromTheirLegacyProperties) {
  const struct {
    int32_t version;
    bool innerSet;
    double inner;
  } cases[] = {{7200, false, 30.0}, {7200, true, 10.0}, {7300, false, 0.0}};
  for (const auto& c : cases) {
    Read({"NodeAttribute"},
         [&](ZnxFieldStream& w) {
           NativeTestRecord(w, "NodeAttribute", 20, "Spot", "Light", [&](ZnxFieldStream& s) {
             s.BeginField("Properties70");
             s.BeginBlock();
             BeginP(s, "HotSpot", "double", "Number", "U");
             s.WriteDouble(30.0);
             s.EndField();
             if (c.innerSet) {
               BeginP(s, "InnerAngle", "double", "Number", "");
               s.WriteDouble(10.0);
               s.EndField();
             }
             s.EndBlock();
             s.EndField();
           });
         },
         {}, c.version);
    const auto lights = Members<ZnxLight>("Spot");
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0]->InnerAngle.Get<double>(), c.inner) << c.version << " " << c.innerSet;
  }
}

TEST(NativeRead7DocumentNames, NestedDocumentsObjectsLoseTheirPrefix) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxDocument* top = ZnxDocument::Create(manager, "Top");
  ZnxDocument* sub = ZnxDocument::Create(top, "Sub");
  ZnxNull* inner = ZnxNull::Create(sub, "Sub::Cube");
  ZnxNull* other = ZnxNull::Create(sub, "Other::Cube");
  ZnxNull* outer = ZnxNull::Create(top, "Top::Cube");
  {
    ZnxStatus status;
    ZnxNativeReaderB reader(manager, nullptr, 0, &status);
    reader.StripDocumentNamespaces(top);
  }
  EXPECT_STREQ(inner->GetName(), "Cube");
  EXPECT_STREQ(other->GetName(), "Other::Cube");
  EXPECT_STREQ(outer->GetName(), "Top::Cube") << "the top document is held by no other";
  manager->Destroy();
}

// Files up to 7400 linked a constraint's constrained object the wrong way round: the
// property pointed at the object; after the read the object is the property's source.
TEST_F(NativeRead7FixupTest, OldConstraintLinksAreTurnedRound) {
  for (const int32_t version : {7400, 7500}) {
    const std::string path = mFolder.Sub("constraint" + std::to_string(version) + ".znx");
    ZnxNativeTestFile form;
    form.mVersion = version;
    ASSERT_TRUE(WriteNativeTestFile(path, form, [](ZnxFieldStream& w) {
      NativeTestRecords(w, {"Model", "Constraint"}, [](ZnxFieldStream& s) {
        NativeTestRecord(s, "Model", 1, "Box", "Null", [](ZnxFieldStream& m) { m.WriteIntField("Version", 232); });
        NativeTestRecord(s, "Constraint", 70, "Follow", "Position From Positions", [](ZnxFieldStream&) {});
      });
      w.BeginField("Connections");
      w.BeginBlock();
      w.BeginField("C");
      w.WriteString("PO");
      w.WriteInt64(70);
      w.WriteString("Constrained Object");
      w.WriteInt64(1);
      w.EndField();
      w.EndBlock();
      w.EndField();
    }));
    mScene = ZnxScene::Create(mManager, "scene");
    ASSERT_TRUE(mImporter->Initialize(path.c_str(), -1, mImporter->GetIOSettings()));
    ASSERT_TRUE(mImporter->Import(mScene));
    const auto constraints = Members<ZnxConstraint>("Follow");
    const auto boxes = Members<ZnxNode>("Box");
    ASSERT_EQ(constraints.size(), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    const ZnxProperty reference = constraints[0]->FindProperty("Constrained Object");
    ASSERT_TRUE(reference.IsValid());
    if (version <= 7400) {
      EXPECT_EQ(reference.GetSource(0), boxes[0]) << version;
      EXPECT_EQ(reference.CountDestinations(), 0) << version;
    } else {
      EXPECT_EQ(reference.GetDestination(0), boxes[0]) << version;
    }
  }
}

// On a base with normals by polygon vertex, the corners whose generated normal changes take it,
// the neighbours they belong to join the shape's points, corners away from the move keep the
// base's normals; a weight the base kept under the shape's name moves to the channel.
TEST_F(NativeRead7FixupTest, SparseShapeCornerNormalsAndLegacyWeight) {
  const std::vector<double> points = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0, 3, 1, 0};
  const std::vector<int32_t> polygons = {0, 1, 5, -5, 1, 2, 6, -6, 2, 3, 7, -7};
  std::vector<double> up;
  for (int i = 0; i < 12; ++i) up.insert(up.end(), {0.0, 0.0, 1.0});
  Read({"Model", "Geometry", "Deformer"},
       [&](ZnxFieldStream& w) {
         NativeTestRecord(w, "Geometry", 5, "Base", "Mesh", [&](ZnxFieldStream& s) {
           Fix7Double(s, "Target", 42.0);
           NativeTestDoubles(s, "Vertices", points);
           NativeTestInts(s, "PolygonVertexIndex", polygons);
           s.BeginField("LayerElementNormal");
           s.WriteInt(0);
           s.BeginBlock();
           s.WriteIntField("Version", 101);
           s.WriteStringField("MappingInformationType", "ByPolygonVertex");
           s.WriteStringField("ReferenceInformationType", "Direct");
           NativeTestDoubles(s, "Normals", up);
           s.EndBlock();
           s.EndField();
           s.BeginField("Layer");
           s.WriteInt(0);
           s.BeginBlock();
           s.BeginField("LayerElement");
           s.BeginBlock();
           s.WriteStringField("Type", "LayerElementNormal");
           s.WriteIntField("TypedIndex", 0);
           s.EndBlock();
           s.EndField();
           s.EndBlock();
           s.EndField();
         });
         NativeTestRecord(w, "Geometry", 6, "Target", "Shape", [](ZnxFieldStream& s) {
           NativeTestInts(s, "Indexes", {5});
           NativeTestDoubles(s, "Vertices", {0, 0, 0.5});
         });
         NativeTestRecord(w, "Deformer", 7, "Blend", "BlendShape", [](ZnxFieldStream&) {});
         NativeTestRecord(w, "Deformer", 8, "Channel", "BlendShapeChannel", [](ZnxFieldStream& s) {
           NativeTestDoubles(s, "FullWeights", {100.0});
         });
         NativeTestRecord(w, "Model", 1, "Body", "Mesh", [](ZnxFieldStream& m) { m.WriteIntField("Version", 232); });
       },
       {{1, 0}, {5, 1}, {7, 5}, {8, 7}, {6, 8}});
  const auto shapes = Members<ZnxShape>("Target");
  const auto meshes = Members<ZnxMesh>("Base");
  ASSERT_EQ(shapes.size(), 1u);
  ASSERT_EQ(meshes.size(), 1u);
  ZnxShape* shape = shapes[0];
  ZnxLayerElementArrayTemplate<ZnxVector4>* normals = nullptr;
  ASSERT_TRUE(shape->GetNormals(&normals));
  ASSERT_EQ(normals->GetCount(), 12);
  // Corners 0..3 are quad 0 (points 0 1 5 4), 4..7 quad 1 (1 2 6 5), 8..11 quad 2 (2 3 7 6).
  for (const int32_t corner : {2, 7}) {
    const ZnxVector4 n = normals->GetAt(corner);
    EXPECT_GT(std::fabs(n[0]) + std::fabs(n[1]), 1e-3) << "the corner at the moved point tilts: " << corner;
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-9) << corner;
  }
  for (int32_t corner = 8; corner < 12; ++corner) {
    EXPECT_EQ(normals->GetAt(corner), ZnxVector4(0.0, 0.0, 1.0, 0.0)) << "quad 2 is away from the move: " << corner;
  }
  ASSERT_GE(shape->GetControlPointIndicesCount(), 1);
  EXPECT_EQ(shape->GetControlPointIndices()[0], 5);
  for (int32_t i = 1; i < shape->GetControlPointIndicesCount(); ++i) {
    const int32_t added = shape->GetControlPointIndices()[i];
    EXPECT_TRUE(added == 1 || added == 4 || added == 6) << "only neighbours of point 5 join: " << added;
  }
  ZnxBlendShapeChannel* channel = shape->GetBlendShapeChannel();
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->DeformPercent.Get<double>(), 42.0);
  EXPECT_FALSE(meshes[0]->FindProperty("Target").IsValid());
}

// A parentless switcher node's switcher becomes the settings' switcher.
TEST_F(NativeRead7FixupTest, ParentlessSwitcherBecomesTheScenesSwitcher) {
  Read({"Model", "NodeAttribute"},
       [](ZnxFieldStream& w) {
         NativeTestRecord(w, "NodeAttribute", 10, "Switch", "CameraSwitcher", [](ZnxFieldStream& s) {
           s.WriteIntField("CameraId", 1);
         });
         Fix7Model(w, 1, "Camera Switcher");
       },
       {{10, 1}});
  ZnxCameraSwitcher* switcher = mScene->GetGlobalCameraSettings()->GetCameraSwitcher();
  ASSERT_NE(switcher, nullptr);
  EXPECT_STREQ(switcher->GetName(), "Switch");
  ASSERT_NE(switcher->GetNode(0), nullptr);
  EXPECT_STREQ(switcher->GetNode(0)->GetName(), "Camera Switcher");
}
