// Text cache items: the batchable layers of real text meshes become bundle entries, texts on
// one glyph texture share a bundle layer, and a node that makes its item on demand joins its
// bundle on the next draw and leaves it when its meshes go.

#include "uikit/orl/text/text_cache_item.h"

#include "uikit/orl/text/text_primitive_bundle.h"
#include "uikit/render/context/render_item.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/hal/test_memory_mesh_cache.h"
#include "uikit/render/hal/test_recording_hal.h"
#include "uikit/render/mesh/matrix_pool.h"
#include "uikit/render/mesh/primitive.h"
#include "uikit/render/text/text_mesh_provider.h"
#include "uikit/render/text/text_mesh_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace Calyxa::Orl {
namespace text_cache_item_test {

using Render::TextMeshProvider;
using Render::Testing::RecordLayout;

class TextCacheItemTest : public Render::Testing::TextMeshFixture {
 public:
  TextCacheItem* MakeItem(float y) { return Item(Text(10, y)); }

 protected:
  void SetUp() override {
    TextMeshFixture::SetUp();
    Init();
    meshes = new Render::Testing::MemoryMeshCache;
    hal = new Render::Testing::MeshCacheHal;
    hal->Cache = meshes;
    font = new Render::Testing::BoxFont;
    Render::Matrix2x4 m;
    m.SetIdentity();
    matrix = hal->GetMatrixPool()->CreateMatrix2D(m);
  }
  void TearDown() override {
    providers.clear();
    matrix.Release();
    meshes->EvictAll();
    delete meshes;
    font->Release();
    hal->Release();
    TextMeshFixture::TearDown();
  }
  // A text of a few raster glyphs at (x, y), clipped to `clip` when it is not empty.
  TextMeshProvider* Text(float x, float y, Render::RectF clip = Render::RectF(), bool underline = false) {
    RecordLayout layout;
    layout.Clip = clip;
    layout.Font(font, 20);
    layout.At(x, y);
    layout.Color(0xFF000000u);
    for (uint16_t g = 1; g <= 3; ++g) layout.Glyph(g, 12);
    if (underline) layout.Underline(x, y + 2, 36, 0, 0xFF000000u);
    providers.push_back(std::make_unique<TextMeshProvider>(cache));
    TextMeshProvider* provider = providers.back().get();
    EXPECT_TRUE(provider->Build(hal, layout, matrix, 0));
    return provider;
  }
  TextCacheItem* Item(TextMeshProvider* provider) { return TextCacheItem::Create(hal, provider, matrix); }

  Render::Testing::MemoryMeshCache* meshes = nullptr;
  Render::Testing::MeshCacheHal* hal = nullptr;
  Render::Testing::BoxFont* font = nullptr;
  Render::MatrixHandle matrix;
  std::vector<std::unique_ptr<TextMeshProvider>> providers;
};

TEST_F(TextCacheItemTest, BatchableLayersBecomeSortedEntries) {
  TextMeshProvider* provider = Text(10, 30, Render::RectF(), true);
  TextCacheItem* item = Item(provider);
  ASSERT_NE(item, nullptr);
  // Every plain-mesh layer with its fill is an entry; the underline (a complex mesh) is not.
  std::vector<const TextMeshProvider::Layer*> simple;
  bool underline = false;
  for (size_t i = 0; i < provider->GetLayerCount(); ++i) {
    const TextMeshProvider::Layer& layer = provider->GetLayer(i);
    underline |= layer.Type == TextMeshProvider::Layer_Underline;
    if (layer.Simple && layer.Mesh && layer.Fill) simple.push_back(&layer);
  }
  EXPECT_TRUE(underline);
  ASSERT_FALSE(simple.empty());
  ASSERT_EQ(item->GetLayerEntryCount(), simple.size());
  for (uint32_t e = 0; e < item->GetLayerEntryCount(); ++e) {
    const TextBundleItem::LayerEntry entry = item->GetLayerEntry(e);
    EXPECT_NE(entry.Kind, uint32_t(TextMeshProvider::Layer_Underline));
    bool found = false;
    for (const TextMeshProvider::Layer* layer : simple) found |= layer->Mesh == entry.Mesh && layer->Fill == entry.Key && layer->Type == entry.Kind;
    EXPECT_TRUE(found) << e;
    if (e) {
      const TextBundleItem::LayerEntry prev = item->GetLayerEntry(e - 1);
      EXPECT_TRUE(prev.Kind < entry.Kind || (prev.Kind == entry.Kind && !std::less<const void*>()(entry.Key, prev.Key)));
    }
  }
  EXPECT_EQ(item->GetMatrix(), matrix);
  EXPECT_FALSE(item->HasMask());
  EXPECT_EQ(item->GetLayerEntry(item->GetLayerEntryCount()).Mesh, nullptr) << "past the end: an empty entry";
  item->Release();

  // Nothing built, nothing to batch.
  TextMeshProvider unbuilt(cache);
  EXPECT_EQ(Item(&unbuilt), nullptr);
  EXPECT_EQ(TextCacheItem::Create(hal, nullptr, matrix), nullptr);
}

TEST_F(TextCacheItemTest, TextsShareLayersAndLeaveWhenForgotten) {
  TextCacheItem* a = Item(Text(10, 30));
  TextCacheItem* b = Item(Text(10, 60));
  // Clipped: its mask area is the text's bounds under its matrix.
  TextCacheItem* c = Item(Text(10, 90, Render::RectF{0, 0, 30, 200}));
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(c->HasMask());
  EXPECT_FALSE(c->GetMaskArea().IsNull());

  auto* bundle = new TextPrimitiveBundle();
  for (TextCacheItem* item : {a, b, c}) ASSERT_TRUE(bundle->AddItem(hal, item));
  // The same glyphs come from the same texture: one layer per (kind, fill), drawn for all three.
  ASSERT_EQ(bundle->GetLayerCount(), size_t(a->GetLayerEntryCount()));
  for (size_t l = 0; l < bundle->GetLayerCount(); ++l) {
    EXPECT_EQ(bundle->GetLayer(l)->GetItemCount(), 3u) << l;
    EXPECT_EQ(bundle->GetLayer(l)->GetBatch()->GetEntryCount(), 3u) << l;
  }
  ASSERT_NE(bundle->GetMaskList(), nullptr);
  EXPECT_EQ(bundle->GetMaskList()->GetMatrixCount(), 1u);

  // The clipped text's meshes go: it leaves the bundle with its mask area, and stays out.
  c->Forget();
  EXPECT_EQ(c->GetBundle(), nullptr);
  EXPECT_EQ(c->GetLayerEntryCount(), 0u);
  EXPECT_EQ(bundle->GetMaskList(), nullptr);
  EXPECT_EQ(bundle->GetLayer(0)->GetItemCount(), 2u);
  EXPECT_EQ(c->GetRefCount(), 1);
  a->Forget();
  b->Forget();
  EXPECT_EQ(bundle->GetLayerCount(), 0u);
  for (TextCacheItem* item : {a, b, c}) item->Release();
  bundle->Release();
}

// A node that makes its item from its text when asked, as the text cache node does; `Rebuild`
// plays a changed text (the old meshes go, new ones are built).
class SourceNode : public Render::TreeCacheNode, public TextBundleItem::Source {
 public:
  SourceNode(TextCacheItemTest* test, float y) : TreeCacheNode(nullptr, 0), test_(test), y_(y) {}
  ~SourceNode() override { Drop(); }
  TextBundleItem* GetCacheItem(Render::HAL*) override {
    ++asked;
    if (!item_) item_ = test_->MakeItem(y_);
    return item_;
  }
  TextBundleItem* PeekCacheItem() const override { return item_; }
  void Rebuild() { Drop(); }
  int asked = 0;

 private:
  void Drop() {
    if (!item_) return;
    item_->Forget();
    item_->Release();
    item_ = nullptr;
  }
  TextCacheItemTest* test_;
  float y_;
  TextCacheItem* item_ = nullptr;
};

TEST_F(TextCacheItemTest, NodesMakeTheirItemsWhenTheBundleDraws) {
  ASSERT_TRUE(Render::Testing::BeginSquareDisplay(hal, 64));

  SourceNode x(this, 30), y(this, 60);
  Render::RenderItem rx, ry;
  rx.Set(&TextBundleItem::Handler(), 0);
  ry.Set(&TextBundleItem::Handler(), 0);
  rx.Node = &x;
  ry.Node = &y;
  EXPECT_EQ(TextBundleItem::Of(&rx), nullptr) << "nothing made before the first draw";
  ASSERT_TRUE(TextBundleItem::Handler().PrepareOwnerList(hal, &rx, nullptr));
  auto* bundle = static_cast<TextPrimitiveBundle*>(rx.Owner);
  ASSERT_TRUE(ry.SetOwner(hal, bundle, 1));
  rx.Handler->Emit(hal, &rx);
  ry.Handler->Emit(hal, &ry);
  TextBundleItem* first = TextBundleItem::Of(&rx);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetBundle(), bundle);
  ASSERT_NE(TextBundleItem::Of(&ry), nullptr);
  EXPECT_EQ(TextBundleItem::Of(&ry)->GetBundle(), bundle);
  ASSERT_GT(bundle->GetLayerCount(), 0u);
  EXPECT_EQ(bundle->GetLayer(0)->GetItemCount(), 2u) << "both texts in one batch";

  // x's text changes: its old item leaves the bundle; the next draw asks for and adds the new one.
  x.Rebuild();
  EXPECT_EQ(bundle->GetLayer(0)->GetItemCount(), 1u);
  EXPECT_EQ(TextBundleItem::Of(&rx), nullptr);
  bundle->UpdateItem(hal, &ry, 0);
  EXPECT_EQ(TextBundleItem::Of(&ry)->GetBundle(), nullptr) << "an updated entry waits for the next draw";
  const int asked = x.asked;
  rx.Handler->Emit(hal, &rx);
  EXPECT_GT(x.asked, asked);
  ASSERT_NE(TextBundleItem::Of(&rx), nullptr);
  EXPECT_EQ(TextBundleItem::Of(&rx)->GetBundle(), bundle);
  EXPECT_EQ(TextBundleItem::Of(&ry)->GetBundle(), bundle);
  EXPECT_EQ(bundle->GetLayer(0)->GetItemCount(), 2u);
  hal->EndDisplay();

  // Entries that leave take their items out.
  ry.SetOwner(hal, nullptr, 0);
  EXPECT_EQ(TextBundleItem::Of(&ry)->GetBundle(), nullptr);
  rx.Set(nullptr, 0);
  EXPECT_EQ(x.PeekCacheItem()->GetBundle(), nullptr);
  hal->EndFrame();
  hal->ShutdownHAL();
}

}  // namespace text_cache_item_test
}  // namespace Calyxa::Orl
