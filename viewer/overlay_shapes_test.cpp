/*
 * Tests the shared shapes: counts and colours per marker type, that repeated acquires return one
 * block, clamping of out-of-range types, the null cross layout, and the bone line. The fixture
 * builds the vertex formats before each test and releases every shape after it, so each test
 * starts with nothing built.
 */
#include "viewer/overlay_shapes.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "viewer/vertex_format.h"

namespace {

class OverlayShapesTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildStandardVertexFormats(); }
  void TearDown() override {
    for (int32_t type = 0; type < kMarkerTypeCount; ++type) ReleaseMarkerShape(type);
    ReleaseNullShape();
    ReleaseBoneLine();
  }
};

TEST_F(OverlayShapesTest, MarkerShapesByTypeWithTheirColours) {
  const struct {
    int32_t type;
    uint32_t vertices, indices;
    float color[3];
  } cases[] = {{0, 8, 24, {1, 0, 0}}, {1, 8, 24, {0, 1, 1}}, {2, 24, 192, {1, 1, 0}}, {3, 24, 192, {1, 0, 0}}};
  for (const auto& c : cases) {
    VertexData* shape = AcquireMarkerShape(c.type);
    ASSERT_NE(shape, nullptr) << c.type;
    EXPECT_EQ(shape->GetVertexCount(), c.vertices) << c.type;
    EXPECT_EQ(shape->GetIndexCount(), c.indices) << c.type;
    for (uint32_t v = 0; v < shape->GetVertexCount(); ++v) {
      const float* color = shape->GetElement(v, kSemanticColor, 0);
      for (int32_t n = 0; n < 3; ++n) ASSERT_EQ(color[n], c.color[n]) << c.type << " " << v;
    }
    // Shared: a second marker of the type gets the same block.
    EXPECT_EQ(AcquireMarkerShape(c.type), shape);
  }
  // The cube's twelve edges, each once; every index names a vertex.
  const VertexData* cube = GetMarkerShape(0);
  std::set<std::pair<int32_t, int32_t>> edges;
  // Each pair is ordered by min and max so direction does not count; 12 distinct pairs from 12
  // entries shows that no edge repeats.
  for (uint32_t i = 0; i < 24; i += 2) {
    int32_t a = cube->GetIndexData()[i], b = cube->GetIndexData()[i + 1];
    edges.insert({std::min(a, b), std::max(a, b)});
  }
  EXPECT_EQ(edges.size(), 12u);
  VertexData* effector = GetMarkerShape(2);
  for (uint32_t i = 0; i < effector->GetIndexCount(); ++i) {
    ASSERT_LT(effector->GetIndexData()[i], 24);
    ASSERT_GE(effector->GetIndexData()[i], 0);
  }
  // Vertex 0 of the effector is (-0.75, -0.312569, …), the first row of its point table.
  EXPECT_FLOAT_EQ(effector->GetVertex(0)[0], -0.75f);
  EXPECT_FLOAT_EQ(effector->GetVertex(0)[1], -0.312569f);
}

TEST_F(OverlayShapesTest, MarkerTypesOutsideTheTableTakeTheStandardCube) {
  EXPECT_EQ(ClampMarkerType(-1), 0);
  EXPECT_EQ(ClampMarkerType(4), 0);
  EXPECT_EQ(ClampMarkerType(1000000), 0);
  EXPECT_EQ(ClampMarkerType(3), 3);
  // Type 7 clamps to slot 0, so it gets the very same block.
  EXPECT_EQ(AcquireMarkerShape(7), AcquireMarkerShape(0));
}

TEST_F(OverlayShapesTest, TheNullCrossAndTheBoneLine) {
  const VertexData* cross = AcquireNullShape();
  ASSERT_NE(cross, nullptr);
  ASSERT_EQ(cross->GetVertexCount(), 6u);
  EXPECT_EQ(cross->GetIndexCount(), 0u);
  // Each row is a position followed by a colour: the X ends red, the Y ends green, the Z ends
  // blue.
  const float expected[6][6] = {{1, 0, 0, 1, 0, 0},  {-1, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 1, 0},
                                {0, -1, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1},  {0, 0, -1, 0, 0, 1}};
  for (int32_t v = 0; v < 6; ++v) {
    for (int32_t n = 0; n < 6; ++n) EXPECT_EQ(cross->GetVertexData()[v * 6 + n], expected[v][n]) << v << "," << n;
  }
  ReleaseNullShape();
  EXPECT_EQ(GetNullShape(), nullptr);
  const VertexData* bone = AcquireBoneLine();
  ASSERT_NE(bone, nullptr);
  // Two vertices of 24 bytes each.
  EXPECT_EQ(bone->GetVertexBytes(), 48u);
  // Floats 3 to 5 of vertex 0 are its colour, yellow.
  EXPECT_EQ(bone->GetVertexData()[3], 1.0f);
  EXPECT_EQ(bone->GetVertexData()[4], 1.0f);
  EXPECT_EQ(bone->GetVertexData()[5], 0.0f);
}

}  // namespace
