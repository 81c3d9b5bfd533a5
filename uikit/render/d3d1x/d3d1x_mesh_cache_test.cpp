// The GPU mesh cache on the real driver (Mesa's llvmpipe headless): each scenario runs in a
// child process with a kit heap of its own, because the driver keeps threads and allocations
// until the process ends.

#include "uikit/render/d3d1x/d3d1x_mesh_cache.h"

#include "platform/gpu/gpu_device.h"
#include "platform/scoped_environment.h"
#include "platform/window/platform_window.h"
#include "uikit/kernel/test_support.h"
#include "uikit/render/hal/render_sync.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Calyxa::Render::D3D1x {
namespace {

// A failed check returns the message with the condition's text; a scenario returns an empty string
// only on success.
#define CACHE_CHECK(condition, message)                                  \
  do {                                                                   \
    if (!(condition)) return std::string(message) + " (" #condition ")"; \
  } while (false)

// Fences the test passes by hand.
class HandSync : public Render::RenderSync {
 public:
  // A fence counts as pending until completed reaches it, so the test decides when the GPU is done
  // by setting completed.
  bool IsPendingImpl(int, uint64_t fence, FenceFrame*) override { return fence > completed; }
  bool WaitImpl(int, uint64_t fence, FenceFrame*) override {
    // A wait always succeeds at once, marking the fence and every earlier one complete.
    if (fence > completed) completed = fence;
    return true;
  }
  // Each fence gets the next number, starting at 1.
  uint64_t GetFence(int) override { return ++issued; }
  uint64_t issued = 0, completed = 0;
};

// A device on an offscreen window, and the kit running on its own allocator.
struct GpuHarness {
  Calyxa::Testing::CountingSysAlloc sysAlloc;
  PlatformWindow window;
  GpuDevice device;
  // Returns an empty string on success, or which step failed.
  std::string Open() {
    if (!System::Init(&sysAlloc)) return "kit";
    if (!window.Create("mesh cache test", 64, 64, 16, 16)) return "window: " + window.GetError();
    if (!device.Create(window, 64, 64)) return "device: " + device.GetError();
    return "";
  }
};

// An item with no meshes: the cache's ranges alone.
MeshCacheItem* Alloc(MeshCache& cache, uint64_t vertexBytes, uint32_t indexCount, int* result = nullptr) {
  Render::MeshCacheItem* item = nullptr;
  // Kind 0, no meshes and no waiting. The vertex count assumes 8-byte vertices of two floats.
  const int r = cache.AllocCacheItem(&item, 0, MeshListView{}, vertexBytes, uint32_t(vertexBytes / 8), indexCount, false);
  if (result) *result = r;
  return static_cast<MeshCacheItem*>(item);
}

std::string SetsAndLimitsScenario() {
  GpuHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    MeshCache cache(GlobalHeap, MeshCacheParams{});
    CACHE_CHECK(cache.Initialize(&h.device), "initialise");
    // Default parameters reserve one buffer per set during Initialize.
    CACHE_CHECK(cache.GetVertexSet().GetBufferCount() == 1 && cache.GetIndexSet().GetBufferCount() == 1, "one reserved buffer each");
    // VertexPart of 0x300000: 0x30000 units × 5 / 9 = 109226 units, which is 0x1AAAA0 bytes.
    // IndexPart is the remaining 0x155560.
    CACHE_CHECK(cache.GetVertexSet().GetSlot(0)->Size == 0x1AAAA0, "5/9 of 3 MiB for vertices");
    CACHE_CHECK(cache.GetIndexSet().GetSlot(0)->Size == 0x155560, "the rest for indices");
    CACHE_CHECK(cache.GetInstanceQuadBuffer() && cache.GetInstanceQuadBuffer()->GetSize() == 1728, "the instancing quads");
    // The computed staging minimum is 57344 bytes, below 0x200000, so the larger value is kept.
    CACHE_CHECK(cache.GetStaging().GetSize() == 0x200000, "staging at least 2 x 16384 + 4 x 6144");

    // Over the set's share of a chunk: no buffer is made for it, and it fails for good.
    int result = -1;
    // One 16-byte unit over both the chunk share and the reserved vertex part.
    CACHE_CHECK(!Alloc(cache, 0x1AAAA0 + 16, 6, &result) && result == MeshCache::Alloc_Failed, "too large for any buffer");
    // 0x155560 / 2 + 8 indices at 2 bytes each is 0x155560 + 16 bytes, one unit over the index
    // bound.
    CACHE_CHECK(!Alloc(cache, 64, 0x155560 / 2 + 8, &result) && result == MeshCache::Alloc_Failed, "too many indices");
    CACHE_CHECK(cache.GetVertexSet().GetBufferCount() == 1, "and nothing created");

    // Two items in one buffer: one map per buffer in a lock period.
    MeshCacheItem* a = Alloc(cache, 64, 6);
    MeshCacheItem* b = Alloc(cache, 64, 6);
    CACHE_CHECK(a && b && a->VertexBuffer == b->VertexBuffer && a->VertexOffset != b->VertexOffset, "two items");
    uint8_t* v = nullptr;
    uint8_t* i = nullptr;
    CACHE_CHECK(cache.LockItemBuffers(a, &v, &i) && cache.LockItemBuffers(b, &v, &i), "locked");
    // The second item reuses both mappings of the first.
    CACHE_CHECK(cache.MapCount == 2, "one vertex and one index map, not four");
    CACHE_CHECK(cache.IsLocked(), "locked until unlocked");
    cache.UnlockBuffers();
    CACHE_CHECK(!cache.IsLocked() && !a->VertexBuffer->Mapped, "unlocked");

    MeshCacheParams params;
    params.BatchInstanceLimit = 0;
    CACHE_CHECK(cache.SetParams(params) && cache.GetParams().BatchInstanceLimit == 1, "0 becomes 1");
    params.BatchInstanceLimit = 100;
    CACHE_CHECK(cache.SetParams(params) && cache.GetParams().BatchInstanceLimit == 24, "100 becomes 24");
    // InFlightEvictBytes is forced whatever the parameters carry.
    CACHE_CHECK(cache.GetParams().InFlightEvictBytes == 0x40000, "forced");
  }
  {
    MeshCache low(GlobalHeap, MeshCacheParams{});
    CACHE_CHECK(low.Initialize(&h.device, 1) && low.GetParams().InstancingThreshold == 0, "no instancing below shader level 2");
  }
  {
    // The 257th buffer of a set is refused.
    MeshBufferSet set(GlobalHeap, false);
    // A bare set, outside any cache, exercises the buffer-count limit.
    for (int n = 0; n < 256; ++n) CACHE_CHECK(set.CreateBuffer(16, MeshBuffer::Kind_OnDemand, &h.device), "buffer " + std::to_string(n));
    CACHE_CHECK(!set.CreateBuffer(16, MeshBuffer::Kind_OnDemand, &h.device), "the 257th");
    CACHE_CHECK(set.AllocatedBytes == 256 * 16, "sizes counted");
  }
  // Checked after the cache's scope closes, so its destructor's Reset must have released every
  // buffer, the quads and the staging.
  CACHE_CHECK(GpuObject::GetLiveCount() == 0, "every GPU object released");
  h.device.Destroy();
  System::Destroy();
  return "";
}

std::string GivingBuffersBackScenario() {
  GpuHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  auto* sync = new HandSync;
  {
    MeshCacheParams params;
    params.ReserveBytes = params.ChunkBytes = 0x90000;  // 0x50000 vertex, 0x40000 index bytes
    MeshCache cache(GlobalHeap, params);
    CACHE_CHECK(cache.Initialize(&h.device), "initialise");
    // 0x40000 of the reserved 0x50000 vertex buffer leaves only 0x10000, too little for b.
    MeshCacheItem* a = Alloc(cache, 0x40000, 6);
    MeshCacheItem* b = Alloc(cache, 0x20000, 6);
    CACHE_CHECK(a && b && b->VertexBuffer != a->VertexBuffer, "b needs a buffer made on demand");
    CACHE_CHECK(b->VertexBuffer->BufferKind == MeshBuffer::Kind_OnDemand && cache.GetOnDemandCount() == 1, "on demand");
    CACHE_CHECK(b->VertexBuffer->Size == 0x50000, "the set's share of a chunk");
    cache.MoveToList(a, MeshCacheLists::List_InUse);
    cache.MoveToList(b, MeshCacheLists::List_InUse);
    sync->BeginFrame();
    FenceHandle* fence = sync->InsertFence();
    // Only b is fenced, so a can be evicted outright later while b has to wait.
    b->SetFence(fence);
    fence->Release();
    // The lock period ends before EndFrame, as a frame would end it.
    cache.UnlockBuffers();
    cache.EndFrame();
    CACHE_CHECK(cache.GetOnDemandCount() == 1, "excess below a chunk: nothing given back");
    // With a gone the excess passes a chunk: b's buffer goes, but b's fence is pending.
    cache.Evict(a, nullptr, nullptr);
    cache.EndFrame();
    CACHE_CHECK(cache.GetOnDemandCount() == 0 && cache.GetDestroyLaterCount() == 1, "kept until the GPU is done");
    // The on-demand vertex buffer has left the set already; only the reserved 0x50000 remains
    // counted.
    CACHE_CHECK(cache.GetVertexSet().AllocatedBytes == 0x50000, "out of the set at once");
    CACHE_CHECK(cache.GetLists().GetCount(MeshCacheLists::List_PendingFree) == 1, "b waits on the pending-free list");
    cache.EndFrame();
    CACHE_CHECK(cache.GetDestroyLaterCount() == 1, "still pending");
    // Marks every issued fence complete, as if the GPU had caught up.
    sync->completed = sync->issued;
    cache.EndFrame();
    CACHE_CHECK(cache.GetDestroyLaterCount() == 0, "destroyed once its fence passed");
    CACHE_CHECK(cache.GetLists().GetCount(MeshCacheLists::List_PendingFree) == 0, "and b freed");
    MeshCacheStats stats;
    cache.GetStats(&stats);
    // All 0x50000 bytes of the reserved buffer are free once both items are gone.
    CACHE_CHECK(stats.VertexBytes == 0x50000 && stats.VertexFreeBytes == 0x50000, "all free again");
  }
  sync->ReleaseAll();
  sync->Release();
  CACHE_CHECK(GpuObject::GetLiveCount() == 0, "every GPU object released");
  h.device.Destroy();
  System::Destroy();
  return "";
}

const char* const kCacheTestVertex = R"(#version 450 core
layout(location = 0) in vec2 inPosition;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(inPosition, 0.5, 1.0); }
)";

const char* const kCacheTestPixel = R"(#version 450 core
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(1.0, 0.0, 0.0, 1.0); }
)";

std::string DrawsWhatItHoldsScenario() {
  GpuHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    MeshCache cache(GlobalHeap, MeshCacheParams{});
    CACHE_CHECK(cache.Initialize(&h.device), "initialise");
    // A filler item first, so that the drawn one starts past offset 0 in both buffers.
    CACHE_CHECK(Alloc(cache, 48, 3), "filler");
    MeshCacheItem* item = Alloc(cache, 4 * 8, 6);
    // The filler's 48 vertex bytes put the item at 48. Its 3 indices take 6 bytes, rounded up to
    // 16, so the item's indices start at 16.
    CACHE_CHECK(item && item->VertexOffset == 48 && item->IndexOffset == 16, "placed after the filler");
    uint8_t* v = nullptr;
    uint8_t* i = nullptr;
    CACHE_CHECK(cache.LockItemBuffers(item, &v, &i), "locked");
    // The left half of the frame, as two triangles clockwise (front-facing by Direct3D's rule).
    const float quad[8] = {-1, -1, 0, -1, 0, 1, -1, 1};
    // The indices are relative to the item's first vertex, since the vertex buffer is bound at the
    // item's offset.
    const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    std::memcpy(v, quad, sizeof(quad));
    std::memcpy(i, indices, sizeof(indices));
    cache.UnlockBuffers();

    GpuProgram* vertex = nullptr;
    GpuProgram* pixel = nullptr;
    CACHE_CHECK(h.device.CreateProgram(GpuStage::kVertex, &kCacheTestVertex, 1, &vertex), h.device.GetError());
    CACHE_CHECK(h.device.CreateProgram(GpuStage::kPixel, &kCacheTestPixel, 1, &pixel), h.device.GetError());
    GpuVertexAttribute attribute;
    attribute.components = 2;
    GpuInputLayout* layout = nullptr;
    CACHE_CHECK(h.device.CreateInputLayout(&attribute, 1, &layout), "layout");
    GpuContext& context = h.device.GetContext();
    context.ClearState();
    context.ClearColor(0, 0, 0, 1);
    context.ClearDepthStencil(true, 1.0f, false, 0);
    context.SetViewport(GpuViewport{0, 0, 64, 64, 0, 1});
    context.SetProgram(GpuStage::kVertex, vertex);
    context.SetProgram(GpuStage::kPixel, pixel);
    context.SetInputLayout(layout);
    // Binds the buffer at the item's byte offset with an 8-byte stride, so index 0 is the item's
    // first vertex.
    context.SetVertexBuffer(item->VertexBuffer->Buffer, 8, uint32_t(item->VertexOffset));
    context.SetIndexBuffer(item->IndexBuffer->Buffer, GpuIndexFormat::kUInt16);
    context.SetTopology(GpuTopology::kTriangleList);
    // The start index is the byte offset halved, because each 16-bit index takes 2 bytes: 16 / 2 =
    // 8.
    context.DrawIndexed(6, uint32_t(item->IndexOffset / 2), 0);
    std::vector<uint8_t> pixels(64 * 64 * 4);
    CACHE_CHECK(h.device.ReadBack(pixels.data(), 64, 64), "read back");
    // Pixels are 4 bytes each. Red means the first byte above 250 and the second below 5.
    auto red = [&](int x, int y) { return pixels[(size_t(y) * 64 + x) * 4] > 250 && pixels[(size_t(y) * 64 + x) * 4 + 1] < 5; };
    // With a 64-pixel viewport, x below 32 is the left half the quad covers.
    CACHE_CHECK(red(10, 32) && red(30, 5) && red(5, 60), "the left half is drawn from the cached bytes");
    CACHE_CHECK(!red(40, 32) && !red(60, 60), "the right half is not");
    GpuRelease(layout);
    GpuRelease(pixel);
    GpuRelease(vertex);
  }
  CACHE_CHECK(GpuObject::GetLiveCount() == 0, "every GPU object released");
  h.device.Destroy();
  System::Destroy();
  return "";
}

void RunAndExit(std::string (*scenario)()) {
  ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
  std::string failure = scenario();
  if (!failure.empty()) std::fprintf(stderr, "mesh cache scenario: %s\n", failure.c_str());
  std::fflush(stderr);
  // _Exit skips destructors and exit handlers; the exit code alone carries the result to the
  // parent.
  std::_Exit(failure.empty() ? 0 : 1);
}

TEST(GpuMeshCacheTest, BufferSetsLimitsLocksAndParameters) {
  // The threadsafe style runs each scenario in a freshly started child process rather than a fork
  // of the test process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&SetsAndLimitsScenario), ::testing::ExitedWithCode(0), "");
}

TEST(GpuMeshCacheTest, BuffersMadeOnDemandAreGivenBackOnceTheGpuIsDone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&GivingBuffersBackScenario), ::testing::ExitedWithCode(0), "");
}

TEST(GpuMeshCacheTest, DrawsWhatItHolds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&DrawsWhatItHoldsScenario), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Calyxa::Render::D3D1x
