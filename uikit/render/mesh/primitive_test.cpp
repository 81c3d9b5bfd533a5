// Primitives: how inserting, replacing and removing entries keeps the batch list consistent;
// and complex meshes laying out their fill layers.

#include "uikit/render/mesh/primitive.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/hal/mesh_cache.h"
#include "uikit/render/image/test_memory_textures.h"
#include "uikit/render/mesh/fill_manager.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/test_mesh_provider.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Render {
namespace {

// Holds one solid-colour fill and meshes A to D. The fixture keeps one reference on each mesh, so
// a count of 2 means exactly one entry holds it. TearDown releases the primitive before the
// meshes, so the entries give back their references while the meshes still live.
class PrimitiveTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    Calyxa::Testing::KitTest::SetUp();
    identity.SetIdentity();
    fills = new FillManager(GlobalHeap);
    fill = fills->MakeFill(FillData::ForColor(0xFFFF0000u), nullptr, nullptr, 0);
    primitive = Primitive::Create(fill);
    for (auto& m : meshes) m = Mesh::Create(&provider, identity, 0, 0, 0);
  }
  void TearDown() override {
    primitive->Release();
    for (Mesh* m : meshes) m->Release();
    fill->Release();
    fills->Release();
    Calyxa::Testing::KitTest::TearDown();
  }
  // Entries of the given meshes (by letter), cut into batches of (type, count).
  void Build(const std::string& letters, const std::vector<std::pair<int32_t, uint32_t>>& batches) {
    // The inserts leave their own pending batches. These are all destroyed and replaced by the
    // requested layout, with starts accumulating from 0. The counts must sum to letters.size().
    for (size_t i = 0; i < letters.size(); ++i) primitive->Insert(nullptr, uint32_t(i), meshes[letters[i] - 'A'], MatrixHandle());
    while (primitive->First() != primitive->End()) primitive->First()->Destroy();
    uint32_t start = 0;
    for (auto [type, count] : batches) {
      primitive->LinkBefore(PrimitiveBatch::Create(primitive, type, start, count), primitive->End());
      start += count;
    }
  }
  // "type:count" of every batch, in order.
  std::string Layout() const {
    std::string s;
    for (PrimitiveBatch* b = primitive->First(); b != primitive->End(); b = b->GetNext()) {
      if (!s.empty()) s += ' ';
      // Types print as their enum values: 0 Single, 1 Merged, 2 Instanced, 3 Pending. For example,
      // "1:2 3:1" is a merged batch of two followed by a pending batch of one.
      s += std::to_string(b->Type) + ":" + std::to_string(b->MeshCount);
    }
    return s;
  }

  Testing::TestMeshProvider provider;
  Matrix2x4 identity;
  FillManager* fills = nullptr;
  PrimitiveFill* fill = nullptr;
  Primitive* primitive = nullptr;
  Mesh* meshes[4] = {};
};

constexpr int32_t S = PrimitiveBatch::Type_Single, M = PrimitiveBatch::Type_Merged, I = PrimitiveBatch::Type_Instanced,
                  P = PrimitiveBatch::Type_Pending;

TEST_F(PrimitiveTest, InsertsGrowPendingBatchesOrMakeNewOnes) {
  // With no batches at all, index 0 equals the entry count, so a new pending batch of one is made
  // and A's count rises to 2.
  EXPECT_TRUE(primitive->Insert(nullptr, 0, meshes[0], MatrixHandle()));
  EXPECT_EQ(Layout(), "3:1");
  EXPECT_EQ(meshes[0]->GetRefCount(), 2);
  // Index 5 is past the single entry, so Insert refuses before changing anything.
  EXPECT_FALSE(primitive->Insert(nullptr, 5, meshes[0], MatrixHandle())) << "past the end";
  EXPECT_EQ(primitive->GetEntryCount(), 1u);
}

TEST_F(PrimitiveTest, InsertsFollowTheBatchRules) {
  struct Case {
    const char* name;
    std::string letters;
    std::vector<std::pair<int32_t, uint32_t>> batches;
    uint32_t index;
    char mesh;
    const char* expected;
  };
  // In the first case the insert grows the preceding pending batch to 3 instead of making a new
  // one. The fourth case stays instanced because entry 0 is also A and 4 is within the no-HAL
  // limit of 24. The fifth goes pending because B differs, and the last appends a pending batch
  // after the single one.
  const Case cases[] = {
      {"at the start of a batch after a pending one", "AABBB", {{P, 2}, {M, 3}}, 2, 'C', "3:3 1:3"},
      {"at the start of a batch after a merged one", "AABBB", {{M, 2}, {M, 3}}, 2, 'C', "1:2 3:1 1:3"},
      {"inside a merged batch", "ABCD", {{M, 4}}, 2, 'A', "3:5"},
      {"the same mesh into an instanced batch", "AAA", {{I, 3}}, 1, 'A', "2:4"},
      {"another mesh into an instanced batch", "AAA", {{I, 3}}, 1, 'B', "3:4"},
      {"at the end after a single batch", "A", {{S, 1}}, 1, 'B', "0:1 3:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing every entry also destroys every batch, so each case starts empty. On the first pass
    // the count is 0 and RemoveRange returns at once.
    primitive->RemoveRange(0, uint32_t(primitive->GetEntryCount()));
    Build(c.letters, c.batches);
    ASSERT_TRUE(primitive->Insert(nullptr, c.index, meshes[c.mesh - 'A'], MatrixHandle()));
    EXPECT_EQ(Layout(), c.expected);
    EXPECT_EQ(primitive->GetMesh(c.index), meshes[c.mesh - 'A']);
  }
}

TEST_F(PrimitiveTest, AnInstancedBatchStaysInstancedUpToTheLimit) {
  // Inserting another A into 23 instances reaches 24, equal to the limit, and stays instanced; the
  // next insert makes 25 and goes pending.
  Build(std::string(23, 'A'), {{I, 23}});
  ASSERT_TRUE(primitive->Insert(nullptr, 1, meshes[0], MatrixHandle()));
  EXPECT_EQ(Layout(), "2:24");
  ASSERT_TRUE(primitive->Insert(nullptr, 5, meshes[0], MatrixHandle()));
  EXPECT_EQ(Layout(), "3:25");
}

TEST_F(PrimitiveTest, RemovalsShortenFreeAndSendBatchesBackToPending) {
  struct Case {
    const char* name;
    std::string letters;
    std::vector<std::pair<int32_t, uint32_t>> batches;
    uint32_t start, count;
    const char* expected;
  };
  // The middle case shrinks the one batch from 10 to 7, which goes pending. "across batches"
  // shortens the first batch to 2, destroys the single, and shortens the last to 2. "a whole
  // batch" leaves the second batch merged and untouched. The instanced batch keeps its type at 2.
  // "past the end" clamps 10 to the 2 entries left after index 1.
  const Case cases[] = {
      {"the middle of a merged batch", "ABCDABCDAB", {{M, 10}}, 3, 3, "3:7"},
      {"across batches", "ABCDABCD", {{M, 3}, {S, 1}, {M, 4}}, 2, 4, "3:2 3:2"},
      {"a whole batch", "ABCD", {{M, 2}, {M, 2}}, 0, 2, "1:2"},
      {"entries of an instanced batch", "AAAAB", {{I, 4}, {S, 1}}, 1, 2, "2:2 0:1"},
      {"past the end", "ABC", {{M, 3}}, 1, 10, "3:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    primitive->RemoveRange(0, uint32_t(primitive->GetEntryCount()));
    Build(c.letters, c.batches);
    primitive->RemoveRange(c.start, c.count);
    EXPECT_EQ(Layout(), c.expected);
    uint32_t sum = 0;
    // Every edit must keep this invariant: the batch counts add up to the entry count.
    for (PrimitiveBatch* b = primitive->First(); b != primitive->End(); b = b->GetNext()) sum += b->MeshCount;
    EXPECT_EQ(sum, primitive->GetEntryCount());
  }
  // The one entry left (A) holds its mesh; the removed entries let theirs go.
  EXPECT_EQ(meshes[0]->GetRefCount(), 2);
  EXPECT_EQ(meshes[1]->GetRefCount(), 1);
}

TEST_F(PrimitiveTest, StartIndicesCatchUpAtTheNextTotalsQuery) {
  provider.Quads = 2;
  // Build sets the starts to 0, 4 and 7; UpdateStartIndices then marks every start as current.
  Build("ABCDABCDAB", {{M, 4}, {M, 3}, {M, 3}});
  primitive->UpdateStartIndices();
  PrimitiveBatch* last = primitive->Last();
  EXPECT_EQ(last->StartIndex, 7u);
  // Removing entry 5 shortens the middle batch to 2 and lowers the first dirty index to 5, but the
  // last batch's StartIndex is left at 7.
  primitive->RemoveRange(5, 1);
  EXPECT_EQ(last->StartIndex, 7u) << "not before it is needed";
  meshes[1]->GetCacheData().VertexCount = 8;
  meshes[1]->GetCacheData().IndexCount = 12;
  uint32_t vertices = 0, indices = 0;
  // GetTotals refreshes the starts: 9 entries minus the last batch's 3 gives 6, and 6 minus 2
  // gives 4 for the middle batch.
  last->GetTotals(&vertices, &indices);
  EXPECT_EQ(last->StartIndex, 6u);
  // Entries 6..8 are D, A, B once B at 5 went; only B has data.
  EXPECT_EQ(vertices, 8u);
  EXPECT_EQ(indices, 12u);
  PrimitiveBatch* middle = last->GetPrev();
  middle->GetTotals(&vertices, &indices);
  EXPECT_EQ(middle->StartIndex, 4u);
  EXPECT_EQ(vertices, 0u) << "A and C";
}

TEST_F(PrimitiveTest, ReplacingAMeshSendsItsBatchBackToPending) {
  Build("ABAB", {{M, 2}, {M, 2}});
  // Entry 2 already holds A, so SetMesh returns before touching counts or batches.
  primitive->SetMesh(2, meshes[0]);
  EXPECT_EQ(Layout(), "1:2 1:2") << "the same mesh changes nothing";
  // Entry 3 lies in the second batch (running end 4 > 3), so only that batch goes pending. B drops
  // to one entry reference and C gains one.
  primitive->SetMesh(3, meshes[2]);
  EXPECT_EQ(Layout(), "1:2 3:2");
  EXPECT_EQ(meshes[1]->GetRefCount(), 2);
  EXPECT_EQ(meshes[2]->GetRefCount(), 2);
}

TEST_F(PrimitiveTest, ComplexMeshLayersFollowEachOther) {
  // Layers of 10, 4 and 3 vertices with 30, 12 and 6 indices put the index starts at 0, 30 and 42.
  // The third layer's vertices follow 14 earlier vertices, taken at 12 bytes each.
  auto* mesh = ComplexMesh::Create(&provider, fills, identity, 0, 0, 0);
  const ComplexLayerDesc layers[3] = {
      {10, 30, GetDefaultVertexFormat(), 1, 0, 0, 0},
      {4, 12, GetDefaultVertexFormat(), 2, 0, 0, 0},
      {3, 6, GetDefaultVertexFormat(), 3, 0, 0, 0},
  };
  Matrix2x4 meshMatrix{{{2, 0, 0, 1}, {0, 3, 0, 2}}};
  provider.FillMatrices = {Matrix2x4{{{1, 2, 0, 3}, {4, 5, 0, 6}}}};
  uint64_t vertexBytes = 0;
  uint32_t vertexCount = 0, indexCount = 0;
  ASSERT_TRUE(mesh->InitFills(nullptr, layers, 3, meshMatrix, &vertexBytes, &vertexCount, &indexCount));
  EXPECT_EQ(mesh->GetFillRecord(0).StartIndex, 0u);
  EXPECT_EQ(mesh->GetFillRecord(1).StartIndex, 30u);
  EXPECT_EQ(mesh->GetFillRecord(2).StartIndex, 42u);
  EXPECT_EQ(mesh->GetFillRecord(2).VertexOffset, 14u * 12);
  EXPECT_EQ(vertexBytes, 17u * 12);
  EXPECT_EQ(vertexCount, 17u);
  EXPECT_EQ(indexCount, 48u);
  EXPECT_EQ(mesh->GetFillRecord(1).Fill->GetColor(), 0xFF000002u) << "the layer's style A";
  // Fill matrix = style matrix x mesh matrix, by hand: x' = (1*2, 2*3, 0, 1*1 + 2*2 + 3).
  ASSERT_EQ(mesh->GetFillMatrixCount(), 1u);
  const Matrix2x4& f = mesh->GetFillMatrices()[0];
  EXPECT_FLOAT_EQ(f.M[0][0], 2);
  EXPECT_FLOAT_EQ(f.M[0][1], 6);
  EXPECT_FLOAT_EQ(f.M[0][3], 8);
  // The second row works out as (4*2, 5*3, 0, 4*1 + 5*2 + 6) = (8, 15, 0, 20).
  EXPECT_FLOAT_EQ(f.M[1][0], 8);
  EXPECT_FLOAT_EQ(f.M[1][1], 15);
  EXPECT_FLOAT_EQ(f.M[1][3], 4 + 10 + 6);
  EXPECT_TRUE(mesh->UpdateFills(nullptr));
  mesh->Release();
}

TEST_F(PrimitiveTest, ShrinkingFillRecordsReleasesTheDroppedFills) {
  auto* mesh = ComplexMesh::Create(&provider, fills, identity, 0, 0, 0);
  // Ten layers of the same style share one fill, and each record holds a reference on it, so
  // cutting to 3 records drops exactly 7.
  std::vector<ComplexLayerDesc> layers(10, ComplexLayerDesc{3, 3, GetDefaultVertexFormat(), 7, 0, 0, 0});
  uint64_t bytes = 0;
  uint32_t vertices = 0, indices = 0;
  ASSERT_TRUE(mesh->InitFills(nullptr, layers.data(), 10, identity, &bytes, &vertices, &indices));
  PrimitiveFill* shared = mesh->GetFillRecord(0).Fill;
  const int32_t before = shared->GetRefCount();
  ASSERT_TRUE(mesh->ResizeFills(3));
  EXPECT_EQ(shared->GetRefCount(), before - 7);
  mesh->Release();
}

}  // namespace
}  // namespace Calyxa::Render
