#include "uikit/orl/display/movie_def_entry.h"

#include "uikit/orl/display/sprite.h"
#include "uikit/orl/display/test_timeline_movie.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/movie/font_manager.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/test_swf_font_writer.h"
#include "uikit/orl/test_swf_writer.h"

#include <gtest/gtest.h>

namespace Calyxa::Orl {
namespace movie_def_entry_test {

// A movie whose first frame defines the font "TestFont" (one box glyph for 'A').
Testing::SwfMovie FontMovie() {
  Testing::SwfMovie movie;
  movie.Tags.push_back(Testing::SwfFileAttributesTag(0x08));
  Testing::SwfFont2 font;
  font.Codes = {'A'};
  Testing::SwfGlyphRecords glyph(75);
  glyph.Rect(0, -700, 600, 0);
  font.Glyphs = {glyph.Finish()};
  font.Advances = {600};
  movie.Tags.push_back(font.Tag());
  movie.Tags.push_back(Testing::SwfShowFrameTag());
  movie.Tags.push_back(Testing::SwfEndTag());
  return movie;
}

class MovieDefEntryTest : public Testing::MovieTestBase {
 protected:
  void SetUp() override {
    MovieTestBase::SetUp();
    def_ = FromBytes(Testing::SwfTimelineMovie().Bytes(), LoaderImpl::Load_WaitCompletion);
    ASSERT_NE(def_, nullptr);
    movie_ = Play(def_);
    ASSERT_NE(movie_, nullptr);
    main_ = static_cast<Sprite*>(movie_->GetScriptRoot()->GetMainTimeline());
    ASSERT_NE(main_, nullptr);
  }
  void TearDown() override {
    if (movie_) movie_->Release();
    if (other_) other_->Release();
    if (def_) def_->Release();
    MovieTestBase::TearDown();
  }
  // A sprite of the definition's main timeline below `parent`, made as the movie root makes
  // its children; counted.
  Sprite* MakeSprite(MovieDefImpl* def, DisplayObject* parent, int32_t id, bool isMovieRoot) {
    return new (movie_->GetHeap()) Sprite(def->GetDataDef(), def, movie_->GetScriptRoot(), parent, id, isMovieRoot);
  }
  int EntryCount() const {
    int count = 0;
    movie_->ForEachMovieDefEntry([&count](MovieDefEntry*) { ++count; });
    return count;
  }

  MovieDefImpl* def_ = nullptr;
  MovieDefImpl* other_ = nullptr;
  MovieImpl* movie_ = nullptr;
  Sprite* main_ = nullptr;
};

// The main timeline starts its definition's subtree: the movie's one entry, with the
// definition's progress and a font manager for it, which every container below finds.
TEST_F(MovieDefEntryTest, TheMainTimelineHoldsItsDefinitionsFontManager) {
  MovieDefEntry* entry = main_->GetMovieDefEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(EntryCount(), 1);
  EXPECT_EQ(entry->GetMovieDef(), def_);
  EXPECT_FALSE(entry->IsImported());
  EXPECT_EQ(entry->GetUseCount(), 1);
  EXPECT_EQ(entry->GetLoadedFrames(), int32_t(def_->GetLoadingFrame()));
  EXPECT_GT(entry->GetLoadedBytes(), 0);
  FontManager* fonts = entry->GetFontManager();
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->GetMovieDef(), def_);
  EXPECT_EQ(movie_->FindFontManager(def_), fonts);
  EXPECT_EQ(movie_->FindFontManager(nullptr), fonts);
  EXPECT_EQ(main_->GetFontManager(), fonts);
  // A child of the same definition has no entry of its own and finds its parent's.
  Sprite* child = MakeSprite(def_, main_, 5, false);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetMovieDefEntry(), nullptr);
  EXPECT_EQ(child->GetFontManager(), fonts);
  EXPECT_EQ(DisplayObjContainer::FindMovieDefEntry(child), entry);
  // Frames to play: the entry's count for the timeline that holds it, the whole timeline for
  // one without an entry.
  EXPECT_EQ(main_->GetLoadingFrame(), uint32_t(entry->GetLoadedFrames()));
  EXPECT_EQ(child->GetLoadingFrame(), child->GetFrameCount());
  child->Release();
  // Above the main timeline there is none.
  EXPECT_EQ(static_cast<DisplayObjContainer*>(movie_->GetStage())->GetFontManager(), nullptr);
}

// Containers that start the same definition's subtree share one entry; a sprite of another
// definition starts an imported one with its own font manager; the last container to go
// takes its entry out of the list.
TEST_F(MovieDefEntryTest, EntriesAreSharedAndLeaveWithTheirLastContainer) {
  MovieDefEntry* entry = main_->GetMovieDefEntry();
  ASSERT_NE(entry, nullptr);
  Sprite* second = MakeSprite(def_, movie_->GetStage(), 0, true);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetMovieDefEntry(), entry);
  EXPECT_EQ(entry->GetUseCount(), 2);
  second->Release();
  EXPECT_EQ(entry->GetUseCount(), 1);

  other_ = Load();
  ASSERT_NE(other_, nullptr);
  Sprite* imported = MakeSprite(other_, main_, 7, false);
  ASSERT_NE(imported, nullptr);
  MovieDefEntry* importedEntry = imported->GetMovieDefEntry();
  ASSERT_NE(importedEntry, nullptr);
  EXPECT_NE(importedEntry, entry);
  EXPECT_TRUE(importedEntry->IsImported());
  EXPECT_EQ(importedEntry->GetLoadedFrames(), 0) << "an imported definition is complete when used";
  EXPECT_EQ(EntryCount(), 2);
  FontManager* importedFonts = movie_->FindFontManager(other_);
  ASSERT_NE(importedFonts, nullptr);
  EXPECT_NE(importedFonts, entry->GetFontManager());
  EXPECT_EQ(imported->GetFontManager(), importedFonts);
  EXPECT_EQ(movie_->FindFontManager(nullptr), entry->GetFontManager()) << "the first entry answers";
  // The same definition as the main timeline's, but imported: an entry of its own.
  Sprite* importedAgain = MakeSprite(def_, imported, 8, false);
  ASSERT_NE(importedAgain, nullptr);
  EXPECT_TRUE(importedAgain->GetMovieDefEntry() && importedAgain->GetMovieDefEntry() != entry);
  EXPECT_EQ(EntryCount(), 3);
  importedAgain->Release();
  imported->Release();
  EXPECT_EQ(EntryCount(), 1);
  EXPECT_EQ(movie_->FindFontManager(other_), nullptr);
}

// Each advance refreshes the progress, and a change of the font states clears what the font
// managers found.
TEST_F(MovieDefEntryTest, AdvancesRefreshProgressAndClearFontsAfterAFontStateChange) {
  other_ = FromBytes(FontMovie().Bytes(), LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(other_, nullptr);
  movie_->Release();
  movie_ = Play(other_);
  ASSERT_NE(movie_, nullptr);
  FontManager* fonts = movie_->FindFontManager(other_);
  ASSERT_NE(fonts, nullptr);
  FontHandle* handle = fonts->FindFont("testfont", 0);
  ASSERT_NE(handle, nullptr) << "the definition's own font, by any case";
  EXPECT_EQ(fonts->GetCacheSize(), 1u);
  movie_->Advance(0.01f, 0, false);
  EXPECT_EQ(fonts->GetCacheSize(), 1u) << "no font state changed";
  struct FontLibState : State {
    FontLibState() : State(State_FontLib) {}
  };
  auto* lib = new FontLibState;
  movie_->SetState(State_FontLib, lib);
  movie_->Advance(0.01f, 0, false);
  EXPECT_EQ(fonts->GetCacheSize(), 0u);
  int32_t frames = -1;
  movie_->ForEachMovieDefEntry([&frames](MovieDefEntry* entry) { frames = entry->GetLoadedFrames(); });
  EXPECT_EQ(frames, int32_t(other_->GetLoadingFrame()));
  handle->Release();
  movie_->Release();
  movie_ = nullptr;
  lib->Release();
}

// Fonts registered with the movie serve the font manager of every definition: matched by name
// in any case and by style, and gone from the managers' caches when their definition's fonts
// are unregistered.
TEST_F(MovieDefEntryTest, RegisteredFontsServeEveryDefinition) {
  other_ = FromBytes(FontMovie().Bytes(), LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(other_, nullptr);
  FontResource* font = other_->GetFontResource("TestFont", 0, nullptr);
  ASSERT_NE(font, nullptr);
  FontManager* fonts = main_->GetFontManager();
  ASSERT_NE(fonts, nullptr);
  FontHandle* before = fonts->FindFont("TestFont", 0);
  EXPECT_EQ(before, nullptr) << "the timeline movie has no font of that name";
  if (before) before->Release();

  EXPECT_EQ(movie_->RegisterFont(other_, font), 0);
  EXPECT_EQ(movie_->RegisterFont(other_, font), 0) << "a pair is registered once";
  EXPECT_EQ(movie_->GetRegisteredFonts().GetCount(), 1u);
  EXPECT_TRUE(movie_->GetFlags2() & MovieImpl::Flag2_FontsChanged);

  struct MatchCase {
    const char* name;
    uint32_t flags;
    bool found;
  } cases[] = {
      {"TestFont", 0, true},
      {"TESTFONT", 0, true},
      {"TestFon", 0, false},
      {"TestFont", FontStyle_Italic, false},
      {"TestFont", FontStyle_Bold, false},
      {"TestFont", FontStyle_Device, false},
      {"TestFont", 0x200, false},  // a kind the font is not
  };
  for (const MatchCase& c : cases) {
    MovieDefImpl* source = reinterpret_cast<MovieDefImpl*>(1);
    FontResource* found = movie_->GetRegisteredFonts().FindRegisteredFont(c.name, c.flags, &source);
    EXPECT_EQ(found != nullptr, c.found) << c.name << " flags " << c.flags;
    EXPECT_EQ(source, found ? other_ : nullptr) << c.name << " flags " << c.flags;
    if (found) found->Release();
  }

  FontHandle* handle = fonts->FindFont("testfont", 0);
  ASSERT_NE(handle, nullptr) << "found among the registered fonts";
  EXPECT_EQ(fonts->GetCacheSize(), 1u);
  movie_->UnregisterFontsOf(other_);
  EXPECT_EQ(movie_->GetRegisteredFonts().GetCount(), 0u);
  EXPECT_EQ(fonts->GetCacheSize(), 0u) << "the unregistered definition's fonts left the cache";
  handle->Release();
  font->Release();
}

// Only a sprite that starts its definition's subtree hands a forced font to the definition's
// font manager; a null handle leaves the one set.
TEST_F(MovieDefEntryTest, ForcedFontsGoThroughTheSpriteThatHoldsTheEntry) {
  FontManager* fonts = main_->GetFontManager();
  ASSERT_NE(fonts, nullptr);
  auto* forced = new FontHandle(nullptr, nullptr, "$IMECandidateListFont", 0, nullptr);
  Sprite* child = MakeSprite(def_, main_, 5, false);
  ASSERT_NE(child, nullptr);
  child->SetForcedFont(forced);
  FontHandle* found = fonts->FindFont("$IMECandidateListFont", 0);
  EXPECT_NE(found, forced) << "a sprite without an entry passed the font on";
  if (found) found->Release();
  main_->SetForcedFont(forced);
  main_->SetForcedFont(nullptr);
  found = fonts->FindFont("$imecandidatelistfont", 0);
  EXPECT_EQ(found, forced);
  if (found) found->Release();
  child->Release();
  forced->Release();
}

}  // namespace movie_def_entry_test
}  // namespace Calyxa::Orl
