/*
 * Checks the native deformer, shape and pose reads end to end: each test writes a small file of
 * records, imports it into a fresh scene and inspects the resulting objects by name. The fixture
 * builds one manager and an importer carrying default IO settings plus the native reader settings.
 * Each `Read` call writes a new numbered file and imports it into a new scene, so `Member` always
 * searches the latest import. Matrices are compared entry by entry against row-major lists of 16
 * values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/znx_native_test_files.h"
#include "sdk/io/native/znx_native_test_records.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_pose.h"

namespace {

// Row-major 4x4 matrices as the file stores them.
const std::vector<double> kDef7Move = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
// Rotation by 90 degrees about z in row form: the x row (0, 1, 0) carries x onto y.
const std::vector<double> kDef7Turn = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class NativeRead7DeformerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mImporter = ZnxImporter::Create(mManager, "importer");
    ZnxIOSettings* settings = ZnxIOSettings::Create(mManager, "IOSRoot");
    // Defaults are filled before the native reader settings, and both happen before the importer
    // takes the settings.
    ZnxFillIOSettingsDefaults(settings, true);
    FillNativeFormatReaderIOSettings(settings, nullptr);
    mImporter->SetIOSettings(settings);
  }
  void TearDown() override { mManager->Destroy(); }

  void Read(const NativeTestBody& objects) {
    // The counter keeps paths distinct across calls in one test, for example deformers0.znx then
    // deformers1.znx.
    const std::string path = mFolder.Sub("deformers" + std::to_string(mFiles++) + ".znx");
    ZnxNativeTestFile form;
    EXPECT_TRUE(WriteNativeTestFile(path, form, [&](ZnxFieldStream& w) {
      NativeTestRecords(w, {"Model", "Deformer", "Geometry", "Pose"}, objects);
    }));
    mScene = ZnxScene::Create(mManager, "scene");
    EXPECT_TRUE(mImporter->Initialize(path.c_str(), -1, mImporter->GetIOSettings()));
    // Import's return value is not checked; tests look at the importer status and the scene
    // members instead.
    mImporter->Import(mScene);
  }
  template <typename T>
  T* Member(const char* name) const {
    // Linear scan that casts the first member whose name matches exactly; null when no member has
    // that name.
    for (int32_t i = 0; i < mScene->GetMemberCount(); ++i) {
      if (std::string(mScene->GetMember(i)->GetName()) == name) return ZnxObjectCast<T>(mScene->GetMember(i));
    }
    return nullptr;
  }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxImporter* mImporter = nullptr;
  ZnxScene* mScene = nullptr;
  int mFiles = 0;
};

// Entry i is row i / 4, column i % 4, so i = 13 checks row 3, column 1 within 1e-12.
void Def7ExpectRows(const ZnxAffineMatrix& m, const std::vector<double>& rows) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.Get(i / 4, i % 4), rows[i], 1e-12) << "entry " << i;
}

}  // namespace

TEST_F(NativeRead7DeformerTest, ClusterWeightsModesAndMatrices) {
  Read([](ZnxFieldStream& w) {
    NativeTestRecord(w, "Deformer", 20, "Arm", "Cluster", [](ZnxFieldStream& s) {
      s.WriteIntField("Version", 100);
      // The expectations below show "total1" read as eTotalOne.
      s.WriteStringField("Mode", "total1");
      s.BeginField("UserData");
      s.WriteString("id7");
      s.WriteString("payload");
      s.EndField();
      NativeTestInts(s, "Indexes", {0, 2, 5});
      NativeTestDoubles(s, "Weights", {1.0, 0.5});  // one short: the last weight reads 0
      NativeTestDoubles(s, "Transform", kDef7Move);
      NativeTestDoubles(s, "TransformLink", kDef7Turn);
      // Here AssociateModel holds a block with its own Transform; the expected associate matrix
      // equals `moved`, the same composition as Transform.
      s.BeginField("AssociateModel");
      s.BeginBlock();
      NativeTestDoubles(s, "Transform", kDef7Move);
      s.EndBlock();
      s.EndField();
      NativeTestDoubles(s, "TransformParent", kDef7Move);
    });
    // No "Transform": the stored transform is the link itself; no mode: normalize.
    NativeTestRecord(w, "Deformer", 21, "Leg", "Cluster", [](ZnxFieldStream& s) {
      NativeTestDoubles(s, "TransformLink", kDef7Turn);
    });
  });
  auto* arm = Member<ZnxCluster>("Arm");
  ASSERT_NE(arm, nullptr);
  EXPECT_EQ(arm->GetLinkMode(), ZnxCluster::eTotalOne);
  EXPECT_STREQ(arm->GetUserDataID(), "id7");
  EXPECT_STREQ(arm->GetUserData(), "payload");
  ASSERT_EQ(arm->GetControlPointIndicesCount(), 3);
  EXPECT_EQ(std::vector<int32_t>(arm->GetControlPointIndices(), arm->GetControlPointIndices() + 3),
            (std::vector<int32_t>{0, 2, 5}));
  EXPECT_EQ(std::vector<double>(arm->GetControlPointWeights(), arm->GetControlPointWeights() + 3),
            (std::vector<double>{1.0, 0.5, 0.0}));
  // Moving by (1, 2, 3) then turning 90 degrees about z: the row (1, 2, 3, 1) times the turn
  // gives (-2, 1, 3, 1); the other order would keep (1, 2, 3).
  const std::vector<double> moved = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, -2, 1, 3, 1};
  Def7ExpectRows(arm->GetTransformMatrix(), moved);
  Def7ExpectRows(arm->GetTransformLinkMatrix(), kDef7Turn);
  Def7ExpectRows(arm->GetTransformAssociateModelMatrix(), moved);
  EXPECT_TRUE(arm->IsTransformParentSet());
  Def7ExpectRows(arm->GetTransformParentMatrix(), kDef7Move);

  // "Leg" has only a TransformLink, so it checks the fallbacks: no indices, no parent transform,
  // and the link matrix as its transform.
  auto* leg = Member<ZnxCluster>("Leg");
  ASSERT_NE(leg, nullptr);
  EXPECT_EQ(leg->GetLinkMode(), ZnxCluster::eNormalize);
  EXPECT_EQ(leg->GetControlPointIndicesCount(), 0);
  Def7ExpectRows(leg->GetTransformMatrix(), kDef7Turn);
  EXPECT_FALSE(leg->IsTransformParentSet());
}

TEST_F(NativeRead7DeformerTest, SkinReadsItsBlendWeightsFromVersion101) {
  // Builds identical bodies that differ only in version, so any difference between "Old" and "New"
  // comes from the version gate.
  auto skin = [](int32_t version) {
    return [version](ZnxFieldStream& s) {
      s.WriteIntField("Version", version);
      s.WriteDoubleField("Link_DeformAcuracy", 25.0);
      // Lower case on purpose: the reader matches skinning types regardless of case.
      s.WriteStringField("SkinningType", "blend");
      NativeTestInts(s, "Indexes", {4, 7, 9});
      // Two weights for three indices, so the third weight is expected to read 0.0.
      NativeTestDoubles(s, "BlendWeights", {0.5, 0.25});
    };
  };
  Read([&](ZnxFieldStream& w) {
    NativeTestRecord(w, "Deformer", 30, "Old", "Skin", skin(100));
    NativeTestRecord(w, "Deformer", 31, "New", "Skin", skin(101));
    NativeTestRecord(w, "Deformer", 32, "Dual", "Skin", [](ZnxFieldStream& s) {
      s.WriteIntField("Version", 101);
      s.WriteStringField("SkinningType", "DualQuaternion");
      NativeTestInts(s, "Indexes", {1});
    });
  });
  auto* old = Member<ZnxSkin>("Old");
  ASSERT_NE(old, nullptr);
  EXPECT_DOUBLE_EQ(old->GetDeformAccuracy(), 25.0);
  // At version 100 the "blend" type is never read, so the skin stays rigid with no indices.
  EXPECT_EQ(old->GetSkinningType(), ZnxSkin::eRigid);
  EXPECT_EQ(old->GetControlPointIndicesCount(), 0);

  auto* blended = Member<ZnxSkin>("New");
  ASSERT_NE(blended, nullptr);
  EXPECT_EQ(blended->GetSkinningType(), ZnxSkin::eBlend);
  ASSERT_EQ(blended->GetControlPointIndicesCount(), 3);
  EXPECT_EQ(std::vector<int32_t>(blended->GetControlPointIndices(), blended->GetControlPointIndices() + 3),
            (std::vector<int32_t>{4, 7, 9}));
  EXPECT_EQ(std::vector<double>(blended->GetControlPointBlendWeights(), blended->GetControlPointBlendWeights() + 3),
            (std::vector<double>{0.5, 0.25, 0.0}));

  auto* dual = Member<ZnxSkin>("Dual");
  ASSERT_NE(dual, nullptr);
  EXPECT_EQ(dual->GetSkinningType(), ZnxSkin::eDualQuaternion);
  EXPECT_EQ(dual->GetControlPointIndicesCount(), 0);  // only a blended skin has its own weights
}

TEST_F(NativeRead7DeformerTest, ShapeKeepsOnlyComponentsAboveTheThreshold) {
  Read([](ZnxFieldStream& w) {
    NativeTestRecord(w, "Deformer", 40, "Smile", "BlendShapeChannel", [](ZnxFieldStream& s) {
      NativeTestDoubles(s, "FullWeights", {50.0, 100.0});
    });
    NativeTestRecord(w, "Geometry", 41, "Open", "Shape", [](ZnxFieldStream& s) {
      NativeTestInts(s, "Indexes", {2, 5});
      // Worked through the threshold: 0.0000005 and -0.0000005 are not above 0.000001 and become
      // 0, while 0.25 is kept, giving points (1, 0, 0, 0) and (0, 1, 0.25, 0).
      NativeTestDoubles(s, "Vertices", {1.0, 0.0000005, 0.0, -0.0000005, 1.0, 0.25});
      // 0.0000002 drops to 0, so the second normal becomes (0, 1, 0, 0).
      NativeTestDoubles(s, "Normals", {0.0, 0.0, 1.0, 0.0000002, 1.0, 0.0});
    });
  });
  auto* channel = Member<ZnxBlendShapeChannel>("Smile");
  ASSERT_NE(channel, nullptr);
  ASSERT_EQ(channel->GetFullWeightCount(), 2);
  EXPECT_DOUBLE_EQ(channel->GetTargetShapeFullWeights()[0], 50.0);
  EXPECT_DOUBLE_EQ(channel->GetTargetShapeFullWeights()[1], 100.0);

  auto* shape = Member<ZnxShape>("Open");
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->GetControlPointIndicesCount(), 2);
  EXPECT_EQ(shape->GetControlPointIndices()[0], 2);
  EXPECT_EQ(shape->GetControlPointIndices()[1], 5);
  ASSERT_EQ(shape->GetControlPointsCount(), 2);
  EXPECT_EQ(shape->GetControlPointAt(0), ZnxVector4(1.0, 0.0, 0.0, 0.0));
  EXPECT_EQ(shape->GetControlPointAt(1), ZnxVector4(0.0, 1.0, 0.25, 0.0));
  // Shape normals are checked as a per-vertex, direct layer element on layer 0.
  ZnxLayerElement* element = shape->GetLayer(0)->GetLayerElementOfType(ZnxLayerElement::eNormal);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->GetMappingMode(), ZnxLayerElement::eByVertice);
  EXPECT_EQ(element->GetReferenceMode(), ZnxLayerElement::eDirect);
  ZnxLayerElementArrayTemplate<ZnxVector4>* normals = nullptr;
  ASSERT_TRUE(shape->GetNormals(&normals));
  ASSERT_EQ(normals->GetCount(), 2);
  EXPECT_EQ(normals->GetAt(0), ZnxVector4(0.0, 0.0, 1.0, 0.0));
  EXPECT_EQ(normals->GetAt(1), ZnxVector4(0.0, 1.0, 0.0, 0.0));
}

TEST_F(NativeRead7DeformerTest, ShapeWithMoreVerticesThanIndicesIsRefused) {
  Read([](ZnxFieldStream& w) {
    NativeTestRecord(w, "Geometry", 50, "Wide", "Shape", [](ZnxFieldStream& s) {
      NativeTestInts(s, "Indexes", {3});
      NativeTestDoubles(s, "Vertices", {1.0, 2.0, 3.0, 4.0, 5.0, 6.0});
    });
  });
  EXPECT_STREQ(mImporter->GetStatus().GetErrorString(), "Invalid parameter while reading shape vertices");
  auto* shape = Member<ZnxShape>("Wide");
  ASSERT_NE(shape, nullptr);
  // The refusal happens after the indices are stored and before any point is written, so index 3
  // remains and point 0 is still zero.
  ASSERT_EQ(shape->GetControlPointIndicesCount(), 1);
  EXPECT_EQ(shape->GetControlPointIndices()[0], 3);
  EXPECT_EQ(shape->GetControlPointAt(0), ZnxVector4(0.0, 0.0, 0.0, 0.0));
}

TEST_F(NativeRead7DeformerTest, LegacyLinksAndShapesOfAGeometryBlock) {
  Read([](ZnxFieldStream& w) {
    // A mesh of three points whose block also carries three Link fields and two Shape fields; the
    // links are expected to become three clusters of one skin, and the shapes two channels of one
    // blend shape.
    NativeTestRecord(w, "Geometry", 60, "Body", "Mesh", [](ZnxFieldStream& s) {
      NativeTestDoubles(s, "Vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0});
      NativeTestInts(s, "PolygonVertexIndex", {0, 1, -3});
      for (const char* bone : {"Model::Hip", "Model::Knee", "Model::Foot"}) {
        s.BeginField("Link");
        s.WriteString(bone);
        s.BeginBlock();
        s.WriteStringField("Mode", "Additive");
        NativeTestInts(s, "Indexes", {1, 2});
        // One weight for two indices, so the second weight is expected as 0.0.
        NativeTestDoubles(s, "Weights", {0.75});
        NativeTestDoubles(s, "Transform", kDef7Move);
        NativeTestDoubles(s, "TransformLink", kDef7Turn);
        s.BeginField("AssociateModel");
        // In this layout AssociateModel is a name string rather than a block with a transform.
        s.WriteString("Model::Root");
        s.EndField();
        s.EndBlock();
        s.EndField();
      }
      for (const char* target : {"Shape::Head.Smile", "Shape::Head.Frown"}) {
        s.BeginField("Shape");
        s.WriteString(target);
        s.BeginBlock();
        NativeTestInts(s, "Indexes", {2});
        NativeTestDoubles(s, "Vertices", {0.0, 0.5, 0.0});
        s.EndBlock();
        s.EndField();
      }
    });
  });
  auto* mesh = Member<ZnxGeometry>("Body");
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->GetDeformerCount(ZnxDeformer::eSkin), 1);
  auto* skin = ZnxObjectCast<ZnxSkin>(mesh->GetDeformer(0, ZnxDeformer::eSkin));
  ASSERT_NE(skin, nullptr);
  ASSERT_EQ(skin->GetClusterCount(), 3);
  ZnxCluster* knee = skin->GetCluster(1);
  EXPECT_STREQ(knee->GetLinkName(), "Model::Knee");
  EXPECT_STREQ(knee->GetAssociateModelName(), "Model::Root");
  EXPECT_EQ(knee->GetLinkMode(), ZnxCluster::eAdditive);
  ASSERT_EQ(knee->GetControlPointIndicesCount(), 2);
  EXPECT_EQ(knee->GetControlPointWeights()[0], 0.75);
  EXPECT_EQ(knee->GetControlPointWeights()[1], 0.0);
  // (1, 2, 3) carried by the turn's 3x3 part: (-2, 1, 3).
  Def7ExpectRows(knee->GetTransformMatrix(), {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, -2, 1, 3, 1});

  ASSERT_EQ(mesh->GetDeformerCount(ZnxDeformer::eBlendShape), 1);
  auto* blend = ZnxObjectCast<ZnxBlendShape>(mesh->GetDeformer(0, ZnxDeformer::eBlendShape));
  ASSERT_NE(blend, nullptr);
  // The expectations take the blend shape name from the part of "Head.Smile" before the dot and
  // the channel name from the part after it.
  EXPECT_STREQ(blend->GetName(), "Head");
  ASSERT_EQ(blend->GetBlendShapeChannelCount(), 2);
  const char* channels[] = {"Smile", "Frown"};
  const char* targets[] = {"Head.Smile", "Head.Frown"};
  for (int i = 0; i < 2; ++i) {
    ZnxBlendShapeChannel* channel = blend->GetBlendShapeChannel(i);
    EXPECT_STREQ(channel->GetName(), channels[i]);
    ASSERT_EQ(channel->GetTargetShapeCount(), 1);
    ZnxShape* shape = channel->GetTargetShape(0);
    EXPECT_STREQ(shape->GetName(), targets[i]);
    // Each channel's single target gets a full weight of 100.
    EXPECT_DOUBLE_EQ(channel->GetTargetShapeFullWeights()[0], 100.0);
    // After the read the sparse target holds every point of its base, point 2 moved.
    ASSERT_EQ(shape->GetControlPointsCount(), 3);
    const ZnxVector4 moved = mesh->GetControlPointAt(2);
    EXPECT_EQ(shape->GetControlPointAt(0), mesh->GetControlPointAt(0));
    EXPECT_EQ(shape->GetControlPointAt(2), ZnxVector4(moved[0], moved[1] + 0.5, moved[2], moved[3]));
  }
}

TEST_F(NativeRead7DeformerTest, PosesTakeTheNodesTheirIdsName) {
  // Writes one PoseNode block with a node id, an optional "Matrix" and a "Local" flag.
  auto poseNode = [](ZnxFieldStream& s, int64_t node, const std::vector<double>* matrix, int32_t local) {
    s.BeginField("PoseNode");
    s.BeginBlock();
    s.WriteInt64Field("Node", node);
    if (matrix) NativeTestDoubles(s, "Matrix", *matrix);
    s.WriteIntField("Local", local);
    s.EndBlock();
    s.EndField();
  };
  // Twelve values only: the expected matrix keeps them in order and pads the last row with zeros.
  const std::vector<double> twelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  Read([&](ZnxFieldStream& w) {
    NativeTestRecord(w, "Model", 1, "Hip", "Null", [](ZnxFieldStream& s) { s.WriteIntField("Version", 232); });
    NativeTestRecord(w, "Model", 2, "Knee", "Null", [](ZnxFieldStream& s) { s.WriteIntField("Version", 232); });
    NativeTestRecord(w, "Pose", 70, "Bind", "BindPose", [&](ZnxFieldStream& s) {
      s.WriteIntField("NbPoseNodes", 2000000000);  // far beyond the entries: only those are walked
      poseNode(s, 1, &twelve, 1);
      poseNode(s, 99, &kDef7Move, 0);  // names nothing
      poseNode(s, 2, nullptr, 0);
    });
    NativeTestRecord(w, "Pose", 71, "Rest", "RestPose", [&](ZnxFieldStream& s) {
      s.WriteIntField("NbPoseNodes", 1);
      poseNode(s, 2, &kDef7Move, 1);
      poseNode(s, 1, &kDef7Move, 1);  // beyond the stated count
    });
  });
  auto* bind = Member<ZnxPose>("Bind");
  ASSERT_NE(bind, nullptr);
  // Node 99 matches no model, so only two of the three entries become pose entries.
  ASSERT_EQ(bind->GetCount(), 2);
  EXPECT_STREQ(bind->GetNode(0)->GetName(), "Hip");
  EXPECT_FALSE(bind->IsLocalMatrix(0));  // a bind pose is never local
  const std::vector<double> padded = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0};
  for (int k = 0; k < 16; ++k) EXPECT_EQ(bind->GetMatrix(0).Get(k / 4, k % 4), padded[k]) << k;
  EXPECT_STREQ(bind->GetNode(1)->GetName(), "Knee");
  // A node written without a Matrix is expected as the identity: k % 5 == 0 picks entries 0, 5, 10
  // and 15, the diagonal.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(bind->GetMatrix(1).Get(k / 4, k % 4), k % 5 == 0 ? 1.0 : 0.0) << k;

  auto* rest = Member<ZnxPose>("Rest");
  ASSERT_NE(rest, nullptr);
  // The stated count of 1 limits the rest pose to its first entry.
  ASSERT_EQ(rest->GetCount(), 1);
  EXPECT_STREQ(rest->GetNode(0)->GetName(), "Knee");
  EXPECT_TRUE(rest->IsLocalMatrix(0));
  // Row 3 of kDef7Move is the translation (1, 2, 3, 1), so column 1 reads 2.
  EXPECT_EQ(rest->GetMatrix(0).Get(3, 1), 2.0);
}
