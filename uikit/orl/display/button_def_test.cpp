// Buttons read from DefineButton and DefineButton2: records sorted by depth, states, colour
// transforms, filters and blend modes, and the messages for the actions that are not played.

#include "uikit/orl/display/button_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/orl/test_swf_button_morph_writer.h"
#include "uikit/render/context/filter_set.h"

#include <gtest/gtest.h>

namespace Calyxa::Testing {
namespace {

class ButtonDefTest : public LoaderTestBase {
 protected:
  // The button of id 1 in a movie of the tags; the movie stays with the fixture.
  Orl::ButtonDef* Load(const std::vector<SwfBytes>& tags, bool as3 = false) {
    if (def_) def_->Release();
    SwfMovie movie;
    if (as3) movie.Tags.push_back(SwfFileAttributesTag(0x08));
    for (const SwfBytes& t : tags) movie.Tags.push_back(t);
    movie.Tags.push_back(SwfShowFrameTag());
    movie.Tags.push_back(SwfEndTag());
    def_ = FromBytes(movie.Bytes(), Orl::LoaderImpl::Load_WaitCompletion);
    Orl::CharacterLookup found;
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
    r.Depth = uint16_t(i + 1);
    r.Blend = cases[i].blend;
    r.Tx = 40;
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
    log_->messages.clear();
    ASSERT_NE(Load({c.tag}, c.as3Movie), nullptr) << c.what;
    if (c.message.empty()) {
      EXPECT_EQ(Messages(), "") << c.what;
    } else {
      EXPECT_NE(Messages().find(c.message), std::string::npos) << c.what << ": " << Messages();
    }
  }
}

TEST_F(ButtonDefTest, ARecordListCutShortEndsAtTheTag) {
  SwfBitWriter w;
  w.U16(1);
  w.U8(0x08);
  w.U16(5);  // the record stops after its id
  Orl::ButtonDef* button = Load({SwfTag(7, w.Data(), true)});
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetRecordCount(), 0u);
}

}  // namespace
}  // namespace Calyxa::Testing
