// TextSnapshot as scripts reach it, over writer-made static texts on a played movie's main
// timeline: every character read back with the line breaks, searches across a line break and
// without case, and the one-character ranges of getText.

#include "uikit/orl/as3/classes/text/text_snapshot_class.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/test_swf_font_writer.h"
#include "uikit/orl/test_swf_text_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

using Calyxa::Testing::SwfTextRun;

// Glyph i of the font is the letter 'a' + i (and its capital at 26 + i).
SwfTextRun Letters(int32_t y, const char* text) {
  // Each glyph advances 100, and the height is 200.
  SwfTextRun r;
  r.fontId = 1;
  r.height = 200;
  r.x = 0;
  r.y = y;
  r.color = 0x000000FF;
  // Lower case maps to 0 to 25 and capitals to 26 upward, so 'F' becomes glyph 31.
  for (const char* c = text; *c; ++c) r.glyphs.push_back({uint32_t(*c >= 'a' ? *c - 'a' : 26 + *c - 'A'), 100});
  return r;
}

class TextSnapshotClassTest : public Calyxa::Testing::MovieTestBase {
 protected:
  // The movie is released before the definition it was played from.
  void TearDown() override {
    if (movie_) movie_->Release();
    if (def_) def_->Release();
    MovieTestBase::TearDown();
  }
  // Two texts: "abc" over "de", then "Fgh".
  void Load() {
    // The character codes run a to z and then A to Z, in the same order as the glyph indices
    // Letters computes. Every glyph is the same rectangle with advance 600.
    Calyxa::Testing::SwfFont2 f;
    for (uint32_t i = 0; i < 52; ++i) {
      f.Codes.push_back(uint16_t(i < 26 ? 'a' + i : 'A' + i - 26));
      Calyxa::Testing::SwfGlyphRecords g(75);
      g.Rect(0, -700, 600, 0);
      f.Glyphs.push_back(g.Finish());
      f.Advances.push_back(600);
    }
    Calyxa::Testing::SwfMovie movie;
    movie.Tags = {Calyxa::Testing::SwfFileAttributesTag(0x08), f.Tag()};
    Calyxa::Testing::SwfText first;
    first.id = 2;
    // The runs sit at y 100 and y 400, so the first text has two lines: "abc" and "de".
    first.runs = {Letters(100, "abc"), Letters(400, "de")};
    Calyxa::Testing::SwfText second;
    second.id = 3;
    second.runs = {Letters(100, "Fgh")};
    movie.Tags.push_back(first.Tag());
    movie.Tags.push_back(second.Tag());
    // Text 2 goes to depth 1 and text 3 to depth 2, which puts "abcde" ahead of "Fgh" in list
    // order.
    for (uint16_t i = 0; i < 2; ++i) {
      Calyxa::Testing::SwfPlace place;
      place.depth = uint16_t(i + 1);
      place.id = int32_t(2 + i);
      place.matrix = true;
      movie.Tags.push_back(Calyxa::Testing::SwfPlaceTag(place));
    }
    movie.Tags.push_back(Calyxa::Testing::SwfShowFrameTag());
    movie.Tags.push_back(Calyxa::Testing::SwfEndTag());
    // Load waits for the whole movie, so the first frame's placements exist when Play returns.
    def_ = FromBytes(movie.Bytes(), LoaderImpl::Load_WaitCompletion);
    ASSERT_NE(def_, nullptr) << Messages();
    movie_ = Play(def_);
    ASSERT_NE(movie_, nullptr);
  }
  // Calls a public method by name with the given arguments and returns its result.
  Value Call(VM& vm, const Value& object, const char* name, std::vector<Value> args) {
    Value out;
    object.GetObject()->CallProperty(Multiname(vm.GetPublicNamespace(), Value(vm.MakeString(name))), out, unsigned(args.size()),
                                     args.data());
    return out;
  }
  std::string Text(VM& vm, const Value& value) {
    ASString text = vm.MakeString("");
    EXPECT_TRUE(value.ToString(text));
    return text.ToCStr();
  }

  MovieDefImpl* def_ = nullptr;
  MovieImpl* movie_ = nullptr;
};

TEST_F(TextSnapshotClassTest, EveryCharacterSearchesAndRanges) {
  Load();
  MovieRoot* root = movie_->GetScriptRoot();
  VM& vm = *root->GetVM();
  auto* main = static_cast<Sprite*>(root->GetMainTimeline());
  ASSERT_NE(main, nullptr);
  Value snapshot;
  MakeContainerTextSnapshot(vm, main, snapshot);
  ASSERT_TRUE(snapshot.IsObject() && snapshot.GetObject());
  Value count;
  ASSERT_TRUE(snapshot.GetObject()->GetProperty(Multiname(vm.GetPublicNamespace(), Value(vm.MakeString("charCount"))), count));
  // 3 + 2 + 3 characters; the line break after "abc" adds none.
  EXPECT_EQ(count.AsInt(), 8);
  // The line breaks take no position: every character comes back.
  EXPECT_EQ(Text(vm, Call(vm, snapshot, "getText", {Value(0), count, Value(true)})), "abc\ndeFgh");
  EXPECT_EQ(Text(vm, Call(vm, snapshot, "getText", {Value(0), count})), "abcdeFgh");
  // The end 2 is not past the begin 5, so the range becomes 5 to 6.
  EXPECT_EQ(Text(vm, Call(vm, snapshot, "getText", {Value(5), Value(2)})), "F");
  EXPECT_EQ(Text(vm, Call(vm, snapshot, "getText", {Value(5), Value(5)})), "F");
  // "cd" spans the line break, which takes no position, so the match starts at 2.
  EXPECT_EQ(Call(vm, snapshot, "findText", {Value(0), Value(vm.MakeString("cd")), Value(true)}).AsInt(), 2);
  // false ignores case.
  EXPECT_EQ(Call(vm, snapshot, "findText", {Value(0), Value(vm.MakeString("fGH")), Value(false)}).AsInt(), 5);
  // true matches case, so "fgh" does not match "Fgh".
  EXPECT_EQ(Call(vm, snapshot, "findText", {Value(0), Value(vm.MakeString("fgh")), Value(true)}).AsInt(), -1);
  // An empty pattern matches nowhere.
  EXPECT_EQ(Call(vm, snapshot, "findText", {Value(0), Value(vm.MakeString("")), Value(true)}).AsInt(), -1);
  // Selects positions 1 and 2, "b" and "c".
  Call(vm, snapshot, "setSelected", {Value(1), Value(3), Value(true)});
  EXPECT_TRUE(Call(vm, snapshot, "getSelected", {Value(2), Value(2)}).AsBool());
  EXPECT_EQ(Text(vm, Call(vm, snapshot, "getSelectedText", {})), "bc");
  // None of these calls left an exception behind.
  EXPECT_FALSE(vm.IsExceptionPending());
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
