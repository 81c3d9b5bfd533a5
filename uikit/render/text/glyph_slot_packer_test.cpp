// The glyph slot packer: placement in bands and slots, lookup, eviction with pins and fences,
// font and texture clean-up.

#include "uikit/render/text/glyph_slot_packer.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/test_support.h"
#include "uikit/render/hal/render_sync.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace Calyxa::Render {
namespace {

// A fence the test passes by hand.
class FakeFence : public FenceHandle {
 public:
  bool IsPending(int) const override { return pending; }
  bool Wait(int) override { return !pending; }
  bool pending = true;
};

class CountingClient : public GlyphSlotClient {
 public:
  void RebuildProvider(TextMeshProvider* provider) override { rebuilt.push_back(provider); }
  void PinNewTexts() override { ++pins; }
  bool UnpinIdleTexts() override {
    ++releases;
    return false;
  }
  std::vector<TextMeshProvider*> rebuilt;
  int pins = 0, releases = 0;
};

GlyphKey Key(const void* font, uint16_t glyph) {
  GlyphKey k;
  k.FontHandle = font;
  k.GlyphIndex = glyph;
  k.RasterHeight = 16 * 16;
  return k;
}

class GlyphSlotPackerTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    packer_ = new GlyphSlotPacker(GlobalHeap, &client_);
    // One 256 x 64 texture: two bands of 32.
    packer_->Init(0, 1, 256, 64, 32);
  }
  void TearDown() override {
    delete packer_;
    KitTest::TearDown();
  }
  CountingClient client_;
  GlyphSlotPacker* packer_ = nullptr;
  const int fontA_ = 0, fontB_ = 0;
};

TEST_F(GlyphSlotPackerTest, FirstGlyphAndLookups) {
  GlyphNode* n = packer_->Allocate(Key(&fontA_, 1), 20, 24);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->X, 0);
  EXPECT_EQ(n->Y, 0);
  EXPECT_EQ(n->Slot->X, 0);
  EXPECT_EQ(n->Slot->Width, 20);
  EXPECT_EQ(n->Slot->GetTextureIndex(), 0);
  EXPECT_EQ(packer_->GetOpenBandCount(), 1u);
  EXPECT_EQ(packer_->Find(Key(&fontA_, 1)), n);
  EXPECT_EQ(packer_->Find(Key(&fontA_, 2)), nullptr);
  EXPECT_EQ(packer_->Find(Key(&fontB_, 1)), nullptr);
  // Too wide or too high for any band.
  EXPECT_EQ(packer_->Allocate(Key(&fontA_, 3), 257, 10), nullptr);
  EXPECT_EQ(packer_->Allocate(Key(&fontA_, 3), 10, 40), nullptr);
  // A glyph wider than half of what is left takes the whole rest.
  GlyphNode* wide = packer_->Allocate(Key(&fontA_, 4), 150, 10);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->Slot->X, 20);
  EXPECT_EQ(wide->Slot->Width, 236);
  // No two glyphs overlap.
  std::vector<GlyphNode*> nodes = {n, wide};
  for (uint16_t g = 10; g < 40; ++g) {
    GlyphNode* m = packer_->Allocate(Key(&fontB_, g), 12 + g % 7, 9 + g % 5);
    if (m) nodes.push_back(m);
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    for (size_t j = i + 1; j < nodes.size(); ++j) {
      const GlyphNode* a = nodes[i];
      const GlyphNode* b = nodes[j];
      const bool apart = a->Slot->GetTextureIndex() != b->Slot->GetTextureIndex() || a->X + a->Width <= b->X ||
                         b->X + b->Width <= a->X || a->Y + a->Height <= b->Y || b->Y + b->Height <= a->Y;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
  }
}

TEST_F(GlyphSlotPackerTest, PinnedAndFencedSlotsAreNotReused) {
  // Fill the texture with glyphs of 32 x 32 pixels: 16 slots.
  std::vector<GlyphNode*> nodes;
  for (uint16_t g = 0; g < 16; ++g) {
    GlyphNode* n = packer_->Allocate(Key(&fontA_, g), 32, 32);
    ASSERT_NE(n, nullptr) << g;
    nodes.push_back(n);
  }
  auto* fence = new FakeFence;
  auto* provider = reinterpret_cast<TextMeshProvider*>(0x1000);
  std::set<GlyphSlot*> protectedSlots;
  for (size_t i = 0; i < nodes.size(); ++i) {
    GlyphSlot* s = nodes[i]->Slot;
    if (i % 2) {
      s->UseCount = 1;
    } else {
      packer_->SetFence(s, fence);
    }
    protectedSlots.insert(s);
  }
  ASSERT_NE(packer_->AddUser(nodes[0], provider), nullptr);
  EXPECT_EQ(packer_->AddUser(nodes[0], provider), nullptr) << "the slot's last user already";
  // Everything is protected: nothing can be reused, after both tries.
  EXPECT_EQ(packer_->Allocate(Key(&fontB_, 1), 32, 32), nullptr);
  EXPECT_EQ(client_.pins, 1);
  EXPECT_EQ(client_.releases, 1);
  for (uint16_t g = 0; g < 16; ++g) EXPECT_NE(packer_->Find(Key(&fontA_, g)), nullptr);
  // Once the GPU has passed the fence, those slots can be reused; pinned ones still not.
  fence->pending = false;
  GlyphNode* reused = packer_->Allocate(Key(&fontB_, 1), 32, 32);
  ASSERT_NE(reused, nullptr);
  EXPECT_EQ(reused->Slot->UseCount, 0u);
  EXPECT_EQ(client_.rebuilt.size(), reused->Slot == nodes[0]->Slot ? 1u : 0u);
  // ReleaseFences unpins every slot.
  packer_->ReleaseFences();
  for (GlyphSlot* s = packer_->GetLeastRecentlyUsed(); s; s = s->LruNext) EXPECT_EQ(s->UseCount, 0u);
  fence->Release();
}

TEST_F(GlyphSlotPackerTest, RemoveFontAndCleanUpTexture) {
  for (uint16_t g = 0; g < 6; ++g) {
    ASSERT_NE(packer_->Allocate(Key(&fontA_, g), 10, 10), nullptr);
    ASSERT_NE(packer_->Allocate(Key(&fontB_, g), 30, 20), nullptr);
  }
  const size_t before = packer_->GetHashCount();
  packer_->RemoveFont(&fontA_);
  for (uint16_t g = 0; g < 6; ++g) EXPECT_EQ(packer_->Find(Key(&fontA_, g)), nullptr);
  EXPECT_LE(packer_->GetHashCount(), before - 6);
  packer_->CleanUpTexture(0);
  EXPECT_EQ(packer_->GetHashCount(), 0u);
  // Everything fits again after the clean-up.
  EXPECT_NE(packer_->Allocate(Key(&fontA_, 1), 200, 30), nullptr);
  packer_->Reset();
  EXPECT_EQ(packer_->GetHashCount(), 0u);
  EXPECT_EQ(packer_->GetSlotCount(), 0u);
}

TEST_F(GlyphSlotPackerTest, EvictionUnderChurn) {
  // Many more glyphs than fit: old unprotected slots are reused and lookups stay consistent.
  for (uint32_t g = 0; g < 2000; ++g) {
    const uint32_t w = 6 + g * 7 % 40, h = 6 + g * 13 % 26;
    GlyphNode* n = packer_->Allocate(Key(&fontA_, uint16_t(g)), w, h);
    ASSERT_NE(n, nullptr) << g;
    EXPECT_GE(n->Width, w);
    EXPECT_EQ(packer_->Find(Key(&fontA_, uint16_t(g))), n);
    EXPECT_LE(n->X + n->Width, 256);
    EXPECT_LE(n->Y + n->Height, 64);
  }
}

}  // namespace
}  // namespace Calyxa::Render
