/*
 * Tests MovieDataDef and the MovieLoadData it owns. Each test starts from one definition built for
 * "ui/menu.swf" with modification time 12345, and TearDown releases it. Each test calls the
 * definition's forwarding methods, and uses data_ for the load-side calls the definition does not
 * expose: load state, frame names, frame lists and waiting. The cases cover the key, the report
 * and the built-in characters, then the character table and exports, labels, tag memory and frame
 * lists, waiters across threads, and scenes, metadata and the image heap.
 */
#include "uikit/orl/movie_data_def.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/display/execute_tag.h"
#include "uikit/orl/display/sprite_def.h"
#include "uikit/orl/movie_load_sync.h"
#include "uikit/orl/text/edit_text_char.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace Calyxa::Orl {
namespace {

class MovieDataDefTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    Testing::KitTest::SetUp();
    // Null opener and creator, no debug heap, arena 0; every test dereferences data_, so a
    // definition that failed for lack of memory stops the test here.
    def_ = new MovieDataDef(MakeMovieDataKey("ui/menu.swf", 12345, nullptr, nullptr), FileFormat_SWF, "ui/menu.swf",
                            false, 0);
    ASSERT_TRUE(def_->IsValid());
    // data_ is borrowed from def_ and is valid only while def_ lives; it is never released on its
    // own.
    data_ = def_->GetLoadData();
  }
  void TearDown() override {
    // The destructor is protected, so the definition ends through its reference count;
    // TagMemoryAndFrameLists swaps in a new def_ so that this release still has one to drop.
    def_->Release();
    Testing::KitTest::TearDown();
  }

  MovieDataDef* def_ = nullptr;
  MovieLoadData* data_ = nullptr;
};

// Counts its destructions, which happen in place in tag memory.
struct MovieDataDefTestTag : ExecuteTag {
  explicit MovieDataDefTestTag(int* destroyed) : destroyed_(destroyed) {}
  // Tags built in tag memory are only destructed, never deleted, so this counter is the only sign
  // that they ended.
  ~MovieDataDefTestTag() override { ++*destroyed_; }
  int* destroyed_;
};

class MovieDataDefTestResource : public CharacterDef {
 public:
  // The same type code and kind as the built-in character 0x10004 checked below.
  uint32_t GetResourceTypeCode() const override { return 0x8500; }
  uint32_t GetCharacterKind() const override { return 1; }
};

TEST_F(MovieDataDefTest, HeapKeyReportAndBuiltIns) {
  EXPECT_STREQ(def_->GetResourceName(), "menu.swf");
  EXPECT_STREQ(def_->GetResourceHeap()->GetName(), "MovieData \"menu.swf\"");
  // The heap id of the definition's own heap, as the code assigns it.
  EXPECT_EQ(def_->GetResourceHeap()->GetId(), 4u);
  EXPECT_STREQ(def_->GetKey().GetFileURL(), "ui/menu.swf");
  EXPECT_EQ(def_->GetKey().GetKeyType(), 2u);
  // The key's hash, computed here: Bernstein over the URL from the last byte, seed 5381, then the
  // modification time and the (null) opener and creator.
  uint64_t h = 5381;
  const std::string url = "ui/menu.swf";
  // `i-- > 0` tests before it decrements, so i runs from size-1 down to 0; for "ab" the hash is
  // ((5381*33)^'b')*33^'a'.
  for (size_t i = url.size(); i-- > 0;) h = (h * 33) ^ uint8_t(url[i]);
  // The modification time is XORed in last; the null opener and creator add nothing.
  EXPECT_EQ(def_->GetKey().GetHashCode(), h ^ 12345u);
  EXPECT_TRUE(def_->GetKey() == MakeMovieDataKey("ui/menu.swf", 12345, nullptr, nullptr));
  EXPECT_FALSE(def_->GetKey() == MakeMovieDataKey("ui/menu.swf", 12346, nullptr, nullptr));
  EXPECT_FALSE(def_->GetKey() == MakeMovieDataKey("ui/Menu.swf", 12345, nullptr, nullptr)) << "URLs byte for byte";

  const struct {
    uint32_t id, type, kind;
  } builtIns[] = {{0x10001, 0x8400, 3}, {0x10002, 0x8300, 4}, {0x10003, 0x8100, 6}, {0x10004, 0x8500, 1},
                  {0x10005, 0x8600, 7}};
  for (const auto& b : builtIns) {
    ResourceHandle handle;
    ASSERT_TRUE(def_->GetResourceHandle(b.id, &handle)) << b.id;
    auto* resource = static_cast<CharacterDef*>(handle.GetResource());
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetResourceTypeCode(), b.type);
    EXPECT_EQ(resource->GetCharacterKind(), b.kind);
    EXPECT_EQ(resource->GetId(), b.id);
  }
  ResourceHandle handle;
  def_->GetResourceHandle(0x10002, &handle);
  const auto* text = static_cast<EditTextChar*>(handle.GetResource());
  // The flags, height and colour of the built-in text field 0x10002.
  EXPECT_EQ(text->TextFlags, 0x0D28) << "read-only, selectable, device font, advanced anti-aliasing, defaults";
  EXPECT_EQ(text->TextHeight, 240.0f);
  EXPECT_EQ(text->Color, 0xFF000000u);
  def_->GetResourceHandle(0x10001, &handle);
  // The built-in sprite points back to the definition that owns it and has one frame.
  EXPECT_EQ(static_cast<SpriteDef*>(handle.GetResource())->GetMovieDataDef(), def_);
  EXPECT_EQ(static_cast<SpriteDef*>(handle.GetResource())->GetFrameCount(), 1u);
  // 0x10006 lies past the last built-in, so the lookup fails.
  EXPECT_FALSE(def_->GetResourceHandle(0x10006, &handle));
}

TEST_F(MovieDataDefTest, CharacterTableExportsAndBindingIndices) {
  auto* first = new MovieDataDefTestResource;
  auto* second = new MovieDataDefTestResource;
  ASSERT_TRUE(def_->AddResource(7, first));
  // Adding an id a second time also succeeds, rather than being refused.
  ASSERT_TRUE(def_->AddResource(7, second));
  ResourceHandle handle;
  ASSERT_TRUE(def_->GetResourceHandle(7, &handle));
  EXPECT_EQ(handle.GetResource(), second) << "a later entry shadows the earlier one";
  // One reference is the test's own from new, and the other is the table's.
  EXPECT_EQ(first->GetRefCount(), 2) << "the shadowed entry keeps its reference until the end";
  ResourceHandle index0, index1;
  // Binding indices are handed out in order from 0, whatever the character id.
  def_->AllocBindingIndex(&index0, 8);
  def_->AllocBindingIndex(&index1, 9);
  EXPECT_TRUE(index0.IsIndex());
  EXPECT_EQ(index0.GetBindingIndex(), 0u);
  EXPECT_EQ(index1.GetBindingIndex(), 1u);
  ASSERT_TRUE(def_->GetResourceHandle(9, &handle));
  EXPECT_EQ(handle.GetBindingIndex(), 1u);
  // An index handle carries no resource; only a binding can resolve it, which
  // MovieDefImpl::ResolveHandle does.
  EXPECT_EQ(handle.GetResource(), nullptr);
  def_->AddExport(String("Button_Play"), 7, ResourceHandle(second));
  def_->AddExport(String("button_play"), 7, ResourceHandle(first));
  ResourceHandle exported;
  // A third spelling of the name still finds the export.
  ASSERT_TRUE(data_->GetExport(String("BUTTON_PLAY"), &exported));
  EXPECT_EQ(exported.GetResource(), first) << "export names compare without case; the later replaces";
  String name;
  ASSERT_TRUE(data_->GetExportName(7, &name));
  // Only the test's own references are dropped here; the table's go when the definition ends.
  first->Release();
  second->Release();
}

TEST_F(MovieDataDefTest, LabelsAndNumbers) {
  // Frame names attach to the current loaded-frame count, so "intro" lands on frame 0 and the next
  // two on frame 4.
  data_->SetLoadState(0, MovieLoadData::Load_Loading);
  data_->AddFrameName(String("intro"));
  data_->SetLoadState(4, MovieLoadData::Load_Loading);
  data_->AddFrameName(String("Loop"));
  data_->AddFrameName(String("LOOP"));  // the same label, now at frame 4 still
  data_->SetLoadState(6, MovieLoadData::Load_Loading);
  data_->AddFrameName(String("outro"));
  data_->AddFrameName(String("end"));
  const struct {
    const char* label;
    bool allowNumber;
    bool found;
    int32_t frame;
  } cases[] = {
      {"10", true, true, 9},          {"1 0", true, false, 0},         {"+3", true, true, 2},
      {"-3", true, true, -4},         {" 7", true, true, 6},           {"7 ", true, false, 0},
      {"3+", true, false, 0},         {"++3", true, false, 0},         {"99999999999", true, false, 0},
      {"2147483648", true, true, 2147483647}, {"2147483649", true, false, 0},
      {"10", false, false, 0},        {"loop", true, true, 4},         {"INTRO", false, true, 0},
      {"a1", true, false, 0},         {"", true, false, 0},            {"+", true, false, 0},
  };
  for (const auto& c : cases) {
    // The sentinel is checked only when the lookup reports success.
    int32_t frame = -99;
    EXPECT_EQ(def_->GetLabeledFrame(c.label, &frame, c.allowNumber), c.found) << '"' << c.label << '"';
    if (c.found) {
      EXPECT_EQ(frame, c.frame) << c.label;
    }
  }
  int32_t frame;
  EXPECT_FALSE(def_->GetLabeledFrame(nullptr, &frame, true));
  // The label of a frame: the nearest at or before it.
  String label;
  uint32_t at = 99;
  // Frame 5 has no label, so the label of frame 4 answers.
  EXPECT_TRUE(def_->GetFrameLabel(5, &label, &at));
  EXPECT_EQ(at, 4u);
  EXPECT_STREQ(label.ToCStr(), "Loop") << "the first spelling stays the key";
  // A frame beyond those loaded takes the last labelled frame, 6, which carries two labels.
  EXPECT_TRUE(def_->GetFrameLabel(100, &label, &at));
  EXPECT_EQ(at, 6u);
  EXPECT_TRUE(label == String("outro") || label == String("end"));
  ArrayBuf<String> labels;
  EXPECT_TRUE(def_->GetFrameLabels(6, &labels));
  EXPECT_EQ(labels.GetSize(), 2u);
  ArrayBuf<String> none;
  // GetFrameLabels answers only for a frame that has labels of its own.
  EXPECT_FALSE(def_->GetFrameLabels(5, &none));
  data_->SetLoadState(6, MovieLoadData::Load_Finished);
}

TEST_F(MovieDataDefTest, TagMemoryAndFrameLists) {
  // 4088 bytes fit a fresh page; 4089 get a block of their own, and the page stays current.
  void* a = def_->AllocTagMemory(4088);
  EXPECT_EQ(data_->GetTagPageCount(), 1u);
  void* b = def_->AllocTagMemory(4089);
  EXPECT_EQ(data_->GetTagOwnBlockCount(), 1u);
  EXPECT_EQ(data_->GetTagPageCount(), 1u);
  void* c = def_->AllocTagMemory(4088);
  EXPECT_EQ(data_->GetTagPageCount(), 1u) << "8176 usable bytes hold two of them";
  EXPECT_EQ(static_cast<char*>(c) - static_cast<char*>(a), 4088);
  void* d = def_->AllocTagMemory(8);
  EXPECT_EQ(data_->GetTagPageCount(), 2u);
  EXPECT_NE(b, nullptr);
  EXPECT_NE(d, nullptr);

  // Frames beyond the header's count are dropped with the error text; the rest stay.
  auto* log = new Testing::RecordingLog;
  ASSERT_TRUE(data_->ResizeFrameLists(2));
  int destroyed = 0;
  // Builds the pointer array and the tags both in tag memory, the tags by placement new.
  auto makeFrame = [&](uint32_t count) {
    FrameTagList list;
    list.Count = count;
    list.Tags = static_cast<ExecuteTag**>(def_->AllocTagMemory(sizeof(ExecuteTag*) * count));
    for (uint32_t i = 0; i < count; ++i) {
      list.Tags[i] = new (def_->AllocTagMemory(sizeof(MovieDataDefTestTag))) MovieDataDefTestTag(&destroyed);
    }
    return list;
  };
  // The loaded-frame count picks the frame being set: at count 2 it is frame #3, beyond the 2
  // lists, so it is rejected.
  data_->SetLoadState(0, MovieLoadData::Load_Loading);
  EXPECT_TRUE(data_->SetPlaylistFrame(makeFrame(2), log));
  EXPECT_TRUE(data_->SetInitActionFrame(makeFrame(1), log));
  data_->SetLoadState(2, MovieLoadData::Load_Loading);
  EXPECT_FALSE(data_->SetPlaylistFrame(makeFrame(3), log));
  // An empty init frame is rejected too, with nothing to destroy.
  EXPECT_FALSE(data_->SetInitActionFrame(FrameTagList(), log));
  EXPECT_EQ(destroyed, 3) << "the dropped frame's tags are destroyed in place";
  ASSERT_EQ(log->messages.size(), 2u);
  EXPECT_EQ(log->messages[0].text, "Invalid SWF file: failed to load frame #3 since total frames counter is 2");
  EXPECT_EQ(log->messages[1].text,
            "Invalid SWF file: failed to load init action frame #3 since total frames counter is 2");
  EXPECT_EQ(def_->GetPlaylist(0).Count, 2u);
  // Frame 1 was never set, so it has no tags.
  EXPECT_EQ(def_->GetPlaylist(1).Count, 0u);
  EXPECT_EQ(def_->GetPlaylist(5).Count, 0u) << "beyond the list: no tags";
  FrameTagList init;
  EXPECT_TRUE(def_->GetInitActions(0, &init));
  EXPECT_EQ(init.Count, 1u);
  EXPECT_FALSE(def_->GetInitActions(2, &init));
  EXPECT_EQ(data_->GetInitActionFramesWithTags(), 1u);
  log->Release();
  // The data's end destroys the frames' tags in place.
  def_->Release();
  def_ = new MovieDataDef(MakeMovieDataKey("x", 0, nullptr, nullptr), FileFormat_SWF, "x", false, 0);
  EXPECT_EQ(destroyed, 6);
}

TEST_F(MovieDataDefTest, WaitersWakeWithTheLoad) {
  // The frame waiter adds 1 and the finish waiter adds 10, so the sum shows which of them woke.
  std::atomic<int> woken{0};
  std::thread frameWaiter([&] {
    data_->WaitForFrame(1);
    woken += 1;
  });
  std::thread finishWaiter([&] {
    data_->WaitForLoadFinish();
    woken += 10;
  });
  // A count of 1 loaded frame does not yet cover frame index 1; the sleep gives a wrong wake time
  // to show.
  data_->SetLoadState(1, MovieLoadData::Load_Loading);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(woken.load(), 0) << "frame 1 is not loaded yet";
  data_->SetLoadState(2, MovieLoadData::Load_Loading);
  frameWaiter.join();
  EXPECT_EQ(woken.load(), 1);
  // This wakes the finish waiter, whose wait does not depend on the frame count.
  data_->SetLoadTaskFinished();
  finishWaiter.join();
  EXPECT_EQ(woken.load(), 11);
  // A cancel is asked only while loading.
  data_->RequestCancel();
  EXPECT_TRUE(data_->IsCancelRequested());
  data_->SetLoadState(2, MovieLoadData::Load_Finished);
  // After the finish this returns even though frame 1000 never loads.
  data_->WaitForFrame(1000);
}

TEST_F(MovieDataDefTest, ScenesMetadataAndImageHeap) {
  EXPECT_EQ(def_->GetScene(0), nullptr);
  def_->AddScene(String("Scene 1"), 0);
  def_->AddScene(String("Scene 2"), 10);
  uint32_t count = 0;
  SceneInfo* scenes = def_->GetScenes(&count);
  ASSERT_EQ(count, 2u);
  EXPECT_STREQ(scenes[1].Name.ToCStr(), "Scene 2");
  EXPECT_EQ(scenes[1].Offset, 10u);
  // Index 2 equals the count, so there is no scene.
  EXPECT_EQ(def_->GetScene(2), nullptr);
  const uint8_t xml[] = "<rdf/>";
  // Length 6 leaves out the trailing zero of the 7-byte array.
  def_->SetMetadata(xml, 6);
  EXPECT_EQ(data_->GetMetadataLength(), 6u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data_->GetMetadata()), 6), "<rdf/>");
  MemoryHeap* images = def_->GetImageHeap();
  ASSERT_NE(images, nullptr);
  EXPECT_STREQ(images->GetName(), "_Images");
  // The image heap is a child of the definition's heap, and a second call returns the same heap.
  EXPECT_EQ(images->GetParent(), def_->GetResourceHeap());
  EXPECT_EQ(def_->GetImageHeap(), images);
}

}  // namespace
}  // namespace Calyxa::Orl
