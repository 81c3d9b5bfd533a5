// The frame loop and the control-tag loaders, end to end through the loader on writer-made
// movies: frames, labels, scenes, exports, the tags this system skips, cancels and the batched
// wake-ups of readers waiting for frames.

#include "uikit/orl/display/display_list_tags.h"
#include "uikit/orl/display/sprite_def.h"
#include "uikit/orl/movie_bind_data.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/script_support.h"
#include "uikit/orl/tag_loader_table.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/orl/test_movie_dump.h"
#include "uikit/orl/test_swf_shape_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace Calyxa::Orl {
namespace {

using Testing::SwfBitWriter;
using Testing::SwfBytes;
using Testing::SwfTag;

constexpr uint32_t kTestTag = 91;  // no loader of its own: tests register one

// A movie of version 10 with the file attributes tag first.
Testing::SwfMovie FramesMovie(uint16_t frames, std::vector<SwfBytes> tags, uint32_t attributes = 0x08) {
  Testing::SwfMovie movie;
  movie.FrameCount = frames;
  movie.Tags.push_back(Testing::SwfFileAttributesTag(attributes));
  for (SwfBytes& tag : tags) movie.Tags.push_back(std::move(tag));
  return movie;
}

SwfBytes Show() { return Testing::SwfShowFrameTag(); }
SwfBytes End() { return Testing::SwfEndTag(); }
SwfBytes Background() { return Testing::SwfSetBackgroundColorTag(1, 2, 3); }

// Registers a loader for the test tag type for one test.
class TestTagLoader {
 public:
  explicit TestTagLoader(TagLoaderFunc loader) { RegisterTagLoader(kTestTag, loader); }
  ~TestTagLoader() { RegisterTagLoader(kTestTag, nullptr); }
};

class MovieLoadFramesTest : public Testing::LoaderTestBase {
 protected:
  // Loads the bytes on this thread; the dump without its header line (which names the block's
  // length) and without the five built-in definitions, or "" when the loader answered null.
  std::string Load(const SwfBytes& bytes, uint32_t flags = LoaderImpl::Load_WaitFrame1) {
    return Dump(FromBytes(bytes, flags));
  }
  // The same through the loader's front object, from a file.
  std::string LoadFile(const std::string& path, uint32_t flags) {
    return Dump(loader_->CreateMovie(path.c_str(), flags));
  }
  // Releases the definition.
  static std::string Dump(MovieDefImpl* def) {
    if (!def) return "";
    const std::string dump = Testing::DumpMovieDef(def);
    def->Release();
    std::string kept;
    for (size_t at = dump.find('\n') + 1; at < dump.size();) {
      const size_t end = dump.find('\n', at) + 1;
      const std::string line = dump.substr(at, end - at);
      if (line.rfind("resource 0x1000", 0) != 0) kept += line;
      at = end;
    }
    return kept;
  }
};

TEST_F(MovieLoadFramesTest, FrameLoopEndings) {
  const struct {
    const char* name;
    uint16_t frames;
    std::vector<SwfBytes> tags;
    const char* dump;
    const char* messages;
  } cases[] = {
      {"ShowFrame and End exactly at the end: no extra frame",
       3,
       {Background(), Show(), Show(), Show(), End()},
       "attributes 0x8\nframes 3 loaded 3 state 2 bound 3 bind 0x302\n"
       "frame 0 tags 1 init 0\nframe 1 tags 0 init 0\nframe 2 tags 0 init 0\n",
       ""},
      {"tags after the last ShowFrame form one more frame",
       2,
       {Show(), Background(), Background()},
       "attributes 0x8\nframes 2 loaded 2 state 2 bound 2 bind 0x302\nframe 0 tags 0 init 0\nframe 1 tags 2 init 0\n",
       ""},
      {"End in the middle of the data: the frames before it stay, binding misses the rest",
       2,
       {Background(), Show(), End(), Background(), Show(), End()},
       "attributes 0x8\nframes 2 loaded 1 state 2 bound 1 bind 0x104\nframe 0 tags 1 init 0\nframe 1 tags 0 init 0\n",
       "Loader - Stream-end tag hit, but not at the end of the file yet; stopping for safety|"},
      {"types without a loader are skipped: 3, 95, 1001 and 1010; 1004 warns, 1006 goes to the sound loader",
       1,
       {SwfTag(3, {1, 2}), SwfTag(95, {}), SwfTag(1001, {7}), SwfTag(1010, {}), SwfTag(1004, {}),
        SwfTag(1006, {1, 2, 3}), Show(), End()},
       "attributes 0x8\nframes 1 loaded 1 state 2 bound 1 bind 0x302\nframe 0 tags 0 init 0\n",
       "Deprecated tag 1004 - DefineGradientMapLoader encountered, ignored|"},
      {"more ShowFrames than the header counts: the extra frame is refused",
       1,
       {Show(), Background(), Show(), End()},
       "attributes 0x8\nframes 1 loaded 2 state 2 bound 1 bind 0x302\nframe 0 tags 0 init 0\n",
       "Invalid SWF file: failed to load frame #2 since total frames counter is 1|"
       "Invalid SWF file: failed to load init action frame #2 since total frames counter is 1|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_->messages.clear();
    EXPECT_EQ(Load(FramesMovie(c.frames, c.tags).Bytes()), c.dump);
    EXPECT_EQ(Messages(), c.messages);
  }
}

TEST_F(MovieLoadFramesTest, ControlTagsEndToEnd) {
  std::vector<SwfBytes> tags = {
      Testing::SwfMetadataTag(70),
      Testing::SwfSquareShapeTag(1, 0, 0, 200),
      Testing::SwfExportAssetsTag({{1, "Square"}, {9, "Missing"}}),
      Testing::SwfFrameLabelTag("intro"),
      SwfTag(63, SwfBytes(16, 0xAB)),       // DebugID
      SwfTag(66, {1, 0, 2, 0}),             // SetTabIndex
      SwfTag(24, {}),                       // Protect
      SwfTag(12, {0}),                      // DoAction, in an ActionScript 3 movie
      Testing::SwfPlaceObject2Tag(1, 1, 100, 100),
      Show(),
      Testing::SwfFrameLabelTag("outro"),
      Testing::SwfFrameLabelTag("intro"),  // moves to frame 1
      SwfTag(87, {5, 0, 0, 0, 0, 0}),      // DefineBinaryData: an empty character under id 5
      SwfTag(28, {1, 0}),                  // RemoveObject2
      Show(),
      End(),
  };
  const SwfBytes bytes = FramesMovie(2, tags).Bytes();
  const std::string path = Write("controls.swf", bytes);
  for (uint32_t flags : {uint32_t(LoaderImpl::Load_WaitCompletion), uint32_t(LoaderImpl::Load_WaitFrame1)}) {
    SCOPED_TRACE(flags);
    log_->messages.clear();
    EXPECT_EQ(LoadFile(path, flags),
              "attributes 0x8\nframes 2 loaded 2 state 2 bound 2 bind 0x302\n"
              "frame 0 tags 1 init 0\nframe 1 tags 1 init 0\n"
              "label 1 intro\nlabel 1 outro\n"
              "export Square type 0x8500 kind 1\n"
              "resource 0x00001 type 0x8500 kind 1\n"
              "resource 0x00005 type 0x8100 kind 6\n");
    EXPECT_EQ(Messages(),
              "Don't know how to export Resource 'Missing'|"
              "Orl_DoActionLoader - DoAction tag shouldn't appear in AS3 swf. Tag is skipped.|"
              "Tag 'DefineBinaryData' (87) is not supported, potentially 'TLF text' fields are used. Switch to "
              "'Classic Text'.|");
  }
  MovieDefImpl* def = FromBytes(bytes, LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def, nullptr);
  uint8_t metadata[80] = {};
  EXPECT_EQ(def->GetMetadata(nullptr, 0), 70u);
  EXPECT_EQ(def->GetMetadata(metadata, 3), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(metadata), 3), "abc");
  String name;
  EXPECT_TRUE(def->GetNameOfExportedResource(1, &name));
  EXPECT_STREQ(name.ToCStr(), "Square");
  def->Release();
}

// A file that ends inside an ImportAssets tag announcing more items: past its end every item
// reads as three zero bytes, id 0 without a name, each taking the next binding index, up to
// what the tag's announced length holds.
TEST_F(MovieLoadFramesTest, ImportItemsPastTheFileEndAreEmpty) {
  Testing::SwfBitWriter body;
  body.String("lib.swf");
  body.U16(1000);
  body.U16(10);
  body.String("A");
  const uint32_t tagLength = 3000;
  Testing::SwfBitWriter tag;
  tag.U16(57 << 6 | 0x3F);
  tag.U32(tagLength);
  tag.Bytes(body.Data());
  Testing::SwfMovie movie = FramesMovie(1, {tag.Data()});
  movie.DeclaredLength = uint32_t(8 + movie.Body().size() - body.Data().size() + tagLength);
  const SwfBytes bytes = movie.Bytes();
  // The import is not resolved: the test reads what loading the tag recorded.
  MovieDefImpl* def = FromBytes(bytes, 0);
  ASSERT_NE(def, nullptr) << Messages();
  def->WaitForLoadFinish(false);
  const ImportRecord* record = def->GetDataDef()->GetLoadData()->GetImportRecords().Head;
  ASSERT_NE(record, nullptr);
  // 2990 bytes after the count hold at most 996 items; the first takes 4 of them.
  ASSERT_EQ(record->ItemCount, 996u);
  EXPECT_EQ(record->Items[0].Id, 10u);
  EXPECT_STREQ(record->Items[0].Name.ToCStr(), "A");
  for (uint32_t i = 1; i < record->ItemCount; ++i) {
    EXPECT_EQ(record->Items[i].Id, 0u) << i;
    EXPECT_EQ(record->Items[i].Name.GetSize(), 0u) << i;
    EXPECT_EQ(record->Items[i].BindingIndex, record->Items[0].BindingIndex + i) << i;
  }
  def->Release();
}

TEST_F(MovieLoadFramesTest, ScenesAndTheirLabels) {
  const SwfBytes scenes = Testing::SwfSceneAndFrameLabelDataTag({{0, "Intro"}, {10, "Main"}},
                                                                 {{0, "start"}, {9, "late"}, {12, "menu"}});
  std::vector<SwfBytes> tags = {scenes, Testing::SwfSceneAndFrameLabelDataTag({{0, "Ignored"}}, {})};
  for (int i = 0; i < 25; ++i) tags.push_back(Show());
  tags.push_back(End());
  std::string dump = Load(FramesMovie(25, tags).Bytes());
  EXPECT_NE(dump.find("scene Intro offset 0 frames 10 start@0 late@9\nscene Main offset 10 frames 15 menu@12\n"),
            std::string::npos)
      << dump;
  EXPECT_EQ(dump.find("Ignored"), std::string::npos);

  // Offsets out of order, or past the last frame, give empty scenes rather than wrapped counts;
  // a count larger than the frames stops at the frame count.
  tags = {Testing::SwfSceneAndFrameLabelDataTag({{3, "B"}, {1, "A"}, {9, "C"}}, {}), Show(), Show(), Show(), End()};
  dump = Load(FramesMovie(3, tags).Bytes());
  EXPECT_NE(dump.find("scene B offset 3 frames 0\nscene A offset 1 frames 2\nscene C offset 9 frames 0\n"),
            std::string::npos)
      << dump;
  SwfBitWriter huge;
  huge.EncodedU32(0xFFFFFFFFu);
  for (int i = 0; i < 4; ++i) {
    huge.EncodedU32(0);
    huge.String("S");
  }
  dump = Load(FramesMovie(2, {SwfTag(86, huge.Data()), Show(), Show(), End()}).Bytes());
  EXPECT_NE(dump.find("scene S offset 0 frames 0\nscene S offset 0 frames 2\n"), std::string::npos) << dump;
}

TEST_F(MovieLoadFramesTest, ActionScript2TagsNeedTheirSupport) {
  // An ActionScript 2 movie (file attributes 0) without AS2 support.
  SwfBitWriter clip;
  clip.U8(0x80 | 0x02);  // clip actions, character
  clip.U16(1);
  clip.U16(1);
  clip.U16(0);
  const std::vector<SwfBytes> tags = {Testing::SwfSquareShapeTag(1, 0, 0, 100),
                                      Testing::SwfPlaceObject2Tag(1, 1, 0, 0),
                                      SwfTag(26, clip.Data()),
                                      SwfTag(5, {1, 0, 1, 0}),
                                      SwfTag(28, {1, 0}),
                                      SwfTag(12, {0}),
                                      SwfTag(59, {1, 0, 0}),
                                      Show(),
                                      End()};
  EXPECT_EQ(Load(FramesMovie(1, tags, 0).Bytes()).rfind(
                "attributes 0x0\nframes 1 loaded 1 state 2 bound 1 bind 0x302\nframe 0 tags 1 init 0\n", 0),
            0u)
      << "the PlaceObject2 without clip actions needs no AS2 support";
  EXPECT_EQ(Messages(),
            "Orl_PlaceObject2Loader - AS2 support is not installed. Tag is skipped.|"
            "Orl_RemoveObjectLoader - AS2 support is not installed. Tag is skipped.|"
            "Orl_DoActionLoader - AS2 support is not installed. Tag is skipped.|"
            "Orl_DoInitActionLoader - AS2 support is not installed. Tag is skipped.|");

  // With AS2 support the tags go to it.
  struct RecordingAS2 : AS2Support {
    MemoryHeap* CreateMovieHeap(const char*, const MemoryParams&, bool) override { return nullptr; }
    MovieImpl* CreateMovie(MemoryHeap*) override { return nullptr; }
    void ReadDoAction(MovieLoadTask*, const TagInfo& info) override { seen.push_back(info.TagType); }
    void ReadDoInitAction(MovieLoadTask*, const TagInfo& info) override { seen.push_back(info.TagType); }
    ExecuteTag* CreatePlaceTag(MovieLoadTask*, const TagInfo&, uint32_t type) override {
      seen.push_back(type);
      return nullptr;
    }
    ExecuteTag* CreateRemoveTag(MovieLoadTask*, const TagInfo&, uint32_t type) override {
      seen.push_back(type);
      return nullptr;
    }
    std::vector<uint32_t> seen;
  };
  auto* as2 = new RecordingAS2;
  loader_->SetState(State_AS2Support, as2);
  log_->messages.clear();
  Load(FramesMovie(1, tags, 0).Bytes());
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(as2->seen, (std::vector<uint32_t>{26, 5, 28, 12, 59}));
  loader_->SetState(State_AS2Support, nullptr);
  as2->Release();
}

TEST_F(MovieLoadFramesTest, PlaceObjectKeepsItsBodyAndNotesAColourTransform) {
  auto placeObject = [](bool withCxform) {
    SwfBitWriter w;
    w.U16(1);
    w.U16(3);
    w.Matrix(true, 0x20000, 0x20000, false, 0, 0, 40, 60);
    if (withCxform) {
      const int32_t mult[4] = {128, 128, 128, 256}, add[4] = {0, 0, 0, 0};
      w.Cxform(false, true, mult, false, add);
    }
    return SwfTag(4, w.Data());
  };
  MovieDefImpl* def = FromBytes(
      FramesMovie(1, {Testing::SwfSquareShapeTag(1, 0, 0, 10), placeObject(false), placeObject(true), Show(), End()})
          .Bytes(),
      LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def, nullptr);
  const FrameTagList frame = def->GetDataDef()->GetPlaylist(0);
  ASSERT_EQ(frame.Count, 2u);
  auto* plain = dynamic_cast<PlaceObjectTag*>(frame.Tags[0]);
  auto* tinted = dynamic_cast<PlaceObjectTag*>(frame.Tags[1]);
  ASSERT_TRUE(plain && tinted);
  EXPECT_FALSE(plain->HasCxform());
  EXPECT_TRUE(tinted->HasCxform());
  EXPECT_EQ(plain->GetData()[2], 3) << "the depth, as the file holds it";
  def->Release();
}

TEST_F(MovieLoadFramesTest, SpritesReadTheirOwnFramesAndNeverNest) {
  const std::vector<SwfBytes> inner = {Show(), End()};
  const std::vector<SwfBytes> spriteTags = {
      Testing::SwfSquareShapeTag(7, 0, 0, 10),      // read, but names no character of the movie
      Testing::SwfPlaceObject2Tag(1, 7, 0, 0),
      Testing::SwfFrameLabelTag("first"),
      Show(),
      Testing::SwfDefineSpriteTag(8, 1, inner),     // nested: skipped
      Testing::SwfFrameLabelTag("second"),
      Testing::SwfPlaceObject2Tag(1, 0, 5, 5, true),
      Show(),
      Show(),  // one more frame than counted
      Testing::SwfFrameLabelTag("late"),
      End(),
  };
  SwfBitWriter grid;
  grid.U16(2);
  grid.Rect(10, 90, 10, 90);
  SwfBitWriter badGrid;
  badGrid.U16(2);
  badGrid.Rect(90, 10, 10, 90);
  SwfBitWriter shapeGrid;
  shapeGrid.U16(1);
  shapeGrid.Rect(1, 2, 1, 2);
  const SwfBytes bytes = FramesMovie(1, {Testing::SwfSquareShapeTag(1, 0, 0, 10),
                                         Testing::SwfDefineSpriteTag(2, 2, spriteTags), SwfTag(78, badGrid.Data()),
                                         SwfTag(78, grid.Data()), SwfTag(78, shapeGrid.Data()),
                                         Testing::SwfPlaceObject2Tag(1, 2, 0, 0), Show(), End()})
                             .Bytes();
  MovieDefImpl* def = FromBytes(bytes, LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(Messages(),
            "An extra frame is found for sprite id = 2, framecnt = 2, actual frames = 3|"
            "AddFrameName(3, 'late') -- frame is out of range (frameCount = 2; skipping|"
            "Scale9Grid for resource=2 has negative width -4.000000|");
  {
    // Lookups hold their characters, which live as long as the movie: they go first.
    CharacterLookup sprite;
    ASSERT_TRUE(def->LookupCharacter(2, &sprite));
    auto* spriteDef = static_cast<SpriteDef*>(sprite.Def);
    EXPECT_EQ(spriteDef->GetFrameCount(), 2u);
    EXPECT_EQ(spriteDef->GetFrameTableSize(), 3u);
    EXPECT_EQ(spriteDef->GetPlaylist(0).Count, 1u);
    EXPECT_EQ(spriteDef->GetPlaylist(1).Count, 1u) << "the nested sprite took none of its parent's tags";
    EXPECT_EQ(spriteDef->GetLabelFrame("first"), 0);
    EXPECT_EQ(spriteDef->GetLabelFrame("second"), 1);
    EXPECT_EQ(spriteDef->GetLabelFrame("late"), -1) << "a label beyond the counted frames is refused";
    ASSERT_NE(spriteDef->GetScale9Grid(), nullptr);
    EXPECT_EQ(spriteDef->GetScale9Grid()->x1, 10.0f);
    EXPECT_EQ(spriteDef->GetScale9Grid()->x2, 90.0f);
    CharacterLookup none;
    EXPECT_FALSE(def->LookupCharacter(7, &none));
    EXPECT_FALSE(def->LookupCharacter(8, &none));
  }
  EXPECT_EQ(def->GetDataDef()->GetPlaylist(0).Count, 1u) << "the root timeline kept its own tag only";
  def->Release();
}

// Button-state labels are exact and lower-case; a label given twice names its later frame.
TEST_F(MovieLoadFramesTest, SpriteLabelsMarkButtonStatesAndOverrideEarlierOnes) {
  const std::vector<SwfBytes> spriteTags = {
      Testing::SwfFrameLabelTag("_UP"), Testing::SwfFrameLabelTag("_upx"), Testing::SwfFrameLabelTag("again"), Show(),
      Testing::SwfFrameLabelTag("_over"), Show(), Testing::SwfFrameLabelTag("again"), Show(), End(),
  };
  const SwfBytes bytes = FramesMovie(1, {Testing::SwfDefineSpriteTag(2, 3, spriteTags), Show(), End()}).Bytes();
  MovieDefImpl* def = FromBytes(bytes, LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(Messages(), "AddFrameName(2, 'again') -- frame name already assigned to frame 0; overriding|");
  {
    CharacterLookup sprite;
    ASSERT_TRUE(def->LookupCharacter(2, &sprite));
    auto* spriteDef = static_cast<SpriteDef*>(sprite.Def);
    EXPECT_EQ(spriteDef->GetButtonStateFlags(), SpriteDef::ButtonState_Over);
    EXPECT_EQ(spriteDef->GetLabelFrame("again"), 2);
    int32_t frame = -1;
    EXPECT_TRUE(spriteDef->GetLabeledFrame("2", &frame, true));
    EXPECT_EQ(frame, 1);
    ArrayBuf<String> labels;
    EXPECT_EQ(spriteDef->GetFrameLabels(0, &labels), &labels);
    EXPECT_EQ(labels.GetSize(), 2u);
    ArrayBuf<String> none;
    EXPECT_EQ(spriteDef->GetFrameLabels(5, &none), nullptr);
    EXPECT_EQ(none.GetSize(), 0u);
    String label;
    uint32_t at = 9;
    EXPECT_TRUE(spriteDef->GetFrameLabel(1, &label, &at));
    EXPECT_EQ(at, 1u);
  }
  def->Release();
}

// The loader of the test tag cancels the load it reads.
void MovieLoadFramesCancel(MovieLoadTask* task, const TagInfo&) { task->GetLoadData()->RequestCancel(); }

TEST_F(MovieLoadFramesTest, CancelInFrameThreeKeepsTwoFrames) {
  TestTagLoader cancel(MovieLoadFramesCancel);
  MovieDefImpl* def = FromBytes(FramesMovie(4, {Background(), Show(), Show(), Background(), SwfTag(kTestTag, {}),
                                                Background(), Show(), Show(), End()})
                                    .Bytes(),
                                LoaderImpl::Load_WaitFrame1);
  ASSERT_NE(def, nullptr);
  MovieLoadData* data = def->GetDataDef()->GetLoadData();
  EXPECT_EQ(data->GetLoadedFrames(), 2u);
  EXPECT_EQ(data->GetLoadState(), MovieLoadData::Load_Cancelled);
  EXPECT_EQ(def->GetBindState() & 0xF, MovieBindData::Bind_Cancelled);
  EXPECT_EQ(def->GetLoadingFrame(), 2u);
  EXPECT_EQ(def->GetDataDef()->GetPlaylist(2).Count, 0u) << "the unfinished frame's tags were dropped";
  def->Release();
  // Waiting for completion: the load ends without its last frame bound, and the caller gets
  // nothing.
  EXPECT_EQ(FromBytes(FramesMovie(2, {Show(), SwfTag(kTestTag, {}), Show(), End()}).Bytes(),
                      LoaderImpl::Load_WaitCompletion),
            nullptr);
}

// The wake count as each test tag is met.
std::vector<uint32_t> gMovieLoadWakes;
void MovieLoadFramesRecordWake(MovieLoadTask* task, const TagInfo&) {
  gMovieLoadWakes.push_back(task->GetLoadData()->GetWakeCount());
}

TEST_F(MovieLoadFramesTest, WaitersAreWokenInBatches) {
  TestTagLoader record(MovieLoadFramesRecordWake);
  gMovieLoadWakes.clear();
  // A 307200-byte file: the threshold is 307200 / 30 = 10240 tag bytes.
  auto tag = [](uint32_t length) { return SwfTag(kTestTag, SwfBytes(length, 0x55)); };
  Testing::SwfMovie movie = FramesMovie(5, {Show(), tag(100), Show(), tag(6000), Show(), tag(5000), Show(), tag(9000),
                                            Show(), tag(100), tag(10000)});
  const size_t unpadded = movie.Bytes().size() + 6 + 2;  // a long header and an End tag to come
  movie.Tags.push_back(SwfTag(95, SwfBytes(307200 - unpadded, 0), true));
  movie.Tags.push_back(End());
  const SwfBytes bytes = movie.Bytes();
  ASSERT_EQ(bytes.size(), 307200u);
  MovieDefImpl* def = FromBytes(bytes, LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def, nullptr);
  // The first tag after frame 1 wakes; 6000 bytes do not; 6000 + 5000 pass 10240; a tag of 9000
  // is above 8192; after the last frame 100 bytes do not, and the 10000-byte tag is above 8192 itself.
  EXPECT_EQ(gMovieLoadWakes, (std::vector<uint32_t>{1, 1, 2, 3, 3, 4}));
  def->Release();
}

// Blocks in frame 3 until another thread asks the load to stop.
void MovieLoadFramesWaitForCancel(MovieLoadTask* task, const TagInfo&) {
  for (int i = 0; i < 2000 && !task->GetLoadData()->IsCancelRequested(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST_F(MovieLoadFramesTest, ThreadsWaitForFramesAndCancelFromOutside) {
  TestTagLoader wait(MovieLoadFramesWaitForCancel);
  auto* manager = new Testing::LoaderTestThreadManager;
  loader_->SetState(State_TaskManager, manager);
  // Bound apart from the load: the bind task waits for the frames on a thread of its own.
  const std::string path =
      Write("threads.swf", FramesMovie(4, {Background(), Show(), Show(), SwfTag(kTestTag, {}), Show(), Show(), End()})
                               .Bytes());
  MovieDefImpl* def =
      loader_->CreateMovie(path.c_str(), LoaderImpl::Load_WaitFrame1 | LoaderImpl::Load_BindSeparately);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(manager->submitted, 2) << "the load and, not attached to it, the bind task";
  def->WaitForFrame(0);
  EXPECT_GE(def->GetDataDef()->GetLoadData()->GetLoadedFrames(), 1u);
  // The load stands in frame 3 until this thread asks it to stop.
  def->WaitForLoadFinish(true);
  EXPECT_EQ(def->GetDataDef()->GetLoadData()->GetLoadState(), MovieLoadData::Load_Cancelled);
  EXPECT_EQ(def->GetDataDef()->GetLoadData()->GetLoadedFrames(), 2u);
  manager->Join();
  def->Release();
  loader_->SetState(State_TaskManager, nullptr);
  manager->Release();
}

// Inputs the fuzzer found: each loads in a bounded time.
TEST_F(MovieLoadFramesTest, FuzzerFindingsLoad) {
  for (const char* name : {"sprite_past_the_file_end.swf", "sprite_past_the_file_end_2.swf", "repeated_ids.swf",
                           "repeated_ids_2.swf", "sprite_length_past_the_file.swf"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(VISTREL_TESTDATA_DIR) + "/fuzz/" + name, std::ios::binary);
    const SwfBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    MovieDefImpl* def = FromBytes(bytes, 0);
    ASSERT_NE(def, nullptr);
    EXPECT_GE(def->GetDataDef()->GetLoadData()->GetLoadState(), MovieLoadData::Load_Finished);
    def->Release();
  }
}

}  // namespace
}  // namespace Calyxa::Orl
