// Buttons read from DefineButton and DefineButton2: records sorted by depth, states, colour
// transforms, filters and blend modes, and the messages for the actions that are not played;
// their transition sounds from DefineButtonSound.

#include "uikit/orl/display/button_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/orl/test_swf_button_morph_writer.h"
#include "uikit/render/context/filter_set.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Calyxa::Testing {
namespace {

// Each Load builds a movie from the tags plus a frame end and an end tag, loads it fully and looks
// up character 1. The movie definition stays in def_ so later lookups such as character 2 can use
// it, and each Load releases the previous one.
class ButtonDefTest : public LoaderTestBase {
 protected:
  // The button of id 1 in a movie of the tags; the movie stays with the fixture.
  Orl::ButtonDef* Load(const std::vector<SwfBytes>& tags, bool as3 = false) {
    if (def_) def_->Release();
    SwfMovie movie;
    // A FileAttributes tag placed first marks the movie as ActionScript 3.
    if (as3) movie.Tags.push_back(SwfFileAttributesTag(0x08));
    for (const SwfBytes& t : tags) movie.Tags.push_back(t);
    movie.Tags.push_back(SwfShowFrameTag());
    movie.Tags.push_back(SwfEndTag());
    def_ = FromBytes(movie.Bytes(), Orl::LoaderImpl::Load_WaitCompletion);
    Orl::CharacterLookup found;
    // Returns null when the load fails, id 1 is missing or it is not a button, so each test can
    // ASSERT_NE on the result.
    if (!def_ || !def_->LookupCharacter(1, &found) || !found.Def) return nullptr;
    if (found.Def->GetResourceTypeCode() != Orl::ResourceType_ButtonDef) return nullptr;
    return static_cast<Orl::ButtonDef*>(found.Def);
  }
  void TearDown() override {
    if (def_) def_->Release();
    LoaderTestBase::TearDown();
  }
  Orl::MovieDefImpl* def_ = nullptr;
};

// Depths 3, 1, 3, 2 go to ids 10..13. InsertRecord yields 11 (depth 1), 13 (depth 2), then 10 and
// 12 in file order. The test runs with both DefineButton and DefineButton2, and IsTrackAsMenu must
// match the tag used.
TEST_F(ButtonDefTest, RecordsAreSortedByDepthKeepingFileOrderOfEqualDepths) {
  std::vector<SwfButtonRecord> records(4);
  const uint16_t depths[4] = {3, 1, 3, 2};
  for (int i = 0; i < 4; ++i) records[size_t(i)].Id = uint16_t(10 + i), records[size_t(i)].Depth = depths[i];
  for (bool version2 : {false, true}) {
    Orl::ButtonDef* button = Load({version2 ? SwfDefineButton2Tag(1, true, records, false) : SwfDefineButtonTag(1, records)});
    ASSERT_NE(button, nullptr) << version2;
    ASSERT_EQ(button->GetRecordCount(), 4u);
    const uint32_t ids[4] = {11, 13, 10, 12};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(button->GetRecord(i).CharacterId, ids[i]) << version2 << " " << i;
    EXPECT_EQ(button->IsTrackAsMenu(), version2);
    EXPECT_EQ(button->GetResourceTypeCode(), 0x8100u);
    EXPECT_EQ(button->GetCharacterKind(), 6u);
  }
}

// Each case pairs a flags nibble with the state it must become, and a blend value with the stored
// mode. -1 leaves 0, like a record with no blend byte; the out-of-range 0 and 15 become 1; 5 and
// 14 are kept.
TEST_F(ButtonDefTest, StatesTransformsFiltersAndBlendModes) {
  struct Case {
    uint8_t flagStates;
    uint8_t states;
    int32_t blend;
    uint32_t blendMode;
  } const cases[] = {
      {0x08, Orl::ButtonRecord::State_HitTest, -1, 0}, {0x04, Orl::ButtonRecord::State_Down, 0, 1},
      {0x02, Orl::ButtonRecord::State_Over, 15, 1},    {0x01, Orl::ButtonRecord::State_Up, 5, 5},
      {0x0F, 0x0F, 14, 14},
  };
  std::vector<SwfButtonRecord> records;
  for (uint16_t i = 0; i < 5; ++i) {
    SwfButtonRecord r;
    r.States = cases[i].flagStates;
    // Distinct depths 1..5 keep the records in case order after sorting.
    r.Depth = uint16_t(i + 1);
    r.Blend = cases[i].blend;
    r.Tx = 40;
    // Only the first record gets a filter list, so the second must have none.
    if (i == 0) r.Filters = SwfFilterList({SwfBlurFilter(0x40000, 0x40000, 1)});
    records.push_back(r);
  }
  Orl::ButtonDef* button = Load({SwfDefineButton2Tag(1, false, records, false)});
  ASSERT_NE(button, nullptr);
  ASSERT_EQ(button->GetRecordCount(), 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    const Orl::ButtonRecord& r = button->GetRecord(i);
    EXPECT_EQ(r.States, cases[i].states) << i;
    EXPECT_EQ(r.BlendMode, cases[i].blendMode) << i;
    EXPECT_FLOAT_EQ(r.Matrix.M[0][3], 40.0f) << i;
    // The translation and the colour factor are checked on every record, so matrix and transform
    // must be read for each one and not only the first.
    EXPECT_FLOAT_EQ(r.ColorTransform.M[0][0], 0.5f) << i;
  }
  ASSERT_NE(button->GetRecord(0).Filters, nullptr);
  EXPECT_EQ(button->GetRecord(0).Filters->GetFilterCount(), 1u);
  EXPECT_EQ(button->GetRecord(1).Filters, nullptr);

  // DefineButton records carry no colour transform.
  Orl::ButtonDef* plain = Load({SwfDefineButtonTag(1, {SwfButtonRecord{}})});
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetRecord(0).ColorTransform, Render::Cxform());
}

// Five combinations of tag, action offset and movie kind, checked against the two messages of
// SkipActions. A DefineButton2 with offset 0 must log nothing at all.
TEST_F(ButtonDefTest, ActionsThatCannotRunAreReported) {
  const std::string as3 = "Orl_ButtonLoader - AS3 Button shouldn't have AS2 actions. Skipped.";
  const std::string noAs2 = "Orl_ButtonLoader - AS2 support is not installed. Actions are skipped.";
  struct Case {
    const char* what;
    SwfBytes tag;
    bool as3Movie;
    std::string message;  // empty: nothing logged
  } const cases[] = {
      {"DefineButton2 with ActionOffset 0", SwfDefineButton2Tag(1, false, {SwfButtonRecord{}}, false), false, ""},
      {"DefineButton2 with actions, AS3", SwfDefineButton2Tag(1, false, {SwfButtonRecord{}}, true), true, as3},
      {"DefineButton2 with actions, no AS2", SwfDefineButton2Tag(1, false, {SwfButtonRecord{}}, true), false, noAs2},
      {"DefineButton in an AS3 movie", SwfDefineButtonTag(1, {SwfButtonRecord{}}), true, as3},
      {"DefineButton, no AS2", SwfDefineButtonTag(1, {SwfButtonRecord{}}), false, noAs2},
  };
  for (const Case& c : cases) {
    // Cleared for each case so one case's message cannot satisfy the next.
    log_->messages.clear();
    ASSERT_NE(Load({c.tag}, c.as3Movie), nullptr) << c.what;
    if (c.message.empty()) {
      EXPECT_EQ(Messages(), "") << c.what;
    } else {
      EXPECT_NE(Messages().find(c.message), std::string::npos) << c.what << ": " << Messages();
    }
  }
}

// The loader reads the button id, which leaves three bytes. That is fewer than the six the record
// loop needs, so no record is read or inserted.
TEST_F(ButtonDefTest, ARecordListCutShortEndsAtTheTag) {
  SwfBitWriter w;
  w.U16(1);
  w.U8(0x08);
  w.U16(5);  // the record stops after its id
  Orl::ButtonDef* button = Load({SwfTag(7, w.Data(), true)});
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetRecordCount(), 0u);
}

TEST_F(ButtonDefTest, SoundsOfTheFourTransitions) {
  // full sets every flag bit kept (0x3F) with an in point, an out point, three loops and two
  // envelope points. Each packed 32-bit level word is checked as its low half on the left and its
  // high half on the right.
  SwfButtonSound plain{7};
  SwfButtonSound full{9, 0x3F, 100, 2000, 3, {44100, 0x80004000u, 88200, 0x00010002u}};
  Orl::ButtonDef* button = Load({SwfDefineButtonTag(1, {SwfButtonRecord{}}),
                                 SwfDefineButtonSoundTag(1, {plain, SwfButtonSound{}, full, SwfButtonSound{}}),
                                 SwfDefineButtonTag(2, {SwfButtonRecord{}})});
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetSound(Orl::ButtonDef::Sound_RollOut).SoundId, 7);
  EXPECT_EQ(button->GetSound(Orl::ButtonDef::Sound_RollOut).Info.Flags, 0);
  // Entries written as an empty SwfButtonSound have id 0 and stay silent.
  EXPECT_EQ(button->GetSound(Orl::ButtonDef::Sound_RollOver).SoundId, 0);
  EXPECT_EQ(button->GetSound(Orl::ButtonDef::Sound_Release).SoundId, 0);
  const Orl::EventSound& press = button->GetSound(Orl::ButtonDef::Sound_Press);
  EXPECT_EQ(press.SoundId, 9);
  EXPECT_EQ(press.Info.Flags, 0x3F);
  EXPECT_EQ(press.Info.InPoint, 100u);
  EXPECT_EQ(press.Info.OutPoint, 2000u);
  EXPECT_EQ(press.Info.LoopCount, 3);
  ASSERT_EQ(press.Info.Envelope.GetSize(), 2u);
  EXPECT_EQ(press.Info.Envelope[0].Position44, 44100u);
  EXPECT_EQ(press.Info.Envelope[0].LeftLevel, 0x4000);
  EXPECT_EQ(press.Info.Envelope[0].RightLevel, 0x8000);
  EXPECT_EQ(press.Info.Envelope[1].Position44, 88200u);
  // The tag after the sounds still reads as itself.
  Orl::CharacterLookup next;
  EXPECT_TRUE(def_->LookupCharacter(2, &next) && next.Def);
}

// Each cut leaves the sounds complete before it; the entry it falls in and all after it have
// none, and the next tag is untouched.
TEST_F(ButtonDefTest, ASoundTagCutShortKeepsOnlyCompleteEntries) {
  SwfButtonSound first{7};
  SwfButtonSound second{8, 0x0F, 1, 2, 3, {10, 20, 30, 40}};
  const SwfBytes whole = SwfDefineButtonSoundTag(1, {first, second, SwfButtonSound{9}, SwfButtonSound{}});
  const SwfBytes body(whole.begin() + 2, whole.end());  // short header: two bytes
  // Traced for length 5: the button id takes 2 bytes, and the first sound's id and flags take 3
  // more. The first sound is complete and the second has no bytes. The second sound ends at byte
  // 35, and the third's id fills 35 and 36, so length 37 stops before its flags and only the first
  // two sounds are set.
  const struct {
    size_t length;
    uint16_t firstId, secondId;
  } cases[] = {
      {1, 0, 0},   // the button id itself cut
      {4, 0, 0},   // the first sound's id, its flags missing
      {5, 7, 0},   // first complete, second id cut
      {8, 7, 0},   // second's flags but no in point
      {14, 7, 0},  // into the out point
      {18, 7, 0},  // loops read, envelope count missing
      {27, 7, 0},  // envelope's second point cut
      {37, 7, 8},  // the third sound's flags missing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    // std::min guards any case longer than the whole body.
    const SwfBytes cut(body.begin(), body.begin() + std::min(c.length, body.size()));
    // The DefineButton for id 2 after the cut tag checks that ReadSounds never read into it.
    Orl::ButtonDef* button = Load({SwfDefineButtonTag(1, {SwfButtonRecord{}}), SwfTag(17, cut), SwfDefineButtonTag(2, {})});
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetSound(0).SoundId, c.firstId);
    EXPECT_EQ(button->GetSound(1).SoundId, c.secondId);
    // When the second sound survives, its envelope must hold both points; otherwise the check
    // passes trivially.
    EXPECT_EQ(button->GetSound(1).SoundId ? button->GetSound(1).Info.Envelope.GetSize() : 2u, 2u);
    EXPECT_EQ(button->GetSound(2).SoundId, 0);
    Orl::CharacterLookup next;
    EXPECT_TRUE(def_->LookupCharacter(2, &next) && next.Def);
  }
}

// Id 5 is a sound, not a button, and id 6 names nothing, so both sound tags are read past. Button
// 1, defined later, has no sounds.
TEST_F(ButtonDefTest, ASoundTagForNoButtonIsReadPast) {
  Orl::ButtonDef* button = Load({SwfDefineSoundTag(5, 0, 3, true, false, 2, SwfBytes(4, 0)),
                                 SwfDefineButtonSoundTag(5, {SwfButtonSound{7}}), SwfDefineButtonSoundTag(6, {SwfButtonSound{7}}),
                                 SwfDefineButtonTag(1, {SwfButtonRecord{}})});
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetSound(0).SoundId, 0);
}

}  // namespace
}  // namespace Calyxa::Testing
