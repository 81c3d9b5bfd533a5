// The font registry's link between fonts and the glyph cache, across threads, and the font map.

#include "uikit/render/text/font_registry.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/font/font.h"
#include "uikit/render/text/font_map.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace Calyxa::Render {
namespace {

// Records each node the registry gives up and counts the removal passes that end, and checks that
// a node reaches the client only after its Font pointer has been cleared.
class RecordingClient : public FontRegistryClient {
 public:
  void RemoveFontGlyphs(FontRegistryNode* node) override {
    removed.push_back(node);
    EXPECT_EQ(node->Font, nullptr);
  }
  void EndFontRemoval() override { ++ends; }
  std::vector<FontRegistryNode*> removed;
  int ends = 0;
};

class FontRegistryTest : public Calyxa::Testing::KitTest {};

TEST_F(FontRegistryTest, RegisterDetachPurgeAndClear) {
  RecordingClient client;
  auto* registry = new FontRegistry(GlobalHeap, &client);
  auto* font = new Orl::FontData("A", 0);
  FontRegistryNode* node = registry->Register(font);
  ASSERT_NE(node, nullptr);
  // Two references: the test's own from new, and the one the registered font holds.
  EXPECT_EQ(registry->GetRefCount(), 2);
  // Registering the same font again returns its existing node and takes no further reference.
  EXPECT_EQ(registry->Register(font), node);
  EXPECT_EQ(registry->GetRefCount(), 2) << "the font holds the registry once";
  EXPECT_EQ(node->Font, font);

  // A font that dies parks its node; the next purge hands it to the cache and frees it.
  font->Release();
  // Once the font dies, its node moves from the live list to the orphan list and the font's
  // reference on the registry is gone, leaving 1.
  EXPECT_EQ(registry->GetLiveCount(), 0u);
  EXPECT_EQ(registry->GetOrphanCount(), 1u);
  EXPECT_EQ(registry->GetRefCount(), 1);
  // The purge passes each orphan to RemoveFontGlyphs and then calls EndFontRemoval once for the
  // pass.
  registry->PurgeDeadFonts();
  ASSERT_EQ(client.removed.size(), 1u);
  EXPECT_EQ(client.removed[0], node);
  EXPECT_EQ(client.ends, 1);
  registry->PurgeDeadFonts();
  EXPECT_EQ(client.ends, 1) << "nothing to remove, nothing to finish";

  // Clear lets go of live fonts: their later death does nothing for the cache.
  auto* live = new Orl::FontData("B", 0);
  registry->Register(live);
  // Clear unhooks every live font: its registry and node pointers are reset and its reference on
  // the registry is dropped, so its death later leaves no orphan.
  registry->Clear();
  EXPECT_EQ(live->CacheRegistry.load(), nullptr);
  EXPECT_EQ(live->CacheNode, nullptr);
  EXPECT_EQ(registry->GetRefCount(), 1);
  live->Release();
  EXPECT_EQ(registry->GetOrphanCount(), 0u);
  registry->Release();
}

TEST_F(FontRegistryTest, FontsDyingOnOtherThreads) {
  RecordingClient client;
  auto* registry = new FontRegistry(GlobalHeap, &client);
  // Each round releases eight fonts on their own threads while this thread purges, and also clears
  // on odd rounds, so a font may die before, during or after either call.
  for (int round = 0; round < 20; ++round) {
    std::vector<Orl::FontData*> fonts;
    for (int i = 0; i < 8; ++i) {
      fonts.push_back(new Orl::FontData("F", 0));
      registry->Register(fonts.back());
    }
    std::vector<std::thread> threads;
    for (Orl::FontData* f : fonts) threads.emplace_back([f] { f->Release(); });
    // The cache purges and clears while fonts die.
    registry->PurgeDeadFonts();
    if (round % 2) registry->Clear();
    for (std::thread& t : threads) t.join();
    // This last purge runs after the joins and collects fonts that died after the first purge;
    // whatever the interleaving, nothing is left and only the test's reference remains.
    registry->PurgeDeadFonts();
    EXPECT_EQ(registry->GetLiveCount(), 0u);
    EXPECT_EQ(registry->GetOrphanCount(), 0u);
    EXPECT_EQ(registry->GetRefCount(), 1);
  }
  registry->Release();
}

TEST_F(FontRegistryTest, FontMapIgnoresCase) {
  auto* map = new FontMap;
  Render::FontMap::Entry entry;
  EXPECT_FALSE(map->GetFontMapping("Arial", &entry));
  map->MapFont("$TITLE", "DejaVu Sans Bold", 1.25f, 0x12);
  // The lookup ignores case but not length: "$title" finds "$TITLE", while "$titles" finds
  // nothing.
  ASSERT_TRUE(map->GetFontMapping("$title", &entry));
  EXPECT_STREQ(entry.MappedName.ToCStr(), "DejaVu Sans Bold");
  EXPECT_FLOAT_EQ(entry.Scale, 1.25f);
  EXPECT_EQ(entry.Flags, 0x12u);
  EXPECT_FALSE(map->GetFontMapping("$titles", &entry));
  map->Release();
}

}  // namespace
}  // namespace Calyxa::Render
