// Controllers: skins with their clusters, weights, matrices and bind poses; morphs as blend
// shapes; skins over morphs; and the damaged or hostile controllers that must end cleanly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/formats/collada/znx_collada_test_support.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_pose.h"

namespace {

using namespace collada_test;

// One control point of a cluster and its weight. Equality compares weights exactly, so the
// expected weights here are ones that read back bit for bit, such as 0.25, 0.75, 0.5 and 1.
struct Influence {
  int32_t index;
  double weight;
  bool operator==(const Influence& other) const { return index == other.index && weight == other.weight; }
};

// Pairs the cluster's index and weight arrays position by position, in the cluster's order; a
// cluster without influences gives an empty vector.
std::vector<Influence> InfluencesOf(ZnxCluster* cluster) {
  std::vector<Influence> influences;
  for (int32_t i = 0; i < cluster->GetControlPointIndicesCount(); ++i) {
    influences.push_back({cluster->GetControlPointIndices()[i], cluster->GetControlPointWeights()[i]});
  }
  return influences;
}

// A pure translation in the SDK's form: the axes in rows 0 to 2, the translation in row 3.
template <typename Matrix>
void ExpectTranslation(const Matrix& matrix, double x, double y, double z, const char* what) {
  // The identity with x, y, z in the bottom row; each of the 16 entries is checked within 1e-12,
  // and a failure names the entry.
  const double expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(matrix[r][c], expected[r][c], 1e-12) << what << " [" << r << "][" << c << "]";
  }
}

// The "vertex_weights" given with its JOINT and WEIGHT inputs in front of its counts.
std::string WeightInputs(std::string influences) {
  // The inputs go just before "<vcount>", so JOINT is the first and WEIGHT the second value of
  // each "v" pair; text without "<vcount>" is returned unchanged and has no inputs at all.
  const size_t at = influences.find("<vcount>");
  if (at != std::string::npos) {
    influences.insert(at, "<input semantic=\"JOINT\" source=\"#s-joints\" offset=\"0\"/>"
                          "<input semantic=\"WEIGHT\" source=\"#s-weights\" offset=\"1\"/>");
  }
  return influences;
}

// Adds lookups over the imported scene and a builder for one small skin document on top of the
// shared import fixture.
class ColladaControllerTest : public ColladaTest {
 protected:
  // The first skin deformer of the geometry; a null geometry gives null, so a node without
  // geometry can be passed as it is.
  ZnxSkin* SkinOf(ZnxGeometry* geometry) {
    return geometry ? static_cast<ZnxSkin*>(geometry->GetDeformer(0, ZnxDeformer::eSkin)) : nullptr;
  }
  // The first pose whose name equals `name`, or null when none does.
  ZnxPose* PoseNamed(const char* name) {
    for (int32_t i = 0; i < mScene->GetPoseCount(); ++i) {
      if (std::string(mScene->GetPose(i)->GetName()) == name) return mScene->GetPose(i);
    }
    return nullptr;
  }
  // Counts the scene's members of the given class through a class filter.
  int CountOf(const ZnxClassId& id) {
    ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(id);
    return mScene->GetMemberCount(filter.Get());
  }
  // A triangle geometry "g" and a skin "s" of it with the joints, weights and influences given,
  // instanced by the node "user"; the joint nodes "a", "b", "c" exist.
  bool ImportSkin(const std::string& joints, int jointCount, const std::string& weights, int weightCount,
                  const std::string& influences, const std::string& extraSkin = "") {
    // Three points, (0,0,0), (1,0,0) and (0,1,0), and one triangle over them, so any influence
    // indexes 0 to 2.
    const std::string geometry = Geometry("g", "0 0 0 1 0 0 0 1 0", 3,
                                          "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vertices\" "
                                          "offset=\"0\"/><p>0 1 2</p></triangles>");
    // The count attribute is written from `jointCount` apart from the joint text, so a test can
    // make the two disagree. The weights are a stride-1 float source, and `extraSkin` goes after
    // it and before "joints".
    const std::string skin =
        "<library_controllers><controller id=\"s\"><skin source=\"#g\">"
        "<source id=\"s-joints\"><IDREF_array id=\"s-joints-array\" count=\"" + std::to_string(jointCount) + "\">" +
        joints + "</IDREF_array></source>" + FloatSource("s-weights", weights, weightCount, 1) + extraSkin +
        "<joints><input semantic=\"JOINT\" source=\"#s-joints\"/></joints>" + WeightInputs(influences) +
        "</skin></controller></library_controllers>";
    // The joint nodes come before "user", and "user" is the only node that instances the skin.
    return Import(Document(Geometries(geometry) + skin,
                           "<node id=\"a\"/><node id=\"b\"/><node id=\"c\"/>"
                           "<node id=\"user\"><instance_controller url=\"#s\"/></node>"));
  }
};

TEST_F(ColladaControllerTest, SkinClustersWeightsAndMatrices) {
  ASSERT_TRUE(ImportFixture("controllers.dae")) << mStatusText;
  ZnxNode* bodyA = Node("body-a");
  ASSERT_NE(bodyA, nullptr);
  ZnxGeometry* body = bodyA->GetGeometry();
  ASSERT_NE(body, nullptr);
  EXPECT_STREQ(body->GetName(), "body");
  // Both nodes show the one geometry, which carries one skin.
  EXPECT_EQ(Node("body-b")->GetGeometry(), body);
  // Both nodes share one geometry, and the geometry holds exactly one skin.
  ASSERT_EQ(body->GetDeformerCount(ZnxDeformer::eSkin), 1);
  ZnxSkin* skin = SkinOf(body);
  EXPECT_STREQ(skin->GetName(), "body-skin");
  ASSERT_EQ(skin->GetClusterCount(), 3);
  const char* joints[3] = {"hip", "knee", "ankle"};
  for (int32_t j = 0; j < 3; ++j) {
    ZnxCluster* cluster = skin->GetCluster(j);
    EXPECT_STREQ(cluster->GetName(), joints[j]);
    // Each cluster is linked to the node whose name is the joint's, in the order of the joint
    // array.
    EXPECT_EQ(cluster->GetLink(), Node(joints[j]));
    EXPECT_EQ(cluster->GetLinkMode(), ZnxCluster::eNormalize);
  }
  // "vcount" 2 1, "v" 0 0 1 1 2 2 over the weights 0.25 0.75 1.
  EXPECT_EQ(InfluencesOf(skin->GetCluster(0)), (std::vector<Influence>{{0, 0.25}}));
  // Vertex 0 takes the pairs (0,0) and (1,1), giving hip 0.25 and knee 0.75; vertex 1 takes (2,2),
  // giving ankle 1 at control point 1; vertex 2 has no pair, so no cluster lists it.
  EXPECT_EQ(InfluencesOf(skin->GetCluster(1)), (std::vector<Influence>{{0, 0.75}}));
  EXPECT_EQ(InfluencesOf(skin->GetCluster(2)), (std::vector<Influence>{{1, 1.0}}));
  // Every cluster carries the bind-shape matrix; its link matrix is its joint's place at bind
  // time, which is where the joints stand: hip at 1, knee at 0.5, ankle at 0.
  const double heights[3] = {1.0, 0.5, 0.0};
  for (int32_t j = 0; j < 3; ++j) {
    ExpectTranslation(skin->GetCluster(j)->GetTransformMatrix(), 0.0, 0.0, 0.5, joints[j]);
    ExpectTranslation(skin->GetCluster(j)->GetTransformLinkMatrix(), 0.0, heights[j], 0.0, joints[j]);
    // The joints' scene transforms equal the link matrices, so here the bind pose is also the pose
    // the scene shows.
    ExpectTranslation(Node(joints[j])->EvaluateGlobalTransform(), 0.0, heights[j], 0.0, joints[j]);
  }
}

TEST_F(ColladaControllerTest, OneBindPosePerNodeThatShowsTheSkin) {
  ASSERT_TRUE(ImportFixture("controllers.dae")) << mStatusText;
  for (const char* name : {"body-a", "body-b"}) {
    ZnxPose* pose = PoseNamed(name);
    ASSERT_NE(pose, nullptr) << name;
    EXPECT_TRUE(pose->IsBindPose());
    // Four entries: the instancing node first, then the three joints in cluster order, so entry 2
    // is the knee checked below.
    ASSERT_EQ(pose->GetCount(), 4) << name;
    EXPECT_EQ(pose->GetNode(0), Node(name));
    EXPECT_EQ(pose->GetNode(1), Node("hip"));
    EXPECT_EQ(pose->GetNode(3), Node("ankle"));
  }
  // The node's entry is the bind-shape matrix after its own place: (2, 0, 0) and (0, 0, 0.5).
  ExpectTranslation(PoseNamed("body-b")->GetMatrix(0), 2.0, 0.0, 0.5, "body-b");
  ExpectTranslation(PoseNamed("body-b")->GetMatrix(2), 0.0, 0.5, 0.0, "knee");
  // The face node instances the skin over the morph and gets its own pose, which makes three with
  // body-a and body-b.
  EXPECT_NE(PoseNamed("face-node"), nullptr);
  EXPECT_EQ(mScene->GetPoseCount(), 3);
}

TEST_F(ColladaControllerTest, MorphTargetsAndASkinOverTheMorph) {
  ASSERT_TRUE(ImportFixture("controllers.dae")) << mStatusText;
  ZnxGeometry* face = Node("face-node")->GetGeometry();
  ASSERT_NE(face, nullptr);
  EXPECT_STREQ(face->GetName(), "face");
  ASSERT_EQ(face->GetDeformerCount(ZnxDeformer::eBlendShape), 1);
  auto* blendShape = static_cast<ZnxBlendShape*>(face->GetDeformer(0, ZnxDeformer::eBlendShape));
  ASSERT_EQ(blendShape->GetBlendShapeChannelCount(), 2);
  const char* targets[2] = {"smile", "frown"};
  const double percents[2] = {25.0, 100.0};
  const double depths[2] = {1.0, -1.0};
  for (int32_t c = 0; c < 2; ++c) {
    ZnxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
    // The morph weight is kept as a percent of the full weight 100, so a weight of 0.25 reads as
    // 25.
    EXPECT_DOUBLE_EQ(channel->DeformPercent.Get<double>(), percents[c]);
    ASSERT_EQ(channel->GetTargetShapeCount(), 1);
    EXPECT_DOUBLE_EQ(channel->GetTargetShapeFullWeights()[0], 100.0);
    ZnxShape* shape = channel->GetTargetShape(0);
    EXPECT_STREQ(shape->GetName(), targets[c]);
    ASSERT_EQ(shape->GetControlPointsCount(), 3);
    // Control point 1 of both targets sits at x = 2, and the targets differ only in depth, +1 for
    // smile and -1 for frown.
    EXPECT_EQ(shape->GetControlPointAt(1)[0], 2.0);
    EXPECT_EQ(shape->GetControlPointAt(1)[2], depths[c]);
  }
  // The skin over the morph skins the morph's base, found by the joint's sid.
  ZnxSkin* skin = SkinOf(face);
  ASSERT_NE(skin, nullptr);
  EXPECT_STREQ(skin->GetName(), "face-skin");
  ASSERT_EQ(skin->GetClusterCount(), 1);
  EXPECT_EQ(skin->GetCluster(0)->GetLink(), Node("hip"));
  // The one cluster covers all three control points of the base.
  EXPECT_EQ(skin->GetCluster(0)->GetControlPointIndicesCount(), 3);
}

TEST_F(ColladaControllerTest, JointIndicesOutsideTheClustersAndMissingJoints) {
  // Joint -1 (the bind shape) and joint 7 add nothing; "x" names no node; no inverse-bind
  // matrices, so no pose.
  ASSERT_TRUE(ImportSkin("a x c", 3, "0.5 1", 2,
                         "<vertex_weights count=\"3\"><vcount>2 1 1</vcount><v>-1 0 0 1 1 1 7 0</v></vertex_weights>"))
      << mStatusText;
  ZnxSkin* skin = SkinOf(Node("user")->GetGeometry());
  ASSERT_NE(skin, nullptr);
  ASSERT_EQ(skin->GetClusterCount(), 3);
  EXPECT_TRUE(HasDetail("ERROR: There is no joint element with ID \"x\""));
  EXPECT_EQ(skin->GetCluster(1)->GetLink(), nullptr);
  EXPECT_EQ(skin->GetCluster(2)->GetLink(), Node("c"));
  // Vertex 0 gives the pairs (-1,0), dropped, and (0,1), so "a" gets weight 1 at point 0; vertex 1
  // gives (1,1) to "x"; vertex 2 gives (7,0), dropped, so "c" gets nothing. "x" keeps its cluster
  // and influences though its link is null.
  EXPECT_EQ(InfluencesOf(skin->GetCluster(0)), (std::vector<Influence>{{0, 1.0}}));
  EXPECT_EQ(InfluencesOf(skin->GetCluster(1)), (std::vector<Influence>{{1, 1.0}}));
  EXPECT_TRUE(InfluencesOf(skin->GetCluster(2)).empty());
  EXPECT_EQ(mScene->GetPoseCount(), 0);
  // Without inverse-bind matrices the link matrix carries no translation.
  EXPECT_EQ(skin->GetCluster(0)->GetTransformLinkMatrix().GetTranslation()[0], 0.0);
}

TEST_F(ColladaControllerTest, CountsStopWhereTheirTextDoesAndBadWeightsFail) {
  // A count of a million vertices over two "vcount" values, the second asking for more pairs
  // than "v" holds.
  ASSERT_TRUE(ImportSkin("a b", 2, "0.5", 1,
                         "<vertex_weights count=\"1000000\"><vcount>1 5</vcount><v>0 0 1 0 1</v></vertex_weights>"));
  ZnxSkin* skin = SkinOf(Node("user")->GetGeometry());
  ASSERT_NE(skin, nullptr);
  // The million is not trusted: only two "vcount" values exist. Vertex 0 takes (0,0), so "a" gets
  // 0.5 at point 0; vertex 1 asks for five pairs, but "v" holds only "1 0 1", so "b" gets (1,0) at
  // point 1 and the lone 1 is dropped.
  EXPECT_EQ(InfluencesOf(skin->GetCluster(0)), (std::vector<Influence>{{0, 0.5}}));
  EXPECT_EQ(InfluencesOf(skin->GetCluster(1)), (std::vector<Influence>{{1, 0.5}}));

  // The fixture is reset so the second import starts from an empty scene and status.
  TearDown();
  SetUp();
  // The pairs are (0,0) and (1,3); weight index 3 is past the single weight, so the import reports
  // failure while the skin it built stays in the scene.
  EXPECT_FALSE(ImportSkin("a b", 2, "0.5", 1,
                          "<vertex_weights count=\"1\"><vcount>2</vcount><v>0 0 1 3</v></vertex_weights>"));
  EXPECT_EQ(mStatusText, "Bad weight index detected");
  skin = SkinOf(Node("user")->GetGeometry());
  ASSERT_NE(skin, nullptr);
  // The influence with the bad index keeps its place with the weight 0.
  EXPECT_EQ(InfluencesOf(skin->GetCluster(1)), (std::vector<Influence>{{0, 0.0}}));
}

TEST_F(ColladaControllerTest, ChainsThatComeBackToThemselvesEnd) {
  // Builds a skin controller from an id and a source id and is called at once, making "loop-a"
  // skin "loop-b", whose morph in turn reads "loop-a".
  const std::string skin = [](const char* id, const char* source) {
    return std::string("<controller id=\"") + id + "\"><skin source=\"#" + source + "\"/></controller>";
  }("loop-a", "loop-b");
  // The document holds a two-controller loop, a controller that is its own source, a controller
  // with no child and a reference to an id that does not exist; the import still succeeds.
  ASSERT_TRUE(Import(Document(
      "<library_controllers>" + skin +
          "<controller id=\"loop-b\"><morph source=\"#loop-a\"><targets/></morph></controller>"
          "<controller id=\"self\"><skin source=\"#self\"/></controller>"
          "<controller id=\"empty\"/></library_controllers>",
      "<node id=\"one\"><instance_controller url=\"#loop-a\"/></node>"
      "<node id=\"two\"><instance_controller url=\"#self\"/></node>"
      "<node id=\"three\"><instance_controller url=\"#empty\"/></node>"
      "<node id=\"four\"><instance_controller url=\"#nothing\"/></node>")));
  EXPECT_TRUE(HasDetail("ERROR: The controller \"loop-a\" is a source of itself: the controllers of its "
                        "chain are not imported."));
  EXPECT_TRUE(HasDetail("ERROR: The controller \"self\" is a source of itself: the controllers of its "
                        "chain are not imported."));
  for (const char* name : {"one", "two", "three", "four"}) {
    ASSERT_NE(Node(name), nullptr) << name;
    // No node gets a geometry, and no skin or blend shape is made for any of the four cases.
    EXPECT_EQ(Node(name)->GetGeometry(), nullptr) << name;
  }
  EXPECT_EQ(CountOf(ZnxBlendShape::ClassId), 0);
  EXPECT_EQ(CountOf(ZnxSkin::ClassId), 0);
}

TEST_F(ColladaControllerTest, MorphPairsUntilEitherListEnds) {
  const std::string triangle = "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#ID-vertices\" "
                               "offset=\"0\"/><p>0 1 2</p></triangles>";
  // Replaces the first "ID" in the triangle text with the geometry's id, so each geometry's
  // triangles read its own vertices.
  auto geometry = [&](const std::string& id, const std::string& points) {
    std::string primitive = triangle;
    primitive.replace(primitive.find("ID"), 2, id);
    return Geometry(id, points, 3, primitive);
  };
  // Four target ids against three weights: the pairs are t1 with 0.5, "nothing" with 0.1, and t2
  // with 1, and the second t1 has no weight.
  const std::string morph =
      "<library_controllers><controller id=\"m\"><morph source=\"#base\">"
      "<source id=\"m-targets\"><Name_array id=\"m-targets-array\" count=\"4\">t1 nothing t2 t1</Name_array></source>" +
      FloatSource("m-weights", "0.5 0.1 1", 3, 1) +
      "<targets><input semantic=\"MORPH_TARGET\" source=\"#m-targets\"/>"
      "<input semantic=\"MORPH_WEIGHT\" source=\"#m-weights\"/></targets></morph></controller></library_controllers>";
  ASSERT_TRUE(Import(Document(Geometries(geometry("base", "0 0 0 1 0 0 0 1 0") + geometry("t1", "0 0 1 1 0 1 0 1 1") +
                                         geometry("t2", "0 0 2 1 0 2 0 1 2")) +
                                  morph,
                              "<node id=\"n\"><instance_controller url=\"#m\"/></node>")));
  ZnxGeometry* base = Node("n")->GetGeometry();
  ASSERT_NE(base, nullptr);
  auto* blendShape = static_cast<ZnxBlendShape*>(base->GetDeformer(0, ZnxDeformer::eBlendShape));
  ASSERT_NE(blendShape, nullptr);
  // "nothing" names no geometry and takes its weight along; the fourth id has no weight left.
  ASSERT_EQ(blendShape->GetBlendShapeChannelCount(), 2);
  // t1's weight 0.5 becomes 50 percent, and t2's weight 1 becomes 100.
  EXPECT_DOUBLE_EQ(blendShape->GetBlendShapeChannel(0)->DeformPercent.Get<double>(), 50.0);
  EXPECT_DOUBLE_EQ(blendShape->GetBlendShapeChannel(1)->DeformPercent.Get<double>(), 100.0);
  EXPECT_STREQ(blendShape->GetBlendShapeChannel(1)->GetTargetShape(0)->GetName(), "t2");
}

TEST_F(ColladaControllerTest, ATargetNamedOverAndOverIsCopiedABoundedNumberOfTimes) {
  std::string ids;
  std::string weights;
  // Five more pairs than the cap, every one naming the same target "t" with weight 1.
  const int pairs = ZnxColladaReader::kMaxMorphTargetUses + 5;
  for (int i = 0; i < pairs; ++i) {
    ids += "t ";
    weights += "1 ";
  }
  const std::string morph =
      "<library_controllers><controller id=\"m\"><morph source=\"#base\">"
      "<source id=\"m-targets\"><IDREF_array id=\"m-targets-array\" count=\"" + std::to_string(pairs) + "\">" + ids +
      "</IDREF_array></source>" + FloatSource("m-weights", weights, pairs, 1) +
      "<targets><input semantic=\"MORPH_TARGET\" source=\"#m-targets\"/>"
      "<input semantic=\"MORPH_WEIGHT\" source=\"#m-weights\"/></targets></morph></controller></library_controllers>";
  const std::string triangle = "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#base-vertices\" "
                               "offset=\"0\"/><p>0 1 2</p></triangles>";
  // The target geometry "t" has points but no primitives, which is enough to serve as a morph
  // target.
  ASSERT_TRUE(Import(Document(Geometries(Geometry("base", "0 0 0 1 0 0 0 1 0", 3, triangle) +
                                         Geometry("t", "0 0 0 1 0 0 0 1 0", 3, "")) +
                                  morph,
                              "<node id=\"n\"><instance_controller url=\"#m\"/></node>")));
  auto* blendShape =
      static_cast<ZnxBlendShape*>(Node("n")->GetGeometry()->GetDeformer(0, ZnxDeformer::eBlendShape));
  ASSERT_NE(blendShape, nullptr);
  // Channels stop at the cap, the five extra uses are dropped, and a detail reports the target
  // used too often.
  EXPECT_EQ(blendShape->GetBlendShapeChannelCount(), ZnxColladaReader::kMaxMorphTargetUses);
  EXPECT_TRUE(HasDetailContaining("is the target of more than"));
}

}  // namespace
