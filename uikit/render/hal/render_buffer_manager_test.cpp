// The render-target pool on a texture manager that keeps its textures in memory: size rounding,
// matching, the lists through frames, eviction past the reserve and the hard limit.

#include "uikit/render/hal/render_buffer_manager.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/image/test_memory_textures.h"

#include <gtest/gtest.h>

namespace Calyxa::Render {
namespace {

class Surface : public RefCountBase {
 public:
  explicit Surface(const ImageSize& s) : size(s) {}
  ImageSize size;
};

class PoolTextures : public Testing::MemoryTextureManager {
 public:
  RefCountBase* CreateDepthStencilSurface(const ImageSize& size) override {
    ++surfaces;
    return new Surface(size);
  }
  int surfaces = 0;
};

class RenderBufferManagerTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    textures = new PoolTextures;
    pool = new RenderBufferManager;
    pool->Initialize(textures);
  }
  void TearDown() override {
    pool->Shutdown();
    pool->Release();
    textures->Release();
    KitTest::TearDown();
  }
  RenderTarget* Temp(uint32_t w, uint32_t h) { return pool->CreateTempRenderTarget({w, h}); }
  PoolTextures* textures = nullptr;
  RenderBufferManager* pool = nullptr;
};

TEST_F(RenderBufferManagerTest, SizesRoundUpAndReleasedTargetsAreReusedWhenTheyFitClosely) {
  RenderTarget* small = Temp(100, 50);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->GetBufferWidth(), 128);
  EXPECT_EQ(small->GetBufferHeight(), 64);
  EXPECT_EQ(small->GetRect(), (RectI{0, 0, 100, 50}));
  EXPECT_EQ(small->GetStatus(), RenderTarget::Status_InUse);
  EXPECT_EQ(pool->GetUsedBytes(), 128u * 64 * 4);
  small->Release();

  RenderTarget* big = Temp(256, 128);
  big->Release();
  // 200 x 100 rounds to 224 x 128 = 28672 >= 27/32 of 256 x 128 = 27648: reused.
  RenderTarget* fits = Temp(200, 100);
  EXPECT_EQ(fits, big);
  EXPECT_EQ(fits->GetRect(), (RectI{0, 0, 200, 100}));
  EXPECT_EQ(fits->GetStatus(), RenderTarget::Status_InUse);
  fits->Release();
  // 150 x 100 rounds to 160 x 128 = 20480: too wasteful, a new one.
  RenderTarget* loose = Temp(150, 100);
  EXPECT_NE(loose, big);
  EXPECT_EQ(loose->GetBufferWidth(), 160);
  loose->Release();
  EXPECT_EQ(textures->created, 3);
}

TEST_F(RenderBufferManagerTest, TargetsMoveThroughTheListsByFrame) {
  RenderTarget* t = Temp(64, 64);
  EXPECT_EQ(pool->GetListSize(1), 1u);
  pool->EndFrame();
  EXPECT_EQ(pool->GetListSize(3), 1u) << "held over a frame end: the previous frame's";
  pool->EndFrame();
  EXPECT_EQ(pool->GetListSize(4), 1u) << "older";
  t->SetInUse(RenderTarget::Use_InUse);
  EXPECT_EQ(pool->GetListSize(1), 1u);
  t->SetInUse(RenderTarget::Use_Kept);
  EXPECT_EQ(pool->GetListSize(2), 1u);
  EXPECT_EQ(t->GetStatus(), RenderTarget::Status_Available);
  t->SetInUse(RenderTarget::Use_InUse);
  t->Release();
  pool->CollectReleased();
  EXPECT_EQ(pool->GetListSize(5), 1u) << "released from list 1";
  pool->EndFrame();
  EXPECT_EQ(pool->GetListSize(6), 1u) << "released earlier";
}

TEST_F(RenderBufferManagerTest, DepthStencilBuffersMatchByTheSizeMode) {
  DepthStencilEntry* a = pool->CreateDepthStencilBuffer({100, 50}, true);
  ASSERT_TRUE(a && a->GetSurface());
  EXPECT_EQ(a->GetBufferWidth(), 100) << "mode 1 keeps the exact size";
  a->Release();
  struct Case {
    uint32_t w, h;
    bool reused;
  } cases[] = {{100, 50, true}, {96, 50, false}, {100, 49, false}};
  for (const Case& c : cases) {
    DepthStencilEntry* b = pool->CreateDepthStencilBuffer({c.w, c.h}, true);
    EXPECT_EQ(b == a, c.reused) << c.w << " x " << c.h;
    b->Release();
  }
  // Single-use buffers are never pooled.
  const int before = textures->surfaces;
  DepthStencilEntry* once = pool->CreateDepthStencilBuffer({100, 50}, false);
  EXPECT_EQ(textures->surfaces, before + 1);
  EXPECT_EQ(once->GetType(), DepthStencilEntry::Type_SingleUse);
  once->Release();
  // Mode 2 takes a larger one.
  pool->DepthSizeMode = 2;
  DepthStencilEntry* larger = pool->CreateDepthStencilBuffer({40, 40}, true);
  EXPECT_EQ(larger->GetBufferWidth(), 64);
  larger->Release();
  const int made = textures->surfaces;
  DepthStencilEntry* smaller = pool->CreateDepthStencilBuffer({20, 20}, true);
  EXPECT_EQ(textures->surfaces, made) << "a released larger buffer serves";
  EXPECT_GE(smaller->GetBufferWidth(), 32);
  smaller->Release();
}

TEST_F(RenderBufferManagerTest, ReserveLimitAndLostTargets) {
  // With no reserve every released buffer goes at a frame end: the one after its release
  // files it as released earlier, the next destroys it.
  pool->SetLimits(0, 0);
  RenderTarget* a = Temp(64, 64);
  RenderTarget* held = Temp(32, 32);
  a->Release();
  pool->EndFrame();
  EXPECT_EQ(pool->GetListSize(6), 1u);
  pool->EndFrame();
  EXPECT_EQ(pool->GetListSize(6), 0u);
  EXPECT_EQ(pool->GetUsedBytes(), 32u * 32 * 4) << "only the held one stays";

  // A limit below the request refuses it before any search.
  EXPECT_EQ(pool->SetLimits(RenderBufferManager::kDefaultReserve, 1000), 0u);
  const int created = textures->created;
  EXPECT_EQ(Temp(32, 32), nullptr);
  EXPECT_EQ(textures->created, created);

  // Older buffers (list 4) are evicted past the reserve even while held: the holder finds the
  // target lost and without its texture, and it is destroyed at the last release.
  EXPECT_EQ(pool->GetListSize(4), 1u) << "held over two frame ends";
  Texture* texture = held->GetTexture();
  texture->AddRef();
  pool->SetLimits(0, 0);
  EXPECT_EQ(held->GetStatus(), RenderTarget::Status_Lost);
  EXPECT_EQ(held->GetTexture(), nullptr);
  EXPECT_EQ(texture->GetRefCount(), 1) << "the texture went with the eviction";
  EXPECT_EQ(pool->GetUsedBytes(), 0u);
  held->SetInUse(RenderTarget::Use_InUse);
  EXPECT_EQ(held->GetStatus(), RenderTarget::Status_Lost) << "a lost target stays lost";
  EXPECT_EQ(held->GetRefCount(), 1) << "the pool's reference is gone";
  held->Release();
  texture->Release();
}

}  // namespace
}  // namespace Calyxa::Render
