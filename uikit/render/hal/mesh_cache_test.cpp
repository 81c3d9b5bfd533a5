// The mesh cache base: how items age through the lists, how generation requests place meshes
// in the staging ring or in items of their own, and how the ring gives way.

#include "uikit/render/hal/mesh_cache.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/hal/mesh_generation_request.h"
#include "uikit/render/hal/render_sync.h"
#include "uikit/render/hal/test_memory_mesh_cache.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/test_mesh_provider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Calyxa::Render {
namespace {

using Testing::MemoryMeshCache;

// Each test gets a fresh MemoryMeshCache and an identity matrix; meshes made through NewMesh are
// kept so TearDown can release them.
class MeshCacheTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    identity.SetIdentity();
    cache = new MemoryMeshCache;
  }
  void TearDown() override {
    // Meshes are released first, then every item still on the lists is evicted, and only then is
    // the cache deleted.
    for (Mesh* m : meshes) m->Release();
    cache->EvictAll();
    delete cache;
    KitTest::TearDown();
  }
  Mesh* NewMesh() {
    meshes.push_back(Mesh::Create(&provider, identity, 0, 0, 0));
    return meshes.back();
  }
  MeshCacheItem* NewItem(uint32_t list, uint64_t bytes = 16) {
    MeshBase* one[1] = {NewMesh()};
    // The item enters the new list and becomes its mesh's holder when it is constructed;
    // MoveToList then puts it where the test wants it.
    auto* item = new MeshCacheItem(&cache->GetLists(), MeshCacheItem::Kind_MeshList, {one, 1, MeshListView::KeyOf(one, 1)}, bytes, 1, 1);
    cache->MoveToList(item, list);
    return item;
  }

  Testing::TestMeshProvider provider;
  Matrix2x4 identity;
  MemoryMeshCache* cache = nullptr;
  std::vector<Mesh*> meshes;
};

TEST_F(MeshCacheTest, EndFrameListsAgeTheFramesItems) {
  MeshCacheLists& lists = cache->GetLists();
  MeshCacheItem* prepared = NewItem(MeshCacheLists::List_Prepared, 10);
  MeshCacheItem* drawn = NewItem(MeshCacheLists::List_InUse, 20);
  MeshCacheItem* previous = NewItem(MeshCacheLists::List_PreviousFrame, 40);
  MeshCacheItem* older = NewItem(MeshCacheLists::List_LRU, 80);
  // Before ageing: prepared 10 bytes, in use 20, previous frame 40, older 80. Afterwards the
  // previous frame's list holds only the drawn item's 20, and the LRU list holds 80 + 40 + 10 =
  // 130.
  cache->EndFrameLists();
  EXPECT_TRUE(lists.IsEmpty(MeshCacheLists::List_Prepared));
  EXPECT_TRUE(lists.IsEmpty(MeshCacheLists::List_InUse));
  EXPECT_EQ(drawn->GetListIndex(), uint32_t(MeshCacheLists::List_PreviousFrame));
  EXPECT_EQ(lists.GetBytes(MeshCacheLists::List_PreviousFrame), 20u);
  // The least-recently-used list, oldest first: what it held, then the previous frame's, then
  // the items only prepared.
  EXPECT_EQ(lists.GetOldest(MeshCacheLists::List_LRU), older);
  EXPECT_EQ(MeshCacheLists::Newer(older), previous);
  EXPECT_EQ(MeshCacheLists::Newer(previous), prepared);
  EXPECT_EQ(lists.GetBytes(MeshCacheLists::List_LRU), 130u);
  // The ranks follow the items' new lists: the prepared item is now on the LRU list, rank 1, and
  // the drawn one on the previous frame's, rank 2.
  EXPECT_EQ(cache->GetListRank(prepared), 1u);
  EXPECT_EQ(cache->GetListRank(drawn), 2u);
}

TEST_F(MeshCacheTest, ListRanksAndHolderValues) {
  // Ranks by list index: new 0, prepared 4, in use 3, previous frame 2, LRU 1, pending free 0.
  const unsigned expected[6] = {0, 4, 3, 2, 1, 0};
  for (uint32_t list = 0; list < 6; ++list) {
    MeshCacheItem* item = NewItem(list);
    EXPECT_EQ(cache->GetListRank(item), expected[list]) << "list " << list;
  }
  Mesh* shared = NewMesh();
  EXPECT_EQ(shared->GetMaxHolderValue(), 0u);
  MeshBase* one[1] = {shared};
  auto* a = new MeshCacheItem(&cache->GetLists(), 0, {one, 1, MeshListView::KeyOf(one, 1)}, 16, 1, 1);
  auto* b = new MeshCacheItem(&cache->GetLists(), 0, {one, 1, MeshListView::KeyOf(one, 1)}, 16, 1, 1);
  cache->MoveToList(a, MeshCacheLists::List_LRU);
  cache->MoveToList(b, MeshCacheLists::List_InUse);
  // Two items hold the same mesh, one on the LRU list (rank 1) and one in use (rank 3); the mesh
  // reports the higher rank.
  EXPECT_EQ(shared->GetMaxHolderValue(), 3u);
  MeshCacheItem* found = cache->FindInstanceSet(one, 1, MeshListView::KeyOf(one, 1));
  EXPECT_TRUE(found == a || found == b) << "either holder shares";
  MeshBase* other[1] = {NewMesh()};
  // A one-mesh key comes from that mesh's address alone, so a different mesh looked up under it is
  // rejected by the mesh comparison.
  EXPECT_EQ(cache->FindInstanceSet(other, 1, MeshListView::KeyOf(one, 1)), nullptr) << "the key alone is not enough";
}

TEST_F(MeshCacheTest, EvictionLetsBatchesAndMeshesGoAndParksPendingItems) {
  // A stub sync whose fences stay pending until the first wait.
  class Sync : public RenderSync {
   public:
    bool IsPendingImpl(int, uint64_t, FenceFrame*) override { return pending; }
    bool WaitImpl(int, uint64_t, FenceFrame*) override {
      pending = false;
      return true;
    }
    uint64_t GetFence(int) override { return 1; }
    bool pending = true;
  };
  auto* sync = new Sync;
  sync->BeginFrame();
  MeshCacheItem* item = NewItem(MeshCacheLists::List_InUse);
  FenceHandle* fence = sync->InsertFence();
  // The item takes its own reference to the fence; the test releases its reference at the end.
  item->SetFence(fence);
  Mesh* mesh = static_cast<Mesh*>(item->GetMesh(0));
  // The base cache frees at once; the pending-free list is filled by the platform's Evict, so
  // the walk is checked here through the list operations.
  cache->MoveToList(item, MeshCacheLists::List_PendingFree);
  // Without waiting, an item whose fence is pending is passed over, and the walk still returns
  // false.
  EXPECT_FALSE(cache->GetLists().EvictPendingFree(nullptr, false));
  EXPECT_EQ(cache->GetLists().GetCount(MeshCacheLists::List_PendingFree), 1u) << "its fence is pending";
  // With waiting, the stub's Wait clears pending, so the item is evicted and, as its mesh's only
  // holder, lets the mesh go.
  cache->GetLists().EvictPendingFree(nullptr, true);
  EXPECT_EQ(cache->GetLists().GetCount(MeshCacheLists::List_PendingFree), 0u) << "waited for, then evicted";
  EXPECT_EQ(mesh->GetHolderCount(), 0u);
  EXPECT_EQ(provider.Evictions, 1) << "the mesh without holders went back to its provider";
  fence->Release();
  sync->ReleaseAll();
  sync->Release();
}

TEST_F(MeshCacheTest, AStagingReservationOverHalfTheRingFailsAtOnce) {
  StagingBuffer& ring = cache->GetStaging();
  ASSERT_EQ(ring.GetSize(), MeshCacheParams{}.StagingBytes);
  // More than half the ring is refused outright; exactly half fits at offset 0 of the empty ring.
  EXPECT_EQ(ring.Reserve(ring.GetSize() / 2 + 1), StagingBuffer::kFailed);
  EXPECT_EQ(ring.Reserve(ring.GetSize() / 2), 0u);
}

TEST_F(MeshCacheTest, TheRingDropsTheOldestAndMovesOnesInUse) {
  StagingBuffer& ring = cache->GetStaging();
  ASSERT_TRUE(ring.Create(GlobalHeap, 1024));
  Mesh* a = NewMesh();
  Mesh* b = NewMesh();
  Mesh* c = NewMesh();
  ASSERT_TRUE(ring.Allocate(a, 20, 12, 24));  // 288 bytes
  ASSERT_TRUE(ring.Allocate(b, 20, 12, 24));  // at 288
  // b's bytes get a pattern so the move can be checked afterwards.
  std::memset(ring.GetData() + b->GetCacheData().StagingOffset, 0xB5, b->GetCacheData().StagingSize);
  b->GetCacheData().StagingUseCount = 1;  // b is being merged
  ASSERT_TRUE(ring.Allocate(c, 30, 12, 24));  // 416 bytes: fits after b
  // c follows a and b: 288 + 288 = 576.
  EXPECT_EQ(c->GetCacheData().StagingOffset, 576u);
  Mesh* d = NewMesh();
  // No room after c: a (oldest, idle) is dropped, then b (in use) moves down behind c.
  ASSERT_TRUE(ring.Allocate(d, 20, 12, 100));
  EXPECT_EQ(a->GetCacheData().StagingOwner, nullptr);
  EXPECT_EQ(b->GetCacheData().StagingOwner, &ring);
  EXPECT_EQ(ring.GetData()[b->GetCacheData().StagingOffset], 0xB5) << "its data moved with it";
  EXPECT_EQ(ring.GetData()[b->GetCacheData().StagingIndexStart], 0xB5);
  // With every allocation in use and no room left, the search ends after one rotation.
  for (Mesh* m : {b, c, d}) m->GetCacheData().StagingUseCount = 1;
  Mesh* e = NewMesh();
  EXPECT_FALSE(ring.Allocate(e, 40, 12, 0));
  b->GetCacheData().StagingUseCount = 0;
  c->GetCacheData().StagingUseCount = 0;
  d->GetCacheData().StagingUseCount = 0;
}

TEST_F(MeshCacheTest, MeshesGoToTheRingOrToItemsOfTheirOwn) {
  using Testing::TestBatchFormat;
  using Testing::TestSingleFormat;
  // Two quads give 8 vertices and 12 indices, few enough for the staging ring.
  provider.Quads = 2;
  Mesh* small = NewMesh();
  EXPECT_EQ(GenerateMesh(cache, nullptr, small, GetDefaultVertexFormat(), TestSingleFormat(), TestBatchFormat(), false),
            MeshGenerationRequest::Status_Staged);
  EXPECT_EQ(small->GetCacheData().VertexCount, 8u);
  EXPECT_EQ(small->GetCacheData().StagingIndexCount, 12u);
  const auto* staged = reinterpret_cast<const Testing::ShapeVertex*>(cache->GetStaging().GetData() + small->GetCacheData().StagingOffset);
  EXPECT_EQ(staged[5].X, 20) << "written as the provider gave it";
  // 8192 / 16 bytes of the merged format = 512 vertices at most: 129 quads are 516 vertices.
  provider.Quads = 129;
  Mesh* large = NewMesh();
  EXPECT_EQ(GenerateMesh(cache, nullptr, large, GetDefaultVertexFormat(), TestSingleFormat(), TestBatchFormat(), false),
            MeshGenerationRequest::Status_OwnItem);
  // Too large to merge, the mesh is marked not mergeable and gets no ring space, and its own item
  // goes straight to the in-use list.
  EXPECT_TRUE(large->GetCacheData().NotMergeable);
  EXPECT_EQ(large->GetCacheData().StagingOwner, nullptr);
  MeshCacheItem* own = MeshCache::FindOwnItem(large);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->GetListIndex(), uint32_t(MeshCacheLists::List_InUse));
  auto* item = static_cast<MemoryMeshCache::Item*>(own);
  float position[2];
  std::memcpy(position, item->Vertices.data() + 12 * 2, 8);
  EXPECT_EQ(position[0], 10.0f) << "converted to the single-draw format";
  EXPECT_EQ(position[1], 10.0f);
  // Made again later, it never goes to the ring.
  provider.Quads = 1;
  // Even with one quad, once its item is evicted, the mesh gets an item of its own again.
  cache->Evict(own, nullptr, nullptr);
  EXPECT_EQ(GenerateMesh(cache, nullptr, large, GetDefaultVertexFormat(), TestSingleFormat(), TestBatchFormat(), false),
            MeshGenerationRequest::Status_OwnItem);
  // A full cache reports no room, which the batch builder retries.
  cache->BudgetBytes = 0;
  // With a budget of 0 bytes, the evicted mesh cannot get a new item.
  cache->Evict(MeshCache::FindOwnItem(large), nullptr, nullptr);
  EXPECT_EQ(GenerateMesh(cache, nullptr, large, GetDefaultVertexFormat(), TestSingleFormat(), TestBatchFormat(), false),
            MeshGenerationRequest::Status_NoRoom);
  provider.Fail = true;
  Mesh* failed = NewMesh();
  // A failing provider yields the partial status and marks the mesh failed.
  EXPECT_EQ(GenerateMesh(cache, nullptr, failed, GetDefaultVertexFormat(), TestSingleFormat(), TestBatchFormat(), false),
            MeshGenerationRequest::Status_Partial);
  EXPECT_TRUE(failed->GetCacheData().Failed);
}

TEST_F(MeshCacheTest, WritesOutsideTheBegunCountsAreDropped) {
  Mesh* mesh = NewMesh();
  MeshRequest request(cache, false, mesh, GetDefaultVertexFormat(), Testing::TestSingleFormat(), Testing::TestBatchFormat());
  // The request is begun for 4 vertices and 6 indices, which sizes the mesh's staging allocation.
  ASSERT_TRUE(request.Begin(4, 6));
  const uint64_t end = mesh->GetCacheData().StagingOffset + mesh->GetCacheData().StagingSize;
  // Sixteen sentinel bytes just past the allocation must survive the out-of-range writes below.
  std::memset(cache->GetStaging().GetData() + end, 0x5A, 16);
  Testing::ShapeVertex v[8] = {};
  request.WriteVertices(v, 2, 4);  // past the fourth vertex
  const uint16_t indices[8] = {};
  request.WriteIndices(indices, 0, 8);
  EXPECT_EQ(cache->GetStaging().GetData()[end], 0x5A);
}

TEST_F(MeshCacheTest, AComplexMeshLaysItsLayersOutInOneItem) {
  auto* fills = new FillManager(GlobalHeap);
  ComplexMesh* mesh = ComplexMesh::Create(&provider, fills, identity, 0, 0, 0);
  // The first layer has 4 vertices and 6 indices, the second 3 and 3.
  const ComplexLayerDesc layers[2] = {{4, 6, GetDefaultVertexFormat(), 1, 0, 0, 0}, {3, 3, GetDefaultVertexFormat(), 2, 0, 0, 0}};
  ComplexMeshRequest request(nullptr, mesh, cache, false);
  // Beginning the request makes one item of the complex kind and sets it as the mesh's cache item.
  ASSERT_TRUE(request.Begin(layers, 2, identity));
  MeshCacheItem* item = mesh->GetCacheItem();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetKind(), uint32_t(MeshCacheItem::Kind_Complex));
  const uint16_t second[3] = {0, 1, 2};
  // The second layer's indices, written with layer index 1, land after the first layer's six, so
  // written[8] is its third index.
  request.WriteIndices(second, 0, 3, 1);
  const auto* written = reinterpret_cast<const uint16_t*>(static_cast<MemoryMeshCache::Item*>(item)->Indices.data());
  EXPECT_EQ(written[6 + 2], 2) << "after the first layer's six indices";
  EXPECT_TRUE(cache->PrepareComplexMesh(nullptr, mesh, false));
  EXPECT_EQ(item->GetListIndex(), uint32_t(MeshCacheLists::List_Prepared));
  mesh->Release();
  EXPECT_EQ(cache->GetLists().GetCount(MeshCacheLists::List_Prepared), 0u) << "the mesh took its item with it";
  fills->Release();
}

}  // namespace
}  // namespace Calyxa::Render
