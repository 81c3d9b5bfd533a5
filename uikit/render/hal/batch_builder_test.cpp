// The batch builder cutting pending batches into instanced, merged and single batches, giving
// them cache items, and stopping when the cache is full.

#include "uikit/render/hal/batch_builder.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/hal/test_memory_mesh_cache.h"
#include "uikit/render/mesh/fill_manager.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/primitive.h"
#include "uikit/render/mesh/test_mesh_provider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Calyxa::Render {
namespace {

// Each test gets a fresh memory mesh cache, a mesh cache HAL that points at it, one red fill and
// four meshes from the test provider. Every primitive built by Make is recorded so that TearDown
// can release it.
class BatchBuilderTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    identity.SetIdentity();
    cache = new Testing::MemoryMeshCache;
    hal = new Testing::MeshCacheHal;
    hal->Cache = cache;
    fills = new FillManager(GlobalHeap);
    fill = fills->MakeFill(FillData::ForColor(0xFFFF0000u), nullptr, nullptr, 0);
    // The letters passed to Make index this array, so 'A' is meshes[0] and 'D' is meshes[3].
    for (auto& m : meshes) m = Mesh::Create(&provider, identity, 0, 0, 0);
  }
  void TearDown() override {
    for (Primitive* p : primitives) p->Release();
    for (Mesh* m : meshes) m->Release();
    cache->EvictAll();
    delete cache;
    fill->Release();
    fills->Release();
    hal->Release();
    KitTest::TearDown();
  }
  // Each letter becomes one entry, inserted at its position in the string. For example, "ABA"
  // inserts meshes[0], meshes[1] and meshes[0] at indices 0, 1 and 2.
  Primitive* Make(const std::string& letters) {
    Primitive* p = Primitive::Create(fill);
    for (size_t i = 0; i < letters.size(); ++i) p->Insert(hal, uint32_t(i), meshes[letters[i] - 'A'], MatrixHandle());
    primitives.push_back(p);
    return p;
  }
  int Process(Primitive* p, BatchBuilder& builder, bool wait = false) {
    // The primitive is passed both as the item data and as the primitive, in the same way as the
    // queue entry {p, p} in the retry test.
    builder.Begin(hal, p, p, &cursor, cache);
    return builder.Process(wait);
  }
  // Gives one "type:count" word per batch. As the cases below show, 2 is instanced, 1 is merged, 0
  // is single and 4 is a batch that failed.
  static std::string Layout(Primitive* p) {
    std::string s;
    for (PrimitiveBatch* b = p->First(); b != p->End(); b = b->GetNext()) {
      if (!s.empty()) s += ' ';
      s += std::to_string(b->Type) + ":" + std::to_string(b->MeshCount);
    }
    return s;
  }

  Testing::TestMeshProvider provider;
  Matrix2x4 identity;
  Testing::MemoryMeshCache* cache = nullptr;
  Testing::MeshCacheHal* hal = nullptr;
  FillManager* fills = nullptr;
  PrimitiveFill* fill = nullptr;
  Mesh* meshes[4] = {};
  std::vector<Primitive*> primitives;
  BatchCursor cursor;
};

TEST_F(BatchBuilderTest, PendingRunsBecomeInstancedMergedOrSingleBatches) {
  struct Case {
    const char* letters;
    bool instancing;
    const char* expected;
  };
  // "ABAAAAAAB" traces as follows: A and B merge into one batch, the run of six A's is instanced,
  // and the last B is left alone. A run of three C's is too short and merges instead.
  const Case cases[] = {
      {"AAAAAAAAAA", true, "2:10"},   // a run of one mesh, at least T long
      {"AAAA", true, "2:4"},          // shorter than T, but all the pending batch holds
      {"ABCCC", true, "1:5"},         // a run shorter than T merges with the rest
      {"A", true, "0:1"},             // a single entry
      {"ABAAAAAAB", true, "1:2 2:6 0:1"},
      {"AAAAAAAAAA", false, "1:10"},  // without instancing, runs merge
      {"AB", false, "1:2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    // Sets whether the HAL offers an instanced format. Without it, even a long run of one mesh
    // becomes a merged batch.
    hal->Instancing = c.instancing;
    Primitive* p = Make(c.letters);
    BatchBuilder builder;
    EXPECT_EQ(Process(p, builder), 0);
    EXPECT_EQ(Layout(p), c.expected);
    for (PrimitiveBatch* b = p->First(); b != p->End(); b = b->GetNext()) {
      ASSERT_TRUE(b->GetCacheItem());
      // Every batch has to end up in the prepared list, and its format has to match its type.
      EXPECT_EQ(b->GetCacheItem()->GetListIndex(), uint32_t(MeshCacheLists::List_Prepared));
      const VertexFormat* expected = b->Type == PrimitiveBatch::Type_Instanced ? Testing::TestInstancedFormat()
                                     : b->Type == PrimitiveBatch::Type_Merged  ? Testing::TestBatchFormat()
                                                                               : Testing::TestSingleFormat();
      EXPECT_EQ(b->Format, expected);
    }
  }
}

TEST_F(BatchBuilderTest, RunsStopAtTheInstanceLimit) {
  // With a limit of 24, a run of 30 A's splits into 24 and 6. The remainder of 6 is still
  // instanced.
  hal->BatchLimit = 24;
  Primitive* p = Make(std::string(30, 'A'));
  BatchBuilder builder;
  EXPECT_EQ(Process(p, builder), 0);
  EXPECT_EQ(Layout(p), "2:24 2:6");
}

TEST_F(BatchBuilderTest, AMergedItemHoldsEveryMeshWithItsBatchIndexAndRebasedIndices) {
  Primitive* p = Make("AB");
  BatchBuilder builder;
  ASSERT_EQ(Process(p, builder), 0);
  auto* item = static_cast<Testing::MemoryMeshCache::Item*>(p->First()->GetCacheItem());
  ASSERT_TRUE(item);
  // The item holds two quads of four vertices each, and each vertex takes 16 bytes.
  ASSERT_EQ(item->Vertices.size(), 8u * 16);
  // Byte 12 of each vertex holds the index of that vertex's mesh within the batch.
  EXPECT_EQ(item->Vertices[12], 0) << "batch index of the first mesh";
  EXPECT_EQ(item->Vertices[4 * 16 + 12], 1) << "and of the second";
  float position[2];
  // The first 8 bytes of vertex 2 are its x and y as two floats.
  std::memcpy(position, item->Vertices.data() + 2 * 16, 8);
  EXPECT_EQ(position[0], 10.0f);
  EXPECT_EQ(position[1], 10.0f);
  uint16_t indices[12];
  std::memcpy(indices, item->Indices.data(), sizeof(indices));
  // The second quad's indices are shifted up by the 4 vertices of the first quad.
  const uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(indices[i], expected[i]) << i;
  // The item keeps one hold on mesh B.
  EXPECT_EQ(static_cast<Mesh*>(item->GetMesh(1))->GetHolderCount(), 1u);
}

// Two primitives with the same meshes in the same order reuse one cache item, so the second
// Process allocates nothing.
TEST_F(BatchBuilderTest, BatchesWithTheSameMeshesShareOneItem) {
  Primitive* first = Make("AB");
  Primitive* second = Make("AB");
  BatchBuilder builder;
  ASSERT_EQ(Process(first, builder), 0);
  const int allocations = cache->Allocations;
  ASSERT_EQ(Process(second, builder), 0);
  EXPECT_EQ(cache->Allocations, allocations);
  EXPECT_EQ(second->First()->GetCacheItem(), first->First()->GetCacheItem());
}

TEST_F(BatchBuilderTest, AFullCacheStopsPrepareAndTheRetrySkipsTheLookupOnce) {
  Primitive* p = Make("AAAAAAAAAA");
  // With a budget of zero, no item fits. Prepare then stops with EmitAndWait and sets Retry.
  cache->BudgetBytes = 0;
  RenderQueueProcessor* processor = hal->GetQueueProcessor();
  RenderQueueItem entry{p, p};
  EXPECT_EQ(p->Prepare(entry, processor, false), RenderQueueItem::Prepare_EmitAndWait);
  BatchBuilder& builder = processor->GetBatchBuilder();
  EXPECT_EQ(builder.Retry, 1u);
  const uint32_t lookups = builder.InstanceLookups;
  // An all-ones budget leaves room for anything.
  cache->BudgetBytes = ~uint64_t{0};
  EXPECT_EQ(p->Prepare(entry, processor, true), RenderQueueItem::Prepare_Done);
  EXPECT_EQ(builder.InstanceLookups, lookups) << "the retry went straight to the cache";
  EXPECT_EQ(builder.Retry, 0u);
  ASSERT_TRUE(p->First()->GetCacheItem());
  // Emission draws the prepared range once.
  p->Emit(entry, processor);
  ASSERT_EQ(hal->Drawn.size(), 1u);
  EXPECT_EQ(hal->Drawn[0].first, p->First());
  EXPECT_EQ(hal->Drawn[0].second, p->End());
  // The cursor already stands at the prepared end, so this second Emit draws nothing.
  p->Emit(entry, processor);
  EXPECT_EQ(hal->Drawn.size(), 1u);
}

// A mesh whose indices alone exceed the merge limit cannot join a merged batch. So AB gives two
// single batches.
TEST_F(BatchBuilderTest, AMeshPastTheMergeLimitsOnItsOwnIsDrawnAlone) {
  MeshCacheParams params;
  params.MergeBatchIndexLimit = 4;  // below one quad's six indices
  delete cache;
  cache = new Testing::MemoryMeshCache(params);
  hal->Cache = cache;
  Primitive* p = Make("AB");
  BatchBuilder builder;
  EXPECT_EQ(Process(p, builder), 0);
  EXPECT_EQ(Layout(p), "0:1 0:1");
}

TEST_F(BatchBuilderTest, AMeshThatCannotBeMadeGivesAFailedBatch) {
  // When the provider fails, every batch gets type 4 and no cache item, yet Process still reports
  // the primitive ready.
  provider.Fail = true;
  Primitive* p = Make("AB");
  BatchBuilder builder;
  EXPECT_EQ(Process(p, builder), 0);
  EXPECT_EQ(Layout(p), "4:1 4:1");
  EXPECT_EQ(p->First()->GetCacheItem(), nullptr);
}

}  // namespace
}  // namespace Calyxa::Render
