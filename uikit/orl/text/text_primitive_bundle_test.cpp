/*
 * Tests the text primitive bundle with fake text items whose layer entries (kind, key, mesh) are
 * fixed in advance, a recording HAL that logs mask steps and the kinds of drawn layers, and two
 * colour fills as batch keys. Items are added and removed directly or joined as render items
 * through an owner list, and the tests check the layer list, reference counts, the mask list and
 * the order of draw and mask events. Within a kind, layers sort by key address, so expectations
 * that depend on key order come in both forms through AB.
 */
#include "uikit/orl/text/text_primitive_bundle.h"

#include "uikit/kernel/test_support.h"
#include "uikit/orl/text/text_bundle_item.h"
#include "uikit/render/context/render_item.h"
#include "uikit/render/hal/queue_items.h"
#include "uikit/render/hal/test_memory_mesh_cache.h"
#include "uikit/render/hal/test_recording_hal.h"
#include "uikit/render/mesh/fill_manager.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/primitive.h"
#include "uikit/render/mesh/test_mesh_provider.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Orl {
namespace text_bundle_test {

using Render::MatrixHandle;
using Render::PrimitiveFill;

// Gives back its entries and mask flag as stored, with a default matrix; the bundle's AddItem
// reads nothing else from it.
class FakeItem : public TextBundleItem {
 public:
  uint32_t GetLayerEntryCount() const override { return uint32_t(entries.size()); }
  LayerEntry GetLayerEntry(uint32_t i) const override { return entries[i]; }
  MatrixHandle GetMatrix() const override { return MatrixHandle(); }
  bool HasMask() const override { return masked; }

  std::vector<LayerEntry> entries;
  bool masked = false;
};

// Writes the mask steps and the drawn layers' kinds, in the order the HAL gets them.
class BundleHal : public Render::Testing::MeshCacheHal {
 public:
  void PushMask_BeginSubmit(Render::MaskPrimitive* mask) override {
    // The mask list holds one matrix per masked item, so "push2" means two masked items share one
    // push.
    events += " push" + std::to_string(mask->GetMatrixCount());
  }
  void EndMaskSubmit() override { events += " end"; }
  void PopMask() override { events += " pop"; }
  // Logs a kind only when the drawn primitive is one of the bundle's layer batches, so `bundle`
  // must be set before any draw, or nothing is written.
  void DrawProcessedPrimitive(Render::Primitive* p, Render::PrimitiveBatch*, Render::PrimitiveBatch*) override {
    for (size_t i = 0; i < bundle->GetLayerCount(); ++i) {
      if (bundle->GetLayer(i)->GetBatch() == p) events += " " + std::to_string(bundle->GetLayer(i)->GetKind());
    }
  }
  std::string events;
  const TextPrimitiveBundle* bundle = nullptr;
};

class TextPrimitiveBundleTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    Render::Matrix2x4 identity;
    identity.SetIdentity();
    cache = new Render::Testing::MemoryMeshCache;
    hal = new BundleHal;
    hal->Cache = cache;
    fills = new Render::FillManager(GlobalHeap);
    // Colours 0xFF000000 and 0xFF000001 give two distinct fills, keys[0] ("A") and keys[1] ("B").
    for (uint32_t i = 0; i < 2; ++i) keys[i] = fills->MakeFill(Render::FillData::ForColor(0xFF000000u | i), nullptr, nullptr, 0);
    // Every entry shares this one mesh; the bundle counts entries, not distinct meshes.
    mesh = Render::Mesh::Create(&provider, identity, 0, 0, 0);
    bundle = new TextPrimitiveBundle();
  }
  void TearDown() override {
    // Released before the items, so any items still attached are removed from the bundle while the
    // test still holds a reference to each.
    bundle->Release();
    for (FakeItem* item : items) item->Release();
    mesh->Release();
    cache->EvictAll();
    delete cache;
    for (PrimitiveFill* k : keys) k->Release();
    fills->Release();
    hal->Release();
    KitTest::TearDown();
  }
  // An item with entries (kind, key index), masked or not.
  FakeItem* Item(std::vector<std::pair<uint32_t, int>> entries, bool masked = false) {
    auto* item = new FakeItem();
    for (auto [kind, key] : entries) item->entries.push_back({kind, keys[key], mesh});
    item->masked = masked;
    items.push_back(item);
    return item;
  }
  // "kind:key:items" per layer, keys by index.
  std::string Layers() const {
    std::string s;
    for (size_t i = 0; i < bundle->GetLayerCount(); ++i) {
      const TextPrimitiveBundle::Layer* l = bundle->GetLayer(i);
      // Each layer's batch keeps one mesh entry for each item in that layer, and this is checked
      // on every call.
      EXPECT_EQ(l->GetBatch()->GetEntryCount(), l->GetItemCount()) << "one mesh per item entry";
      s += (s.empty() ? "" : " ") + std::to_string(l->GetKind()) + ":" + (l->GetKey() == keys[0] ? "A" : "B") + ":" +
           std::to_string(l->GetItemCount());
    }
    return s;
  }
  // The two keys in address order: the layers sort by key within a kind.
  std::string AB(const char* lowFirst, const char* highFirst) const {
    // std::less gives a total order on pointers, the same order the bundle uses to sort keys.
    return std::less<PrimitiveFill*>()(keys[0], keys[1]) ? lowFirst : highFirst;
  }

  Render::Testing::TestMeshProvider provider;
  Render::Testing::MemoryMeshCache* cache = nullptr;
  BundleHal* hal = nullptr;
  Render::FillManager* fills = nullptr;
  PrimitiveFill* keys[2] = {};
  Render::Mesh* mesh = nullptr;
  TextPrimitiveBundle* bundle = nullptr;
  std::vector<FakeItem*> items;
};

TEST_F(TextPrimitiveBundleTest, ItemsShareTheLayersOfTheirKindAndKey) {
  FakeItem* x = Item({{2, 0}});
  FakeItem* y = Item({{2, 1}});
  ASSERT_TRUE(bundle->AddItem(hal, x));
  ASSERT_TRUE(bundle->AddItem(hal, y));
  EXPECT_EQ(Layers(), AB("2:A:1 2:B:1", "2:B:1 2:A:1"));
  ASSERT_TRUE(bundle->AddItem(hal, Item({{2, 0}})));
  EXPECT_EQ(Layers(), AB("2:A:2 2:B:1", "2:B:1 2:A:2"));
  // Several entries, one out of order: the list stays sorted by kind.
  FakeItem* z = Item({{1, 1}, {12, 0}, {2, 1}, {12, 0}});
  ASSERT_TRUE(bundle->AddItem(hal, z));
  // Traced: 1:B is inserted first, then 12:A. Entry 2:B sorts before 12:A, so the walk restarts
  // from the start. The second 12:A lands in the same layer, which then holds z twice.
  EXPECT_EQ(Layers(), AB("1:B:1 2:A:2 2:B:2 12:A:2", "1:B:1 2:B:2 2:A:2 12:A:2"));
  EXPECT_EQ(z->GetBundle(), bundle);
  // 1 from the test, 4 from the layer entries (the duplicate 12:A counts twice) and 1 from the
  // attached list.
  EXPECT_EQ(z->GetRefCount(), 1 + 4 + 1) << "one count per layer entry and one for the bundle";
  // Added again, an item replaces its entries; another bundle cannot take it meanwhile.
  ASSERT_TRUE(bundle->AddItem(hal, z));
  // AddItem first removes z's old entries, so re-adding leaves the count unchanged.
  EXPECT_EQ(z->GetRefCount(), 6);
  auto* other = new TextPrimitiveBundle();
  // z still records the first bundle, so another bundle refuses it and keeps nothing.
  EXPECT_FALSE(other->AddItem(hal, z));
  other->Release();
  bundle->RemoveItem(z);
  EXPECT_EQ(z->GetRefCount(), 1);
  EXPECT_EQ(z->GetBundle(), nullptr);
  // Layers 1:B and 12:A held only z, so they are dropped, and 2:B goes back to one item.
  EXPECT_EQ(Layers(), AB("2:A:2 2:B:1", "2:B:1 2:A:2"));
  bundle->Clear();
  EXPECT_EQ(bundle->GetLayerCount(), 0u);
  EXPECT_EQ(x->GetRefCount(), 1);
  EXPECT_EQ(y->GetBundle(), nullptr);
}

TEST_F(TextPrimitiveBundleTest, TheMaskListFollowsTheMaskedItems) {
  FakeItem* m1 = Item({{2, 0}, {12, 0}}, true);
  FakeItem* m2 = Item({{12, 0}}, true);
  FakeItem* plain = Item({{2, 0}});
  for (FakeItem* i : {m1, m2, plain}) ASSERT_TRUE(bundle->AddItem(hal, i));
  ASSERT_NE(bundle->GetMaskList(), nullptr);
  EXPECT_EQ(bundle->GetMaskList()->GetMatrixCount(), 2u);
  bundle->RemoveItem(m1);
  ASSERT_NE(bundle->GetMaskList(), nullptr);
  EXPECT_EQ(bundle->GetMaskList()->GetMatrixCount(), 1u);
  bundle->RemoveItem(m2);
  EXPECT_EQ(bundle->GetMaskList(), nullptr) << "released with the last masked item";
  EXPECT_EQ(Layers(), "2:A:1");
}

// Layers of kind 11 draw the mask shapes between the push of the mask list and the end of its
// submission; those above 11 are drawn inside; the mask is always ended and popped.
TEST_F(TextPrimitiveBundleTest, MaskedKindsAreDrawnInsideTheMasks) {
  struct Case {
    std::vector<uint32_t> kinds;
    bool masked;
    const char* events;
  } cases[] = {
      {{2, 5}, true, " 2 5"},
      {{2, 11, 12, 13}, true, " 2 push1 11 end 12 13 pop"},
      {{2, 12}, true, " 2 push1 end 12 pop"},
      {{11}, true, " push1 11 end pop"},
      {{2, 11, 12}, false, " 2 11 12"},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<uint32_t, int>> entries;
    for (uint32_t k : c.kinds) entries.push_back({k, 0});
    ASSERT_TRUE(bundle->AddItem(hal, Item(entries, c.masked)));
    hal->bundle = bundle;
    hal->events.clear();
    bundle->DrawWithMasks(hal);
    EXPECT_EQ(hal->events, c.events);
    // Each case starts from an empty bundle; the items stay in `items` and are released in
    // TearDown.
    bundle->Clear();
  }
}

// As render items the text items join the bundle on its first draw, drawn through the render
// queue once for all; leaving the list, or being updated, detaches them.
TEST_F(TextPrimitiveBundleTest, EntriesJoinOnTheNextDrawThroughTheQueue) {
  ASSERT_TRUE(Render::Testing::BeginSquareDisplay(hal, 64));

  FakeItem* a = Item({{2, 0}, {11, 0}, {12, 0}}, true);
  FakeItem* b = Item({{2, 0}, {12, 0}}, true);
  Render::RenderItem ra, rb;
  ra.Set(&TextBundleItem::Handler(), reinterpret_cast<uintptr_t>(a));
  rb.Set(&TextBundleItem::Handler(), reinterpret_cast<uintptr_t>(b));
  // Preparing the owner list makes ra's owner a TextPrimitiveBundle, which rb then joins at index
  // 1.
  ASSERT_TRUE(TextBundleItem::Handler().PrepareOwnerList(hal, &ra, nullptr));
  auto* list = static_cast<TextPrimitiveBundle*>(ra.Owner);
  ASSERT_TRUE(rb.SetOwner(hal, list, 1));
  hal->bundle = list;
  EXPECT_EQ(a->GetBundle(), nullptr) << "waits for the draw";
  // The first entry's Emit adds every waiting item and queues the layers. rb is not at index 0, so
  // its Emit returns at once and nothing is queued twice.
  ra.Handler->Emit(hal, &ra);
  rb.Handler->Emit(hal, &rb);
  EXPECT_EQ(a->GetBundle(), list);
  EXPECT_EQ(b->GetBundle(), list);
  ASSERT_EQ(list->GetLayerCount(), 3u);
  EXPECT_EQ(list->GetLayer(0)->GetItemCount(), 2u);
  // Ending the display runs the queue: the mask push, the queued end and pop steps, and each
  // layer's batch in order.
  hal->EndDisplay();
  EXPECT_EQ(hal->events, " 2 push2 11 end 12 pop") << "one draw of each layer for both items";

  // Only b leaves the bundle, so one mask area is left, and b rejoins on the next Emit.
  list->UpdateItem(hal, &rb, 0);
  EXPECT_EQ(b->GetBundle(), nullptr);
  EXPECT_EQ(list->GetMaskList()->GetMatrixCount(), 1u);
  rb.SetOwner(hal, nullptr, 0);
  // Clearing ra takes its entry out of the list, and the list's RemoveItems detaches a, leaving
  // the test's reference as its only one.
  ra.Set(nullptr, 0);
  EXPECT_EQ(a->GetBundle(), nullptr);
  EXPECT_EQ(a->GetRefCount(), 1);
  hal->EndFrame();
  hal->ShutdownHAL();
}

}  // namespace text_bundle_test
}  // namespace Calyxa::Orl
