// Node transforms: elements that fit the node's model, baking, rotation orders, pivots and
// joint orientation by sid, look-at rows, and the elements the reader does not know.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/formats/collada/znx_collada_test_support.h"
#include "sdk/formats/collada/znx_collada_transform.h"

namespace {

using namespace collada_test;

constexpr double kPi = 3.14159265358979323846;

ZnxVector4 Vector(const ZnxProperty& property) {
  const ZnxVector3 v = property.Get<ZnxVector3>();
  return ZnxVector4(v[0], v[1], v[2], 0.0);
}

void ExpectNear(const ZnxVector4& actual, double x, double y, double z, const char* what) {
  EXPECT_NEAR(actual[0], x, 1e-9) << what;
  EXPECT_NEAR(actual[1], y, 1e-9) << what;
  EXPECT_NEAR(actual[2], z, 1e-9) << what;
}

class ColladaTransformTest : public ColladaTest {
 protected:
  void SetUp() override {
    ColladaTest::SetUp();
    ASSERT_TRUE(ImportFixture("transforms.dae"));
  }
  int32_t RotationOrder(const char* name) {
    int32_t order = -1;
    Node(name)->GetRotationOrder(0, order);
    return order;
  }
};

TEST_F(ColladaTransformTest, NamedElementsFitTranslationRotationAndScaling) {
  ZnxNode* trs = Node("trs");
  ASSERT_NE(trs, nullptr);
  ExpectNear(Vector(trs->LclTranslation), 1, 2, 3, "translation");
  // rotateZ, rotateY, rotateX in document order: components 2, 1, 0 and the order XYZ.
  ExpectNear(Vector(trs->LclRotation), 10, 20, 30, "rotation");
  ExpectNear(Vector(trs->LclScaling), 2, 3, 4, "scaling");
  EXPECT_EQ(RotationOrder("trs"), 0);
  EXPECT_FALSE(HasDetailContaining("\"trs\" is not compatible"));
}

TEST_F(ColladaTransformTest, ListsThatDoNotFitAreBaked) {
  EXPECT_TRUE(HasDetail("Warning: The transform of node \"baked\" is not compatible with ZNX, so it "
                        "is baked into TRS."));
  EXPECT_TRUE(HasDetail("Warning: The transform of node \"four\" is not compatible with ZNX, so it "
                        "is baked into TRS."));
  // baked: T(1 2 3) Rz(30) M Ry(20) Rx(10) S(2), where M turns 90 degrees about X and moves
  // 5 along X; its translation is T + Rz(30) (5, 0, 0).
  const ZnxAffineMatrix global = Node("baked")->EvaluateGlobalTransform();
  const double c = std::cos(kPi / 6.0);
  const double s = std::sin(kPi / 6.0);
  ExpectNear(global.GetTranslation(), 1 + 5 * c, 2 + 5 * s, 3, "baked translation");
  ExpectNear(global.GetScaling(), 2, 2, 2, "baked scaling");
}

TEST_F(ColladaTransformTest, GeneralAxisRotationTakesAllThreeAngles) {
  // About -Z by 45 degrees is about +Z by -45.
  ExpectNear(Vector(Node("general")->LclRotation), 0, 0, -45, "general axis");
  const ZnxAffineMatrix global = Node("general")->EvaluateGlobalTransform();
  ExpectNear(global.GetTranslation(), 0, 0, 1, "general translation");
  // The point (1, 0, 0) turns to (cos 45, -sin 45, 0): the first row in the row-vector form.
  ExpectNear(global.GetRow(0), std::sqrt(0.5), -std::sqrt(0.5), 0, "general row 0");
}

TEST_F(ColladaTransformTest, PivotsAndJointOrientationBySid) {
  ZnxNode* pivots = Node("pivots");
  ASSERT_NE(pivots, nullptr);
  ExpectNear(pivots->GetRotationPivot(0), 1, 1, 0, "rotation pivot");
  ExpectNear(pivots->GetScalingPivot(0), 0, 2, 0, "scaling pivot");
  ExpectNear(pivots->GetPreRotation(0), 0, 0, 15, "joint orientation");
  // rotateAxisX of 30 degrees is a post-rotation of -30.
  ExpectNear(pivots->GetPostRotation(0), -30, 0, 0, "post-rotation");
  ExpectNear(Vector(pivots->LclRotation), 0, 0, 40, "rotation");
  EXPECT_TRUE(pivots->GetRotationActive());
}

TEST_F(ColladaTransformTest, ChildrenComposeWithTheirParents) {
  // child: T(0 1 0) Rx(90) under trs; its origin is trs's transform of (0, 1, 0).
  const ZnxAffineMatrix parent = Node("trs")->EvaluateGlobalTransform();
  const ZnxAffineMatrix child = Node("child")->EvaluateGlobalTransform();
  const ZnxVector4 origin = parent.MultiplyPoint(ZnxVector4(0.0, 1.0, 0.0, 1.0));
  ExpectNear(child.GetTranslation(), origin[0], origin[1], origin[2], "child origin");
}

TEST_F(ColladaTransformTest, JointsGetInheritTypeAndNullsNone) {
  int32_t type = -1;
  Node("joint")->GetTransformationInheritType(type);
  EXPECT_EQ(type, 1);
  ExpectNear(Vector(Node("joint")->LclTranslation), 0, 0, 5, "joint translation");
}

class ColladaTransformTextTest : public ColladaTest {};

TEST_F(ColladaTransformTextTest, UnknownElementsStopTheTransform) {
  ASSERT_TRUE(Import(Document("", "<node id=\"odd\"><rotate sid=\"rotateX\">1 0 0 1</rotate>"
                                  "<rotate sid=\"rotateY\">0 1 0 2</rotate><foo/>"
                                  "<rotate sid=\"rotateZ\">0 0 1 3</rotate></node>"
                                  "<node id=\"order\"><rotate sid=\"rotateY\">0 1 0 1</rotate>"
                                  "<rotate sid=\"rotateX\">1 0 0 2</rotate><rotate sid=\"rotateZ\">0 0 1 3</rotate></node>"
                                  "<node id=\"quiet\"><translate sid=\"location\">0 0 0</translate>"
                                  "<scale sid=\"size\">1 1 1</scale></node>"
                                  "<node id=\"dated\"><asset><created>2024-01-01T00:00:00Z</created></asset>"
                                  "<matrix>1 0 0 4 0 1 0 0 0 0 1 0 0 0 0 1</matrix></node>")));
  // A node's own asset is no unknown element: the matrix after it still applies.
  ExpectNear(Vector(Node("dated")->LclTranslation), 4, 0, 0, "matrix after an asset");
  EXPECT_FALSE(HasDetailContaining("Structure asset unknown"));
  // Read from the last element: rotateZ, then foo stops it before the rotation order.
  ExpectNear(Vector(Node("odd")->LclRotation), 0, 0, 3, "read before foo");
  EXPECT_EQ([&] { int32_t order = -1; Node("odd")->GetRotationOrder(0, order); return order; }(), 0);
  EXPECT_TRUE(HasDetail("ERROR: Structure foo unknown\n"));
  // rotateY, rotateX, rotateZ in document order: collected Z, X, Y, the order ZXY.
  int32_t order = -1;
  Node("order")->GetRotationOrder(0, order);
  EXPECT_EQ(order, 4);
  EXPECT_TRUE(HasDetail("Warning: Unknown <scale> element with SID \"size\""));
}

TEST_F(ColladaTransformTextTest, LookAtRowsAreSquare) {
  const std::string path = Write("look.dae", Document("", ""));
  ZnxStatus status;
  ZnxColladaReader reader(mManager, 0, &status);
  ASSERT_TRUE(reader.FileOpen(path.c_str()));
  const std::string snippet = "<node><lookat>0 0 10  0 0 0  0 1 1</lookat></node>";
  xmlDocPtr document = xmlReadMemory(snippet.data(), int(snippet.size()), "n.xml", nullptr, 0);
  ZnxVector4 eye, interest, up;
  ZnxAffineMatrix matrix;
  ASSERT_TRUE(reader.ReadLookAt(xmlDocGetRootElement(document), eye, interest, up, matrix));
  xmlFreeDoc(document);
  ExpectNear(eye, 0, 0, 10, "eye");
  ExpectNear(up, 0, 1, 1, "up as read");
  // The up given leans towards the eye; the up row is made square to the back row.
  ExpectNear(matrix.GetRow(2), 0, 0, 1, "back");
  ExpectNear(matrix.GetRow(0), 1, 0, 0, "right");
  ExpectNear(matrix.GetRow(1), 0, 1, 0, "up");
  ExpectNear(matrix.GetRow(3), 0, 0, 0, "interest");
}

TEST_F(ColladaTransformTextTest, StackCompatibilityByKindAndCount) {
  struct Row {
    const char* elements;
    bool compatible;
  };
  const Row rows[] = {
      {"<translate sid=\"translate\"/><translate sid=\"origin\"/>", true},
      {"<translate/><translate/><translate/>", false},
      {"<translate sid=\"pivot\"/>", false},
      {"<rotate/><rotate/><rotate/><rotate/>", false},
      {"<rotate sid=\"jointOrientX\"/><rotate sid=\"rotateX\"/><rotate sid=\"rotateAxisX\"/>", true},
      {"<scale sid=\"anything\"/>", true},
      {"<matrix/>", false},
      {"<skew/><lookat/><instance_geometry/>", true},
  };
  for (const Row& row : rows) {
    const std::string xml = std::string("<node>") + row.elements + "</node>";
    xmlDocPtr document = xmlReadMemory(xml.data(), int(xml.size()), "n.xml", nullptr, 0);
    EXPECT_EQ(ZnxColladaUtils::IsTransformStackCompatible(xmlDocGetRootElement(document)), row.compatible)
        << row.elements;
    xmlFreeDoc(document);
  }
}

}  // namespace
