// The ActionScript 3 support's movie heaps, the limit handler's care of the text caches, and the
// default classes of display objects.

#include "uikit/orl/as3/runtime/as3_support.h"

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/runtime/movie_heap_limit.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/character_def.h"
#include "uikit/orl/text/text_allocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

using AS3SupportTest = Calyxa::Testing::KitTest;

TEST_F(AS3SupportTest, MovieHeapsTakeTheParametersDescription) {
  struct Row {
    int32_t initial;
    bool debugHeap;
    size_t limit;
    unsigned addedFlags;
  };
  const Row rows[] = {{-1, false, 0x20000, 0x3}, {-1, true, 0x20000, 0x1003}, {65536, false, 65536, 0x3}};
  AS3Support* support = new AS3Support;
  for (const Row& row : rows) {
    MemoryParams params;
    params.Desc.Flags = 0x40;
    params.Desc.Limit = 8u << 20;  // the user's cap
    params.HeapLimitMultiplier = 0.5f;
    params.InitialDynamicLimit = row.initial;
    MemoryHeap* heap = support->CreateMovieHeap("movie", params, row.debugHeap);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap->GetLimit(), row.limit) << row.initial;
    EXPECT_EQ(heap->GetFlags() & (0x40u | row.addedFlags), 0x40u | row.addedFlags) << row.debugHeap;
    EXPECT_EQ(heap->GetId(), 3u);
    EXPECT_EQ(heap->GetUserLimit(), size_t(8u << 20));
    EXPECT_EQ(heap->GetLimitGrowth(), 0.5f);
    heap->Release();
  }
  support->Release();
}

TEST_F(AS3SupportTest, DefaultClassesByKind) {
  struct Row {
    uint32_t kind;
    const char* name;
  };
  const Row rows[] = {
      {CharacterKind_Shape, "flash.display.Shape"},
      {CharacterKind_Sprite, "flash.display.MovieClip"},
      {CharacterKind_TextField, "flash.text.TextField"},
      {CharacterKind_StaticText, "flash.text.StaticText"},
      {CharacterKind_Button, "flash.display.SimpleButton"},
      {AS3Support::kKindImage, "flash.display.Bitmap"},
      {AS3Support::kKindPlainSprite, "flash.display.Sprite"},
      {CharacterKind_None, nullptr},
      {CharacterKind_MovieData, nullptr},
      {10, nullptr},
  };
  for (const Row& row : rows) {
    const char* name = AS3Support::GetDefaultClassName(row.kind);
    if (!row.name) {
      EXPECT_EQ(name, nullptr) << row.kind;
    } else {
      EXPECT_STREQ(name, row.name) << row.kind;
    }
  }
}

TEST_F(AS3SupportTest, ACollectionAtTheCapRecomputesTheTextCacheLimits) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("movie", MemoryHeap::HeapDesc());
  auto* collector = new (heap) GcCollector;
  auto* texts = new TextAllocator(heap);
  // 101 formats move the character cache's limit to 110; once they are gone it stays there until
  // it is recomputed.
  std::vector<TextFormat*> held;
  for (uint32_t i = 0; i < 101; ++i) {
    TextFormat format(nullptr);
    format.SetColor(0xFF000000u | i);
    held.push_back(texts->AllocateTextFormat(format));
  }
  for (TextFormat* f : held) f->Release();
  ASSERT_EQ(texts->GetTextCacheLimit(), 110u);
  {
    MovieHeapLimit limit;
    limit.Attach(heap, collector, 1u << 20, 0.25f);
    limit.SetTextCache(texts);
    // Far past the cap: the handler collects first, then refuses.
    EXPECT_FALSE(limit.OnExceedLimit(heap, 4u << 20));
    EXPECT_EQ(texts->GetTextCacheLimit(), 100u);
    EXPECT_EQ(limit.GetRefusals(), 1u);
  }
  texts->Release();
  collector->Release();
  heap->Release();
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
