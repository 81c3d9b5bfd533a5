// The ActionScript 3 support's movie heaps and memory contexts, the limit handler's care of the
// text caches, and the display objects and default classes of the character kinds.

#include "uikit/orl/as3/runtime/as3_support.h"

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/runtime/image_object.h"
#include "uikit/orl/as3/runtime/memory_context.h"
#include "uikit/orl/as3/runtime/movie_heap_limit.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/character_def.h"
#include "uikit/orl/display/character_object.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/empty_character_def.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/orl/test_swf_image_writer.h"
#include "uikit/orl/text/text_allocator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

using AS3SupportTest = Calyxa::Testing::KitTest;

// Each row checks one way CreateMovieHeap derives the limit and flags from MemoryParams and the
// debug switch.
TEST_F(AS3SupportTest, MovieHeapsTakeTheParametersDescription) {
  struct Row {
    int32_t initial;
    bool debugHeap;
    size_t limit;
    unsigned addedFlags;
  };
  // An initial limit of -1 gives the 0x20000 default. A debug heap adds 0x1003 where a normal one
  // adds 0x3, and an explicit 65536 is used as the limit unchanged.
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
    // Masking with the expected bits checks that the caller's 0x40 survives and the added flags
    // are set, without fixing any other bits.
    EXPECT_EQ(heap->GetFlags() & (0x40u | row.addedFlags), 0x40u | row.addedFlags) << row.debugHeap;
    EXPECT_EQ(heap->GetId(), 3u);
    // The user limit comes from Desc.Limit, and the growth factor comes from HeapLimitMultiplier.
    EXPECT_EQ(heap->GetUserLimit(), size_t(8u << 20));
    EXPECT_EQ(heap->GetLimitGrowth(), 0.5f);
    heap->Release();
  }
  support->Release();
}

// CharacterKind_None, CharacterKind_MovieData and 11 (one past kKindLoader) must all reach the
// switch's default null.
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
      {AS3Support::kKindLoader, "flash.display.Loader"},
      {11, nullptr},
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

// Even when the limit handler refuses a request, it first runs a collection that brings the text
// cache limit back from 110 to 100.
TEST_F(AS3SupportTest, ACollectionAtTheCapRecomputesTheTextCacheLimits) {
  MemoryHeap* heap = GlobalHeap->CreateHeap("movie", MemoryHeap::HeapDesc());
  auto* collector = new (heap) GcCollector;
  auto* texts = new TextAllocator(heap);
  // 101 formats move the character cache's limit to 110; once they are gone it stays there until
  // it is recomputed.
  std::vector<TextFormat*> held;
  for (uint32_t i = 0; i < 101; ++i) {
    TextFormat format(nullptr);
    // Each format differs in color, so no two of the 101 formats are equal.
    format.SetColor(0xFF000000u | i);
    held.push_back(texts->AllocateTextFormat(format));
  }
  for (TextFormat* f : held) f->Release();
  ASSERT_EQ(texts->GetTextCacheLimit(), 110u);
  {
    MovieHeapLimit limit;
    // The handler gets a 1 MiB cap with growth 0.25, and the 4 MiB request below is far beyond it.
    limit.Attach(heap, collector, 1u << 20, 0.25f);
    limit.SetTextCache(texts);
    // Far past the cap: the handler collects first, then refuses.
    EXPECT_FALSE(limit.OnExceedLimit(heap, 4u << 20));
    EXPECT_EQ(texts->GetTextCacheLimit(), 100u);
    // The refusal counter records the single refused request.
    EXPECT_EQ(limit.GetRefusals(), 1u);
  }
  texts->Release();
  collector->Release();
  heap->Release();
}

// With heapOption true, the heap gets the debug flags 0x1003, and with no initial limit set it
// gets the 0x20000 default.
TEST_F(AS3SupportTest, AMemoryContextCarriesTheHostsSettingsAndOutlivesItsMovie) {
  MemoryParams params;
  params.Desc.Limit = 8u << 20;
  params.HeapLimitMultiplier = 0.5f;
  params.GcThreshold = 50;
  MemoryContext* context = AS3Support::CreateMemoryContext("movie", params, true);
  ASSERT_NE(context, nullptr);
  MemoryHeap* heap = context->GetHeap();
  EXPECT_EQ(heap->GetLimit(), 0x20000u);
  EXPECT_EQ(heap->GetFlags() & 0x1003u, 0x1003u);
  EXPECT_EQ(heap->GetId(), 3u);
  // GcThreshold becomes the collector's root threshold.
  EXPECT_EQ(context->GetCollector()->GetRootThreshold(), 50u);
  EXPECT_EQ(context->GetLimitHandler().GetUserLimit(), size_t(8u << 20));
  ASSERT_NE(context->GetStringManager(), nullptr);

  // CreateMovie(context) builds the root on this context, so the root and the context share one
  // collector.
  MovieImpl* movie = AS3Support::CreateMovie(context);
  ASSERT_NE(movie, nullptr);
  ASSERT_NE(movie->GetScriptRoot(), nullptr);
  EXPECT_EQ(movie->GetScriptRoot()->GetMemoryContext(), context);
  EXPECT_EQ(movie->GetScriptRoot()->GetCollector(), context->GetCollector());
  // The root gives the movie the focus settings of these movies; both fields read 1 (their high
  // bits are clear).
  EXPECT_EQ(movie->GetFlagField(MovieImpl::Flag_FieldMoveKeepsFocusRect), 1);
  EXPECT_EQ(movie->GetFlagField(MovieImpl::Flag_FieldFocusRectMode), 1);
  EXPECT_EQ(movie->GetFlagField(MovieImpl::Flag_FieldEnterPresses), 0);
  // The text caches: none until asked for, then one, on the movie heap, that the context keeps.
  EXPECT_EQ(context->GetTextCache(), nullptr);
  TextAllocator* texts = movie->GetTextAllocator();
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(context->GetTextCache(), texts);
  EXPECT_EQ(movie->GetScriptRoot()->GetTextCache(), texts);
  // GetHeapOf confirms the allocator lives on the movie heap.
  EXPECT_EQ(GlobalHeap->GetHeapOf(texts), heap);
  // Whoever keeps the context keeps its heap: it stays usable after the movie has gone.
  movie->Release();
  EXPECT_EQ(context->GetTextCache(), texts);
  void* block = heap->Alloc(64);
  ASSERT_NE(block, nullptr);
  heap->Free(block);
  ASSERT_NE(context->GetStringManager()->CreateString("kept"), nullptr);
  context->Release();
}

// Movies made through a loader, with an image (id 5).
class CharacterKindTest : public Calyxa::Testing::LoaderTestBase {
 protected:
  // Installs the support as the loader's State_AS3Support before loading, then loads a minimal SWF
  // with file attributes 0x08, one lossless image with id 5 and one frame.
  void SetUp() override {
    LoaderTestBase::SetUp();
    support_ = new AS3Support;
    loader_->SetState(State_AS3Support, support_);
    Calyxa::Testing::SwfMovie swf;
    swf.Tags.push_back(Calyxa::Testing::SwfFileAttributesTag(0x08));
    const Calyxa::Testing::SwfBytes pixel = {0xFF, 0x10, 0x20, 0x30};
    swf.Tags.push_back(Calyxa::Testing::SwfDefineBitsLosslessTag(true, 5, 5, 1, 1, 0, Calyxa::Testing::SwfZlib(pixel)));
    swf.Tags.push_back(Calyxa::Testing::SwfShowFrameTag());
    swf.Tags.push_back(Calyxa::Testing::SwfEndTag());
    def_ = FromBytes(swf.Bytes(), LoaderImpl::Load_WaitCompletion);
    ASSERT_NE(def_, nullptr);
  }
  // Undoes SetUp in reverse order: the definition, then the state slot, then the support.
  void TearDown() override {
    if (def_) def_->Release();
    loader_->SetState(State_AS3Support, nullptr);
    support_->Release();
    LoaderTestBase::TearDown();
  }
  AS3Support* support_ = nullptr;
  MovieDefImpl* def_ = nullptr;
};

// A threshold of 77 reaching the root of a movie made from the definition shows that the
// parameters reached the context created for it.
TEST_F(CharacterKindTest, TheLoadersMoviesTakeTheCollectorSettings) {
  MemoryParams params;
  params.GcThreshold = 77;
  MovieImpl* movie = def_->CreateInstance(params, false, nullptr, 0);
  ASSERT_NE(movie, nullptr);
  ASSERT_NE(movie->GetScriptRoot(), nullptr);
  EXPECT_EQ(movie->GetScriptRoot()->GetCollector()->GetRootThreshold(), 77u);
  movie->Release();
  // A movie made without the parameters has the collector's defaults.
  MemoryHeap* heap = support_->CreateMovieHeap("plain", params, false);
  MovieImpl* plain = support_->CreateMovie(heap);
  heap->Release();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetScriptRoot()->GetCollector()->GetRootThreshold(), 1000u);
  plain->Release();
}

// A character creator in the loader's state 33 that makes plain objects and counts its calls.
class Creator : public State, public CharacterCreator {
 public:
  // Registers under State_Video, the slot that CreateOtherInstance reads.
  Creator() : State(State_Video) {}
  DisplayObject* CreateCharacterInstance(MovieRoot* root, CharacterDef* character, MovieDefImpl*,
                                         DisplayObject* parent, int32_t id) override {
    ++calls;
    return new (root->GetHeap()) CharacterObject(character, root, parent, id);
  }
  int calls = 0;
};

// A character whose own resource is an image.
class ImageCharacter : public CharacterDef {
 public:
  // A type code in the image range with kind None, so only the own-resource path of
  // ImageResourceOf can accept it.
  uint32_t GetResourceTypeCode() const override { return ResourceType_Image | 0x01; }
  uint32_t GetCharacterKind() const override { return CharacterKind_None; }
};

TEST_F(CharacterKindTest, EachKindMakesItsObjectAndOthersGiveNull) {
  MovieImpl* movie = def_->CreateInstance(MemoryParams(), false, nullptr, 0);
  ASSERT_NE(movie, nullptr);
  MovieRoot* root = movie->GetScriptRoot();
  auto* empty = new EmptyCharacterDef;
  auto* image = new ImageCharacter;
  // kindOf classifies the object and then releases it, balancing the reference each
  // CreateCharacterInstance call returns.
  auto kindOf = [&](DisplayObject* o) -> std::string {
    if (!o) return "null";
    std::string k = dynamic_cast<ImageObject*>(o) ? "image" : dynamic_cast<Sprite*>(o) ? "sprite" : "object";
    o->Release();
    return k;
  };
  constexpr int32_t kNoId = int32_t(kNoCharacterId);
  // An image by its id in the definition, by the character itself, and neither.
  EXPECT_EQ(kindOf(AS3Support::CreateCharacterInstance(root, nullptr, def_, nullptr, 5, AS3Support::kKindImage)), "image");
  EXPECT_EQ(kindOf(AS3Support::CreateCharacterInstance(root, image, def_, nullptr, kNoId, AS3Support::kKindImage)), "image");
  // The empty character is not an image and id 9 has no resource in def_, so both of these calls
  // give null.
  EXPECT_EQ(kindOf(AS3Support::CreateCharacterInstance(root, empty, def_, nullptr, kNoId, AS3Support::kKindImage)), "null");
  EXPECT_EQ(kindOf(AS3Support::CreateCharacterInstance(root, empty, def_, nullptr, 9, AS3Support::kKindImage)), "null");
  // Kinds without a class: null, until the loader holds a character creator.
  EXPECT_EQ(kindOf(AS3Support::CreateCharacterInstance(root, empty, def_, nullptr, 1, AS3Support::kKindOther)), "null");
  EXPECT_EQ(kindOf(AS3Support::CreateCharacterInstance(root, empty, def_, nullptr, 1, CharacterKind_MovieData)), "null");
  EXPECT_EQ(kindOf(AS3Support::CreateCharacterInstance(root, empty, def_, nullptr, 1, 11)), "null");
  auto* creator = new Creator;
  movie->GetStateBag()->SetState(State_Video, creator);
  // Kind 0 takes the empty character's own kind. The creator is called once, so that kind reaches
  // the kKindOther branch.
  EXPECT_EQ(kindOf(AS3Support::CreateCharacterInstance(root, empty, def_, nullptr, 1, 0)), "object");
  EXPECT_EQ(creator->calls, 1);
  // kKindPlainSprite builds an AS3Sprite from any character, so the result is a Sprite.
  EXPECT_EQ(kindOf(AS3Support::CreateCharacterInstance(root, empty, def_, nullptr, 1, AS3Support::kKindPlainSprite)),
            "sprite");
  movie->GetStateBag()->SetState(State_Video, nullptr);
  creator->Release();
  image->Release();
  empty->Release();
  movie->Release();
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
