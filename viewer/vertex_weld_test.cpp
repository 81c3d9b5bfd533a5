#include "viewer/vertex_weld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sdk/foundation/znx_alloc.h"

namespace {

struct WeldedVertices {
  std::vector<uint8_t> vertices;  // the distinct vertices, in the order of their first use
  std::vector<uint32_t> indices;  // one per vertex of the block, in its order
  uint32_t count = 0;             // distinct vertices
};

// A whole block through the welder, as the mesh drawable fills one: false (out untouched) when
// the block is empty, its stride is no multiple of 4 bytes or no vertex repeats.
bool WeldVertices(const void* vertices, uint32_t count, uint32_t stride, WeldedVertices& out) {
  if (!vertices) return false;
  VertexWelder welder(stride, count);
  if (!welder.IsValid()) return false;
  const auto* bytes = static_cast<const uint8_t*>(vertices);
  for (uint32_t v = 0; v < count; ++v) {
    if (!welder.Add(bytes + size_t(v) * stride)) return false;
  }
  if (welder.GetDistinctCount() == count) return false;
  out.count = welder.GetDistinctCount();
  out.vertices.assign(welder.GetVertices(), welder.GetVertices() + size_t(out.count) * stride);
  out.indices.assign(welder.GetIndices(), welder.GetIndices() + count);
  return true;
}

// Vertices of two floats each, given by value.
std::vector<float> WeldBlock(std::initializer_list<float> values) { return std::vector<float>(values); }

TEST(VertexWeldTest, EqualVerticesShareOneInTheOrderOfFirstUse) {
  struct Case {
    const char* name;
    std::vector<float> block;
    bool welded;
    std::vector<uint32_t> indices;
  } const cases[] = {
      {"two triangles of a quad", WeldBlock({0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1}), true, {0, 1, 2, 0, 2, 3}},
      {"nothing repeats", WeldBlock({0, 0, 1, 0, 1, 1}), false, {}},
      {"one vertex three times", WeldBlock({5, 5, 5, 5, 5, 5}), true, {0, 0, 0}},
      // Equal as numbers, not as bytes: kept apart, since only equal bytes are sure to shade alike.
      {"zero and minus zero", WeldBlock({0.0f, 1, -0.0f, 1, 0.0f, 1}), true, {0, 1, 0}},
      {"equal in one float only", WeldBlock({1, 2, 1, 3, 4, 2}), false, {}},
  };
  for (const Case& c : cases) {
    WeldedVertices out;
    const uint32_t count = uint32_t(c.block.size() / 2);
    ASSERT_EQ(WeldVertices(c.block.data(), count, 8, out), c.welded) << c.name;
    if (!c.welded) continue;
    EXPECT_EQ(out.indices, c.indices) << c.name;
    // Every index names a vertex with the bytes of the one it replaces.
    ASSERT_EQ(out.vertices.size(), size_t(out.count) * 8) << c.name;
    for (uint32_t v = 0; v < count; ++v) {
      ASSERT_LT(out.indices[v], out.count) << c.name;
      EXPECT_EQ(std::memcmp(&out.vertices[out.indices[v] * 8], &c.block[v * 2], 8), 0) << c.name << " vertex " << v;
    }
  }
}

TEST(VertexWeldTest, RefusedBlocksLeaveTheOutputAlone) {
  const float block[4] = {1, 1, 1, 1};
  WeldedVertices out;
  out.count = 7;
  EXPECT_FALSE(WeldVertices(nullptr, 2, 8, out));
  EXPECT_FALSE(WeldVertices(block, 0, 8, out));
  EXPECT_FALSE(WeldVertices(block, 2, 0, out));
  EXPECT_FALSE(WeldVertices(block, 2, 6, out));  // no multiple of 4
  EXPECT_EQ(out.count, 7u);
  EXPECT_TRUE(out.indices.empty());
}

// The welder takes exactly its block: nothing past the count, nothing after the hand-over, and
// the blocks it hands over are the caller's (freed with ZnxFree).
TEST(VertexWeldTest, TheWelderTakesItsBlockAndNoMore) {
  const float a[2] = {1, 2}, b[2] = {3, 4};
  VertexWelder welder(8, 3);
  ASSERT_TRUE(welder.IsValid());
  EXPECT_TRUE(welder.Add(a));
  EXPECT_TRUE(welder.Add(b));
  EXPECT_TRUE(welder.Add(a));
  EXPECT_FALSE(welder.Add(b)) << "past the block's count";
  EXPECT_EQ(welder.GetDistinctCount(), 2u);
  uint8_t* vertices = welder.ReleaseVertices();
  uint32_t* indices = welder.ReleaseIndices();
  ASSERT_TRUE(vertices && indices);
  EXPECT_EQ(std::memcmp(vertices + 8, b, 8), 0);
  EXPECT_EQ(indices[2], 0u);
  EXPECT_EQ(welder.GetDistinctCount(), 2u);
  EXPECT_FALSE(welder.Add(a)) << "after the hand-over";
  ZnxFree(vertices);
  ZnxFree(indices);
  EXPECT_FALSE(VertexWelder(6, 3).IsValid());
  EXPECT_FALSE(VertexWelder(8, 0).IsValid());
}

// A grid of n x n quads as two triangles each, with a vertex per corner of each triangle (as
// normals stored by polygon vertex make it): (n + 1)^2 distinct vertices, checked against the
// corner each index came from.
TEST(VertexWeldTest, AGridWeldsToItsCorners) {
  const uint32_t n = 300;
  std::vector<float> block;
  block.reserve(size_t(n) * n * 6 * 2);
  for (uint32_t y = 0; y < n; ++y) {
    for (uint32_t x = 0; x < n; ++x) {
      const float corners[6][2] = {{float(x), float(y)},         {float(x + 1), float(y)},
                                   {float(x + 1), float(y + 1)}, {float(x), float(y)},
                                   {float(x + 1), float(y + 1)}, {float(x), float(y + 1)}};
      for (const auto& c : corners) block.insert(block.end(), {c[0], c[1]});
    }
  }
  WeldedVertices out;
  const uint32_t count = uint32_t(block.size() / 2);
  ASSERT_TRUE(WeldVertices(block.data(), count, 8, out));
  EXPECT_EQ(out.count, (n + 1) * (n + 1));
  for (uint32_t v = 0; v < count; ++v) {
    ASSERT_EQ(std::memcmp(&out.vertices[size_t(out.indices[v]) * 8], &block[size_t(v) * 2], 8), 0) << v;
  }
}

}  // namespace
