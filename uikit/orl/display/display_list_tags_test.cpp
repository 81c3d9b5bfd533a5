/*
 * Tests the display-list tags against a container that records every call as a line of text.
 * DisplayTagsTest builds stored place tags the way the loaders do, in malloc'd blocks holding the
 * object, the body and a trailing zero, and it destroys and frees every tag it made in TearDown.
 * The first tests check unpacking, place types and flags, blend clamping, cache-as-bitmap, damaged
 * bodies, Execute dispatch and the background colour. SnapshotTest then folds frame ranges into a
 * TimelineSnapshot and replays it, ending with a random timeline checked against an external
 * Python player.
 */
#include "uikit/orl/display/display_list_tags.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/display/timeline_container.h"
#include "uikit/orl/display/timeline_snapshot.h"
#include "uikit/orl/movie_load_data.h"
#include "uikit/orl/test_swf_writer.h"
#include "uikit/render/context/filter_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace display_tags_test {

using Testing::SwfBytes;
using Testing::SwfPlace;

// What the tags ask of a container, one line per call.
class RecordingContainer : public TimelineContainer {
 public:
  // Each call becomes a line such as "add d5 c7 'a' f-1 p4", giving depth, character, name,
  // creation frame, placement flags and then the optional fields.
  void AddDisplayObject(const PlaceData& d, const char* name, void*, int32_t createFrame, uint32_t flags) override {
    calls.push_back("add d" + std::to_string(d.Depth) + " c" + std::to_string(d.CharacterId) + " '" + name + "' f" +
                    std::to_string(createFrame) + " p" + std::to_string(flags) + Fields(d));
  }
  void MoveDisplayObject(const PlaceData& d) override { calls.push_back("move d" + std::to_string(d.Depth) + Fields(d)); }
  void ReplaceDisplayObject(const PlaceData& d, const char* name, void*) override {
    calls.push_back("replace d" + std::to_string(d.Depth) + " c" + std::to_string(d.CharacterId) + " '" + name + "'" +
                    Fields(d));
  }
  void RemoveDisplayObject(int32_t depth, uint32_t id) override {
    calls.push_back("remove d" + std::to_string(depth) + " c" + std::to_string(id));
  }
  float GetBackgroundAlpha() const override { return backgroundAlpha; }
  bool IsBackgroundSet() const override { return backgroundSet; }
  void SetBackgroundColor(uint32_t color) override {
    background = color;
    backgroundSet = true;
  }

  // Only fields whose flags are set appear: tx is the matrix's x translation and r the ratio as a
  // rounded percentage, so a ratio of 32768/65535 prints r50.
  static std::string Fields(const PlaceData& d) {
    std::string s;
    if (d.Flags & PlaceData::Has_Matrix) s += " tx" + std::to_string(int(d.Matrix.M[0][3]));
    if (d.Flags & PlaceData::Has_Ratio) s += " r" + std::to_string(int(std::lround(d.Ratio * 100)));
    return s;
  }

  std::vector<std::string> calls;
  float backgroundAlpha = 1.0f;
  bool backgroundSet = false;
  uint32_t background = 0;
};

class DisplayTagsTest : public Calyxa::Testing::KitTest {
 protected:
  void TearDown() override {
    // Tags are built with placement new in malloc'd memory, so each is destroyed by hand and its
    // block freed rather than deleted.
    for (auto& [tag, memory] : owned_) {
      tag->~ExecuteTag();
      std::free(memory);
    }
    owned_.clear();
    KitTest::TearDown();
  }

  // A stored place tag as the loaders make it: the body, then a zero byte.
  template <typename T, typename... Args>
  T* Stored(const SwfBytes& body, Args... args) {
    const uint32_t length = uint32_t(body.size());
    // One block holds the object, then the body right after it (where GetData points), then the
    // zero byte the loaders append.
    void* memory = std::malloc(StoredBytesTag::AllocSize(sizeof(T), length));
    T* tag = new (memory) T(length, args...);
    if (length) std::memcpy(tag->GetData(), body.data(), length);
    tag->GetData()[length] = 0;
    owned_.push_back({tag, memory});
    return tag;
  }
  PlaceTag* Place(const SwfPlace& p) {
    // PlaceObject2 tags are made as version 6 movies.
    if (p.placeObject3) return Stored<PlaceObject3Tag>(Testing::SwfPlaceBody(p));
    return Stored<PlaceObject2Tag>(Testing::SwfPlaceBody(p), uint8_t(6));
  }
  template <typename T>
  T* Plain(T* tag) {
    // For tags without a body, the block is the tag itself.
    owned_.push_back({tag, tag});
    return tag;
  }
  RemoveObject2Tag* Remove2(uint16_t depth) {
    auto* tag = Plain(new (std::malloc(sizeof(RemoveObject2Tag))) RemoveObject2Tag);
    tag->Depth = depth;
    return tag;
  }

  // Every tag a test makes, paired with the block TearDown frees.
  std::vector<std::pair<ExecuteTag*, void*>> owned_;
};

SwfPlace P(bool po3, uint16_t depth) {
  SwfPlace p;
  p.placeObject3 = po3;
  p.depth = depth;
  return p;
}

// Each optional field present and absent, through both tag kinds.
TEST_F(DisplayTagsTest, UnpackReadsEveryFlaggedField) {
  for (bool po3 : {false, true}) {
    SwfPlace all = P(po3, 7);
    all.id = 12;
    all.matrix = true;
    all.tx = 40;
    all.cxform = true;
    // A multiplier of 128 on the 256 scale reads as 0.5, and a ratio of 65535 reads as 1.0.
    all.mult[0] = 128;
    all.ratio = 65535;
    all.name = "inst";
    all.clipDepth = 9;
    if (po3) {
      all.className = "pkg.Cls";
      all.filters = Testing::SwfFilterList({Testing::SwfBlurFilter(0x40000, 0x40000, 1)});
      all.blend = 3;
      all.cacheAsBitmap = 1;
      all.visible = 0;
    }
    PlaceData d;
    EXPECT_TRUE(Place(all)->Unpack(&d));
    EXPECT_EQ(d.Depth, 7);
    EXPECT_EQ(d.CharacterId, 12u);
    EXPECT_FLOAT_EQ(d.Matrix.M[0][3], 40.0f);
    EXPECT_FLOAT_EQ(d.ColorTransform.M[0][0], 0.5f);
    EXPECT_FLOAT_EQ(d.Ratio, 1.0f);
    ASSERT_NE(d.Name, nullptr);
    EXPECT_STREQ(d.Name, "inst");
    EXPECT_EQ(d.ClipDepth, 9);
    EXPECT_EQ(d.Type, uint32_t(PlaceData::Place_Add));
    // Has_Depth is absent because PlaceObject2/3 unpacking never sets it.
    uint16_t want = PlaceData::Has_CharacterId | PlaceData::Has_Matrix | PlaceData::Has_Cxform | PlaceData::Has_Ratio |
                    PlaceData::Has_ClipDepth;
    if (po3) {
      want |= PlaceData::Has_ClassName | PlaceData::Has_Filters | PlaceData::Has_BlendMode | PlaceData::Has_Visible;
      EXPECT_STREQ(d.ClassName, "pkg.Cls");
      ASSERT_NE(d.GetFilters(), nullptr);
      EXPECT_EQ(d.GetFilters()->GetFilterCount(), 1u);
      EXPECT_TRUE(d.GetFilters()->GetCacheAsBitmap());
      EXPECT_EQ(d.BlendMode, 3);
      EXPECT_EQ(d.Visible, 0);
    }
    EXPECT_EQ(d.Flags, want) << "po3 " << po3;

    // Nothing optional: a place without character is still a place, but says so.
    PlaceData bare;
    // With no flags set, Unpack returns false and reads only the depth, so the other fields keep
    // their defaults.
    EXPECT_FALSE(Place(P(po3, 3))->Unpack(&bare));
    EXPECT_EQ(bare.Flags, 0);
    EXPECT_EQ(bare.CharacterId, PlaceData::kNoCharacter);
    EXPECT_EQ(bare.Name, nullptr);
    EXPECT_EQ(bare.Depth, 3);
  }
}

TEST_F(DisplayTagsTest, PlaceTypesAndPlaceFlags) {
  struct Row {
    bool move;
    int32_t id;
    uint32_t type;
  };
  // Each row pairs the move bit and character with the type PlaceTypeOf must give; a tag with
  // neither is still an add.
  const Row rows[] = {{false, 5, PlaceData::Place_Add}, {true, 5, PlaceData::Place_Replace}, {true, -1, PlaceData::Place_Move},
                      {false, -1, PlaceData::Place_Add}};
  for (const Row& row : rows) {
    SwfPlace p = P(false, 2);
    p.move = row.move;
    p.id = row.id;
    PlaceData d;
    Place(p)->Unpack(&d);
    EXPECT_EQ(d.Type, row.type) << row.move << " " << row.id;
  }
  SwfPlace p3 = P(true, 2);
  p3.id = 1;
  p3.ratio = 4;
  p3.filters = Testing::SwfFilterList({Testing::SwfBlurFilter(0x40000, 0x40000, 1)});
  p3.blend = 2;
  // Filters and blend mode come from the second flag byte, landing on the bits that the first
  // byte's name and clip-action flags would use.
  EXPECT_EQ(Place(p3)->GetPlaceFlags(), PlaceFlag_HasCharacter | PlaceFlag_HasRatio | PlaceFlag_HasFilters | PlaceFlag_HasBlendMode);
}

TEST_F(DisplayTagsTest, BlendModesOutsideTheRangeBecomeNormal) {
  // 0, 15 and 255 lie outside 1..14 and fall back to 1, while both ends of the range are kept.
  for (const auto& [stored, want] : std::vector<std::pair<int32_t, int>>{{0, 1}, {15, 1}, {255, 1}, {1, 1}, {14, 14}}) {
    SwfPlace p = P(true, 1);
    p.blend = stored;
    PlaceData d;
    Place(p)->Unpack(&d);
    EXPECT_EQ(d.BlendMode, want) << stored;
  }
}

TEST_F(DisplayTagsTest, CacheAsBitmapMakesOrSwitchesAFilterSet) {
  SwfPlace on = P(true, 1);
  on.cacheAsBitmap = 1;
  PlaceData d;
  Place(on)->Unpack(&d);
  ASSERT_NE(d.GetFilters(), nullptr);
  EXPECT_TRUE(d.GetFilters()->GetCacheAsBitmap());
  EXPECT_TRUE(d.Flags & PlaceData::Has_Filters) << "a set made for the switch reaches the container";

  SwfPlace off = P(true, 1);
  // Switching caching off creates nothing when the tag has no filters.
  off.cacheAsBitmap = 0;
  PlaceData none;
  Place(off)->Unpack(&none);
  EXPECT_EQ(none.GetFilters(), nullptr);
}

// Damaged bodies: a filter list that runs past the tag is not taken; a name whose zero the
// body lost ends at the body's end.
TEST_F(DisplayTagsTest, DamagedBodiesStayInsideTheTag) {
  SwfPlace p = P(true, 4);
  p.filters = Testing::SwfFilterList({Testing::SwfBlurFilter(0x40000, 0x40000, 1)});
  SwfBytes body = Testing::SwfPlaceBody(p);
  body.resize(body.size() - 5);
  PlaceData cut;
  Stored<PlaceObject3Tag>(body)->Unpack(&cut);
  EXPECT_EQ(cut.GetFilters(), nullptr);
  EXPECT_FALSE(cut.Flags & PlaceData::Has_Filters);

  SwfPlace named = P(false, 4);
  named.name = "abc";
  SwfBytes unterminated = Testing::SwfPlaceBody(named);
  // Dropping the last byte removes the name's own zero; the zero stored after the body still ends
  // it.
  unterminated.pop_back();
  PlaceData d;
  Stored<PlaceObject2Tag>(unterminated, uint8_t(6))->Unpack(&d);
  ASSERT_NE(d.Name, nullptr);
  EXPECT_STREQ(d.Name, "abc");
}

TEST_F(DisplayTagsTest, PlaceObjectColourTransformNeedsTwoMoreBytes) {
  Testing::SwfBitWriter w;
  // Character 3 at depth 9 with a matrix and nothing after it leaves no room for a colour
  // transform.
  w.U16(3);
  w.U16(9);
  w.Matrix(false, 0, 0, false, 0, 0, 20, 0);
  SwfBytes exact = w.Data();
  EXPECT_FALSE(PlaceObjectHasCxform(exact.data(), uint32_t(exact.size())));
  const int32_t mult[4] = {256, 256, 256, 256}, add[4] = {10, 0, 0, 0};
  // An add term of 10 in the first channel becomes 10/255 in the transform.
  w.Cxform(false, false, mult, true, add);
  SwfBytes with = w.Data();
  ASSERT_TRUE(PlaceObjectHasCxform(with.data(), uint32_t(with.size())));
  PlaceData d;
  Stored<PlaceObjectTag>(with, true)->Unpack(&d);
  EXPECT_EQ(d.CharacterId, 3u);
  EXPECT_EQ(d.Depth, 9);
  EXPECT_TRUE(d.Flags & PlaceData::Has_Cxform);
  EXPECT_NEAR(d.ColorTransform.M[1][0], 10.0f / 255.0f, 1e-6f);
}

TEST_F(DisplayTagsTest, ExecuteDrivesTheContainer) {
  RecordingContainer c;
  SwfPlace add = P(false, 5);
  add.id = 7;
  add.name = "a";
  Place(add)->Execute(&c);
  SwfPlace move = P(false, 5);
  move.move = true;
  move.matrix = true;
  move.tx = 60;
  Place(move)->Execute(&c);
  SwfPlace replace = P(false, 5);
  replace.move = true;
  replace.id = 8;
  Place(replace)->Execute(&c);
  // RemoveObject2 passes kAnyCharacter and RemoveObject its own id. The replace had no name, so
  // the container got an empty one.
  Remove2(5)->Execute(&c);
  auto* remove = Plain(new (std::malloc(sizeof(RemoveObjectTag))) RemoveObjectTag);
  remove->CharacterId = 8;
  remove->Depth = 6;
  remove->Execute(&c);
  EXPECT_EQ(c.calls, (std::vector<std::string>{"add d5 c7 'a' f-1 p4", "move d5 tx60", "replace d5 c8 ''",
                                                "remove d5 c262144", "remove d6 c8"}));
}

TEST_F(DisplayTagsTest, OnlyTheFirstBackgroundColourCounts) {
  RecordingContainer c;
  // Alpha 0.5 puts 0x80 in the top byte; the second tag finds the background set and changes
  // nothing.
  c.backgroundAlpha = 0.5f;
  auto* first = Plain(new (std::malloc(sizeof(SetBackgroundColorTag))) SetBackgroundColorTag(0xFF336699));
  auto* second = Plain(new (std::malloc(sizeof(SetBackgroundColorTag))) SetBackgroundColorTag(0xFF000000));
  first->Execute(&c);
  second->Execute(&c);
  EXPECT_EQ(c.background, 0x80336699u);
}

// --- Snapshots -------------------------------------------------------------------------------

class SnapshotTest : public DisplayTagsTest {
 protected:
  // Frames of tags, replayed over first..last into the recording container.
  std::vector<std::string> Replay(const std::vector<std::vector<ExecuteTag*>>& frames, uint32_t first, uint32_t last) {
    TimelineSnapshot snapshot;
    // Frames past the list's end come back as empty tag lists.
    snapshot.MakeSnapshotFrom(
        [&](uint32_t f) {
          FrameTagList list;
          if (f < frames.size()) {
            list.Tags = const_cast<ExecuteTag**>(frames[f].data());
            list.Count = uint32_t(frames[f].size());
          }
          return list;
        },
        first, last);
    RecordingContainer c;
    snapshot.ExecuteSnapshot(&c);
    return c.calls;
  }
  PlaceTag* PlaceAt(uint16_t depth, int32_t id, int32_t tx = 0) {
    SwfPlace p = P(false, depth);
    p.id = id;
    p.matrix = true;
    p.tx = tx;
    return Place(p);
  }
  PlaceTag* MoveAt(uint16_t depth, int32_t tx, int32_t ratio = -1) {
    SwfPlace p = P(false, depth);
    p.move = true;
    p.matrix = true;
    p.tx = tx;
    p.ratio = ratio;
    return Place(p);
  }
};

TEST_F(SnapshotTest, PlaceThenRemoveCancels) {
  // Placed at frame 2 and removed at frame 4, both inside 1..4, so the snapshot holds nothing.
  EXPECT_EQ(Replay({{}, {}, {PlaceAt(5, 1)}, {}, {Remove2(5)}}, 1, 4), std::vector<std::string>{});
}

TEST_F(SnapshotTest, MoveThenRemoveLeavesARemoval) {
  // The move element is dropped, but a removal is still recorded, with kAnyCharacter since
  // RemoveObject2 has no id.
  EXPECT_EQ(Replay({{MoveAt(3, 10)}, {Remove2(3)}}, 0, 1), std::vector<std::string>{"remove d3 c262144"});
}

TEST_F(SnapshotTest, LaterTagsSetTheirPropertiesOnThePlacement) {
  // Placed in frame 0, moved twice: one add with the last matrix and the ratio of the first move.
  EXPECT_EQ(Replay({{PlaceAt(2, 4, 10)}, {MoveAt(2, 20, 32768)}, {MoveAt(2, 30)}}, 0, 2),
            std::vector<std::string>{"add d2 c4 '' f2 p4 tx30 r50"});
  // A move with a character on a placed element keeps it a placement, with the new character.
  SwfPlace swap = P(false, 2);
  swap.move = true;
  swap.id = 9;
  // The swap carries no matrix, so the tx of 10 from the placement stays, and f1 is the frame of
  // the swap.
  EXPECT_EQ(Replay({{PlaceAt(2, 4, 10)}, {Place(swap)}}, 0, 1), std::vector<std::string>{"add d2 c9 '' f1 p4 tx10"});
  // Without an earlier placement in the range, a move and a replace stay what they are.
  EXPECT_EQ(Replay({{MoveAt(2, 5)}}, 0, 0), std::vector<std::string>{"move d2 tx5"});
  EXPECT_EQ(Replay({{Place(swap)}}, 0, 0), std::vector<std::string>{"replace d2 c9 ''"});
}

TEST_F(SnapshotTest, SameDepthKeepsItsOrder) {
  // A move and its removal at depth 3, then a new placement there: the removal runs first.
  EXPECT_EQ(Replay({{MoveAt(3, 1)}, {Remove2(3)}, {PlaceAt(3, 6)}}, 0, 2),
            (std::vector<std::string>{"remove d3 c262144", "add d3 c6 '' f2 p4 tx0"}));
  // Elements stay sorted by depth, and at one depth in the order they were added. FindLast returns
  // the latest one, and removal also unlinks it from the creation order.
  TimelineSnapshot snapshot;
  SnapshotElement* a = snapshot.AddElement(4);
  SnapshotElement* b = snapshot.AddElement(2);
  SnapshotElement* c = snapshot.AddElement(4);
  ASSERT_EQ(snapshot.GetElementCount(), 3u);
  EXPECT_EQ(snapshot.GetElement(0), b);
  EXPECT_EQ(snapshot.GetElement(1), a);
  EXPECT_EQ(snapshot.GetElement(2), c);
  size_t index = 0;
  EXPECT_EQ(snapshot.FindLast(4, &index), c);
  snapshot.RemoveElement(1);
  EXPECT_EQ(snapshot.GetFirstCreated(), b);
  EXPECT_EQ(snapshot.GetNextCreated(b), c);
}

TEST_F(SnapshotTest, ManyElementsTakeMoreBlocks) {
  TimelineSnapshot snapshot;
  // 130 elements over 17 depths; the depth order must hold throughout, and emptying the snapshot
  // leaves no created elements.
  for (int i = 0; i < 130; ++i) ASSERT_NE(snapshot.AddElement(i % 17), nullptr);
  for (size_t i = 1; i < snapshot.GetElementCount(); ++i) {
    EXPECT_LE(snapshot.GetElement(i - 1)->Depth, snapshot.GetElement(i)->Depth);
  }
  while (snapshot.GetElementCount()) snapshot.RemoveElement(0);
  EXPECT_EQ(snapshot.GetFirstCreated(), nullptr);
}

// The display list a container ends up with: depth -> character and x translation.
class TableContainer : public RecordingContainer {
 public:
  // Only the end state counts here: depth maps to character and x translation, with tx 0 when the
  // placement came without a matrix.
  void AddDisplayObject(const PlaceData& d, const char*, void*, int32_t, uint32_t) override {
    table[d.Depth] = {d.CharacterId, (d.Flags & PlaceData::Has_Matrix) ? int(d.Matrix.M[0][3]) : 0};
  }
  void MoveDisplayObject(const PlaceData& d) override {
    auto it = table.find(d.Depth);
    // A move without a matrix leaves the translation alone; a replace at an empty depth is
    // ignored.
    if (it != table.end() && (d.Flags & PlaceData::Has_Matrix)) it->second.second = int(d.Matrix.M[0][3]);
  }
  void ReplaceDisplayObject(const PlaceData& d, const char*, void*) override {
    auto it = table.find(d.Depth);
    if (it == table.end()) return;
    it->second.first = d.CharacterId;
    if (d.Flags & PlaceData::Has_Matrix) it->second.second = int(d.Matrix.M[0][3]);
  }
  void RemoveDisplayObject(int32_t depth, uint32_t) override { table.erase(depth); }

  std::map<int, std::pair<uint32_t, int>> table;
};

// A random sprite timeline, written as tag records: the script written from the file format's
// rules gives each frame's display list by playing the frames in order; a snapshot over frames
// 0..n must give the same list for every n.
TEST_F(SnapshotTest, SnapshotsMatchAnIndependentPlayer) {
  // A fixed seed makes the timeline the same on every run.
  std::mt19937 rng(4242);
  std::map<int, bool> occupied;
  std::vector<std::vector<ExecuteTag*>> frames;
  SwfBytes file;
  for (int f = 0; f < 40; ++f) {
    frames.emplace_back();
    const int tags = int(rng() % 4);
    for (int t = 0; t < tags; ++t) {
      const uint16_t depth = uint16_t(1 + rng() % 5);
      SwfBytes tag;
      // occupied keeps the generator legal. An empty depth gets a placement; a filled one gets a
      // move (what 0, always with a matrix), a replace with a new character (what 1) or a removal
      // (what 2).
      if (!occupied[depth]) {
        SwfPlace p = P(false, depth);
        p.id = int32_t(1 + rng() % 9);
        p.matrix = rng() % 2;
        p.tx = int32_t(rng() % 400);
        frames.back().push_back(Place(p));
        tag = Testing::SwfPlaceTag(p);
        occupied[depth] = true;
      } else {
        const unsigned what = rng() % 3;
        if (what == 2) {
          frames.back().push_back(Remove2(depth));
          tag = Testing::SwfRemoveObject2Tag(depth);
          occupied[depth] = false;
        } else {
          SwfPlace p = P(false, depth);
          p.move = true;
          if (what == 1) p.id = int32_t(1 + rng() % 9);
          p.matrix = what == 0 || rng() % 2;
          p.tx = int32_t(rng() % 400);
          frames.back().push_back(Place(p));
          tag = Testing::SwfPlaceTag(p);
        }
      }
      // The same tags go to the file as SWF records, each frame closed by a ShowFrame.
      file.insert(file.end(), tag.begin(), tag.end());
    }
    const SwfBytes show = Testing::SwfShowFrameTag();
    file.insert(file.end(), show.begin(), show.end());
  }
  Calyxa::Testing::TestFolder folder("timeline");
  const std::string path = folder.PathOf("sprite.tags");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  const std::string script = std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/display/testdata/swf_timeline.py";
  const Calyxa::Testing::ChildResult r = Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, path});
  // An exit code of -1 means the interpreter could not be started, and the test is skipped.
  if (r.ExitCode == -1) GTEST_SKIP() << "python3 is not available";
  ASSERT_EQ(r.ExitCode, 0) << r.Output;
  std::istringstream expected(r.Output);
  std::string want;
  // The script prints one line per frame. The snapshot over 0..n must produce the same line,
  // listing depths in ascending order as the map holds them.
  for (uint32_t n = 0; n < frames.size(); ++n) {
    ASSERT_TRUE(std::getline(expected, want)) << n;
    TimelineSnapshot snapshot;
    snapshot.MakeSnapshotFrom(
        [&](uint32_t f) {
          FrameTagList list;
          list.Tags = frames[f].data();
          list.Count = uint32_t(frames[f].size());
          return list;
        },
        0, n);
    TableContainer c;
    snapshot.ExecuteSnapshot(&c);
    std::string got = "frame " + std::to_string(n) + ":";
    for (const auto& [depth, entry] : c.table) {
      got += " " + std::to_string(depth) + ":" + std::to_string(entry.first) + ":" + std::to_string(entry.second);
    }
    EXPECT_EQ(got, want);
  }
}

}  // namespace display_tags_test
}  // namespace Calyxa::Orl
