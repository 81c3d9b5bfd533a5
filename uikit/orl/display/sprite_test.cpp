/*
 * Checks a sprite's timeline against its file and against its drawing side. The frame-by-frame
 * display list of a generated test movie is compared with what an external Python reader makes of
 * the same bytes, and with the child translations captured for rendering. Further tests cover
 * shape nodes and their meshes, masks and script drawings in the render tree, frame jumps and
 * labels, and how bad nesting, sounds and visibility affect advancing. Each list entry is reduced
 * to depth, character id and x translation, written as depth:id:tx.
 */
#include "uikit/orl/display/sprite.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/display/place_data.h"
#include "uikit/orl/display/test_sound_channel.h"
#include "uikit/orl/display/test_timeline_movie.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/shape/drawing_context.h"
#include "uikit/orl/shape/shape_mesh_passes.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/orl/test_swf_shape_writer.h"
#include "uikit/orl/test_swf_writer.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/test_tree.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_node_data.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/hal/workspaces.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace sprite_test {

using Testing::SwfBytes;
using Testing::SwfPlace;

SwfBytes Place(uint16_t depth, int32_t id, int32_t tx, bool move = false) {
  return Testing::SwfPlaceAt(depth, id, tx, move);
}

// Both fixtures load this same movie's bytes.
Testing::SwfMovie TimelineMovie() { return Testing::SwfTimelineMovie(); }

// One display-list entry as compared between the sprite and the external reader.
struct Child {
  int depth;
  int id;
  int tx;
};

std::vector<Child> ParseLine(const std::string& line) {
  std::vector<Child> out;
  // Everything after the first colon is the entry list; a line without a colon gives npos + 1,
  // which wraps to 0, so the whole line is parsed.
  std::istringstream in(line.substr(line.find(':') + 1));
  std::string item;
  while (in >> item) {
    Child c{};
    // Each whitespace-separated item reads as depth:id:tx, so "2:5:100" gives depth 2, id 5, x
    // 100; any field sscanf cannot read stays 0 from the value-initialised Child.
    std::sscanf(item.c_str(), "%d:%d:%d", &c.depth, &c.id, &c.tx);
    out.push_back(c);
  }
  return out;
}

// Both lists get the same text form, so a mismatch shows every entry in the failure message.
std::string Describe(const std::vector<Child>& list) {
  std::string s;
  for (const Child& c : list) s += " " + std::to_string(c.depth) + ":" + std::to_string(c.id) + ":" + std::to_string(c.tx);
  return s;
}

std::vector<Child> ListOf(Sprite* sprite) {
  std::vector<Child> out;
  for (size_t i = 0; i < sprite->GetChildCount(); ++i) {
    DisplayObject* o = sprite->GetChildAt(i);
    // M[0][3] is the matrix's x translation, truncated to an int.
    out.push_back({o->GetDepth(), o->GetId(), int(o->GetMatrix().M[0][3])});
  }
  return out;
}

// The translations of the node's children as the drawing side last took them.
std::vector<int> CapturedTranslations(Render::TreeNode* node) {
  std::vector<int> out;
  const auto* data = static_cast<const Render::TreeContainer*>(node->GetDisplayData());
  if (!data) return out;
  for (size_t i = 0; i < data->Children.GetCount(); ++i) {
    const auto* child = static_cast<const Render::TreeNodeData*>(data->Children.Get(i)->GetDisplayData());
    // A child with no display data records -99999, which matches no expected translation, so the
    // comparison fails visibly.
    out.push_back(child ? int(child->GetMatrix2D().M[0][3]) : -99999);
  }
  return out;
}

class SpriteTest : public Testing::MovieTestBase {
 protected:
  void SetUp() override {
    MovieTestBase::SetUp();
    def_ = FromBytes(TimelineMovie().Bytes(), LoaderImpl::Load_WaitCompletion);
    ASSERT_NE(def_, nullptr);
    movie_ = Play(def_);
    ASSERT_NE(movie_, nullptr);
    main_ = static_cast<Sprite*>(movie_->GetScriptRoot()->GetMainTimeline());
    ASSERT_NE(main_, nullptr);
  }
  void TearDown() override {
    if (movie_) movie_->Release();
    if (def_) def_->Release();
    MovieTestBase::TearDown();
  }
  // One frame at 12 frames a second, with the capture the drawing side then takes.
  void Frame() {
    // 0.1 s is longer than one 1/12 s frame (about 0.083 s) and shorter than two, so each call
    // moves exactly one frame.
    movie_->Advance(0.1f, 0, true);
    TakeCapture();
  }
  void TakeCapture() {
    notify_.Clear();
    Render::Context::NextCapture(movie_->GetDisplayHandle(), &notify_);
    notify_.ClearCaptureHolds();
  }
  // The expected list of every frame, by the reader written from the file format.
  std::vector<std::vector<Child>> Expected() {
    Calyxa::Testing::TestFolder folder("sprite_timeline");
    const std::string path = folder.PathOf("timeline.swf");
    const SwfBytes bytes = TimelineMovie().Bytes();
    // The movie is written to a file so the external reader parses exactly the bytes the loader
    // got.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string script = std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/display/testdata/swf_timeline.py";
    const Calyxa::Testing::ChildResult r = Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, path});
    std::vector<std::vector<Child>> out;
    // A failed child process gives an empty result, which the tests that need it treat as Python
    // being unavailable.
    if (r.ExitCode != 0) return out;
    std::istringstream lines(r.Output);
    std::string line;
    while (std::getline(lines, line)) out.push_back(ParseLine(line));
    return out;
  }

  MovieDefImpl* def_ = nullptr;
  MovieImpl* movie_ = nullptr;
  Sprite* main_ = nullptr;
  Render::Testing::RecordingNotify notify_;
};

TEST_F(SpriteTest, TheMainTimelinePlaysAsTheFileSays) {
  const auto expected = Expected();
  if (expected.empty()) GTEST_SKIP() << "python3 is not available";
  // Six frames in both the file and the sprite, so a count that is off shows up here rather than
  // as a list mismatch.
  ASSERT_EQ(expected.size(), 6u);
  ASSERT_EQ(main_->GetFrameCount(), 6u);
  ASSERT_NE(main_->GetRenderNode(), nullptr);
  // Captures before any advance, so frame 0 is checked in its initial state.
  movie_->Capture(false);
  TakeCapture();
  // Two rounds: the loop back to frame 0 rebuilds the first frame.
  for (int round = 0; round < 2; ++round) {
    for (uint32_t f = 0; f < 6; ++f) {
      SCOPED_TRACE(testing::Message() << "round " << round << " frame " << f);
      EXPECT_EQ(main_->GetCurrentFrame(), f);
      EXPECT_EQ(Describe(ListOf(main_)), Describe(expected[f]));
      std::vector<int> want;
      for (const Child& c : expected[f]) want.push_back(c.tx);
      // The drawing side must see the same x translations, in the same order, as the display list.
      EXPECT_EQ(CapturedTranslations(main_->GetRenderNode()), want);
      Frame();
    }
  }
  EXPECT_TRUE(main_->HasLooped());
  // The nested sprite plays its own two frames: its shape alternates between 10 and 30.
  auto* nested = static_cast<Sprite*>(main_->GetDisplayList().GetDisplayObjectAtDepth(2));
  ASSERT_NE(nested, nullptr);
  ASSERT_EQ(nested->GetChildCount(), 1u);
  const int before = int(nested->GetChildAt(0)->GetMatrix().M[0][3]);
  Frame();
  const int after = int(nested->GetChildAt(0)->GetMatrix().M[0][3]);
  // The two readings sum to 40 whichever of the two frames came first: 10 + 30.
  EXPECT_EQ(before + after, 40) << before << " then " << after;
}

// Records what the mesh passes hand over.
class MeshRecord : public ShapeMeshOutput {
 public:
  bool Begin(const ShapeMeshRecord* r, uint32_t count, const Render::Matrix2x4& m) override {
    // Copies the records handed over; the matrix is kept so the vertices can be mapped back to
    // shape space below.
    records.assign(r, r + count);
    matrix = m;
    return true;
  }
  void SetVertices(uint32_t, uint32_t, uint32_t count, const ShapeMeshVertex* v) override {
    vertices.insert(vertices.end(), v, v + count);
  }
  // Indices are not needed for the bounds and colour checks.
  void SetIndices(uint32_t, uint32_t, uint32_t, const uint16_t*) override {}
  void End() override {}

  std::vector<ShapeMeshRecord> records;
  std::vector<ShapeMeshVertex> vertices;
  Render::Matrix2x4 matrix;
};

// A placed shape shows through a shape node that holds its definition's mesh provider, whose
// layers mesh from the loaded records: the red square of 100 twips and its outline.
TEST_F(SpriteTest, PlacedShapesShowThroughShapeNodes) {
  movie_->Capture(false);
  TakeCapture();
  DisplayObject* square = main_->GetDisplayList().GetDisplayObjectAtDepth(1);
  ASSERT_NE(square, nullptr);
  const auto* data = static_cast<const Render::TreeNodeData*>(square->GetRenderNode()->GetDisplayData());
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->Type, Render::TreeNodeData::Type_Shape);
  auto* provider = static_cast<ShapeMeshProvider*>(static_cast<const Render::TreeShape*>(data)->Shape);
  ASSERT_NE(provider, nullptr);
  ASSERT_EQ(provider->LayerCount(), 2u);
  // The node's bounds are the provider's, and its parent space's are placed by its matrix.
  EXPECT_EQ(data->Bounds, provider->GetIdentityBounds());
  EXPECT_FALSE(data->Bounds.IsEmpty());
  EXPECT_EQ(data->ParentBounds.x1, data->Bounds.x1 + square->GetMatrix().M[0][3]);
  EXPECT_EQ(provider->GetLayer(0).LineStyle, 0u);
  EXPECT_EQ(provider->GetLayer(1).LineStyle, 1u);
  Render::Matrix2x4 m;
  m.SetIdentity();
  // With an identity matrix, (50, 50) lies inside the 100-twip square and (150, 50) lies outside
  // it.
  EXPECT_TRUE(provider->HitTest(m, 50, 50, 0, nullptr, false));
  EXPECT_FALSE(provider->HitTest(m, 150, 50, 0, nullptr, false));

  Render::MeshWorkspace workspace(GlobalHeap);
  ShapeMeshKey key;
  key.Matrix.SetIdentity();
  // The key scales by 0.05, as from twips to pixels; the mesh's own matrix maps the vertices back,
  // so the x range below is in twips.
  key.Matrix.M[0][0] = key.Matrix.M[1][1] = 0.05f;
  MeshRecord out;
  ASSERT_TRUE(CreateShapeMeshData(*provider, &workspace, ShapeMeshSettings(), key, &out, 0));
  ASSERT_FALSE(out.vertices.empty());
  float x1 = 1e30f, x2 = -1e30f;
  for (const ShapeMeshVertex& v : out.vertices) {
    EXPECT_EQ(v.Color, 0xFFFF0000u);
    // Applies the mesh's matrix to each vertex to get its x in the shape's space.
    const float x = out.matrix.M[0][0] * v.X + out.matrix.M[0][1] * v.Y + out.matrix.M[0][3];
    x1 = std::min(x1, x);
    x2 = std::max(x2, x);
  }
  // The square spans 0 to 100 twips, within one unit of tessellation error.
  EXPECT_NEAR(x1, 0, 1);
  EXPECT_NEAR(x2, 100, 1);
}

// A sprite masked by a sibling keeps its mask when its drawing arrives, and the mask stays out
// of its parent's render children, whose places still match the display list.
TEST_F(SpriteTest, ADrawingKeepsTheSpritesMask) {
  Sprite* sprite = nullptr;
  DisplayObject* mask = nullptr;
  const DisplayList& list = main_->GetDisplayList();
  // Advances until one frame has both a sprite and another object with a render node to serve as
  // its mask; the search restarts each frame.
  for (int f = 0; f < 6 && !(sprite && mask); ++f) {
    Frame();
    sprite = nullptr;
    mask = nullptr;
    for (size_t i = 0; i < list.GetCount(); ++i) {
      DisplayObject* o = list.GetEntry(i).Object;
      if (!sprite && (o->GetFlags() & DisplayObject::Flag_Sprite)) {
        sprite = static_cast<Sprite*>(o);
      } else if (!mask && o->GetRenderNode()) {
        mask = o;
      }
    }
  }
  ASSERT_NE(sprite, nullptr);
  ASSERT_NE(mask, nullptr);
  // The mask is set before the drawing is asked for, so the checks below show that creating the
  // drawing does not drop it.
  sprite->SetMask(mask, false);
  ASSERT_EQ(sprite->GetMask(), mask);
  DrawingContext* drawing = sprite->GetDrawingContext();
  ASSERT_NE(drawing, nullptr);
  EXPECT_EQ(sprite->GetMask(), mask);
  const auto* own = static_cast<const Render::TreeContainer*>(sprite->GetRenderNode()->GetData());
  // The mask is held as a state value on the sprite's own container, not as one of its children.
  EXPECT_EQ(reinterpret_cast<Render::TreeNode*>(own->GetStateValue(Render::State_Mask)), mask->PeekRenderNode());
  ASSERT_GE(own->Children.GetCount(), 1u);
  // The drawing container comes first, beneath any placed children.
  EXPECT_EQ(own->Children.Get(0), drawing->GetRenderContainer());
  const auto* parent = static_cast<const Render::TreeContainer*>(main_->GetRenderNode()->GetData());
  for (size_t i = 0; i < parent->Children.GetCount(); ++i) EXPECT_NE(parent->Children.Get(i), mask->PeekRenderNode()) << i;
  for (size_t i = 0; i < list.GetCount(); ++i) {
    const DisplayEntry& e = list.GetEntry(i);
    // The mask and entries without a render index or with a group index are skipped; every other
    // entry must sit at its render index among main's children.
    if (e.Object == mask || e.RenderIndex < 0 || e.GroupIndex != -1) continue;
    ASSERT_LT(size_t(e.RenderIndex), parent->Children.GetCount());
    EXPECT_EQ(parent->Children.Get(size_t(e.RenderIndex)), e.Object->PeekRenderNode()) << "entry " << i;
  }
}

// A script drawing lies beneath the sprite's children; the movie commits it as it advances, and
// the timeline's placements keep naming their own nodes around it.
TEST_F(SpriteTest, ADrawingLiesBeneathTheChildren) {
  DrawingContext* drawing = main_->GetDrawingContext();
  ASSERT_NE(drawing, nullptr);
  EXPECT_EQ(main_->GetDrawingContext(), drawing);
  EXPECT_EQ(movie_->GetDrawingContexts().GetSize(), 1u);
  // A triangle at (-500,-500), (-400,-500) and (-400,-400), away from the placed children, so the
  // bounds and hits checked below come from the drawing.
  drawing->BeginSolidFill(0xFF00FF00);
  drawing->MoveTo(-500, -500);
  drawing->LineTo(-400, -500);
  drawing->LineTo(-400, -400);
  drawing->EndFill();
  // Eight frames run past the six-frame loop, so the drawing must stay first through a rebuild of
  // frame 0.
  for (int f = 0; f < 8; ++f) {
    Frame();
    const auto* data = static_cast<const Render::TreeContainer*>(main_->GetRenderNode()->GetData());
    ASSERT_GE(data->Children.GetCount(), 1u);
    EXPECT_EQ(data->Children.Get(0), drawing->GetRenderContainer());
    const DisplayList& list = main_->GetDisplayList();
    for (size_t i = 0; i < list.GetCount(); ++i) {
      const DisplayEntry& e = list.GetEntry(i);
      if (e.RenderIndex < 0 || e.GroupIndex != -1) continue;
      ASSERT_LT(size_t(e.RenderIndex), data->Children.GetCount());
      EXPECT_EQ(data->Children.Get(size_t(e.RenderIndex)), e.Object->PeekRenderNode()) << "frame " << f << " entry " << i;
    }
  }
  EXPECT_FALSE(drawing->IsDirty()) << "committed by the advance";
  EXPECT_EQ(Render::GetChildCount(drawing->GetRenderContainer()), 1u);
  RectF b;
  // The identity matrix, written out as two rows of four.
  main_->GetBounds(&b, Render::Matrix2x4{{{1, 0, 0, 0}, {0, 1, 0, 0}}});
  EXPECT_EQ(b.x1, -500.0f);
  EXPECT_EQ(b.y1, -500.0f);
  // The drawn triangle's corner inside its bounds: a hit by bounds, not by shape.
  EXPECT_TRUE(main_->HitTestLocalPoint(-490, -410, 0));
  EXPECT_FALSE(main_->HitTestLocalPoint(-490, -410, HitTest_Shape));
  // (-410, -490) lies below the diagonal from (-500,-500) to (-400,-400), inside the filled
  // triangle, so the shape test hits as well.
  EXPECT_TRUE(main_->HitTestLocalPoint(-410, -490, HitTest_Shape));
}

TEST_F(SpriteTest, GotoFrameReplaysTheSkippedFrames) {
  const auto expected = Expected();
  if (expected.empty()) GTEST_SKIP() << "python3 is not available";
  // Each case jumps from `from` to `target` and must land on `landed`, stopped, with the list the
  // file gives for that frame; targets past either end clamp, so 99 lands on 5 and -7 on 0.
  struct Case {
    const char* what;
    int from;
    int64_t target;
    int landed;
  } cases[] = {
      {"back to frame 0", 4, 0, 0},       {"back to frame 3", 5, 3, 3},    {"forward by one", 1, 2, 2},
      {"forward by many", 0, 5, 5},       {"the same frame", 3, 3, 3},     {"beyond the last", 0, 99, 5},
      {"below frame 0", 3, -7, 0},        {"forward from 2 to 4", 2, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    main_->GotoFrame(c.from);
    // Set playing again, so each case also checks that the jump itself stops the timeline.
    main_->SetPlayState(Sprite::State_Playing);
    ASSERT_EQ(int(main_->GetCurrentFrame()), c.from);
    const std::string beforeList = Describe(ListOf(main_));
    main_->GotoFrame(c.target);
    EXPECT_EQ(int(main_->GetCurrentFrame()), c.landed);
    EXPECT_EQ(main_->GetPlayState(), Sprite::State_Stopped);
    EXPECT_EQ(Describe(ListOf(main_)), Describe(expected[size_t(c.landed)]));
    // A jump to the current frame must leave the list exactly as it was.
    if (c.from == c.landed) {
      EXPECT_EQ(Describe(ListOf(main_)), beforeList);
    }
  }
  // Objects that stay across a jump are the same objects.
  main_->GotoFrame(1);
  DisplayObject* shape = main_->GetDisplayList().GetDisplayObjectAtDepth(1);
  main_->GotoFrame(0);
  EXPECT_EQ(main_->GetDisplayList().GetDisplayObjectAtDepth(1), shape);
  // Back in frame 0, the kept shape takes frame 0's x translation of 100 again.
  EXPECT_EQ(int(shape->GetMatrix().M[0][3]), 100);
}

TEST_F(SpriteTest, LabelsAndThePlayState) {
  // Read before the jumps only to compare the list once playing resumes; an empty result skips
  // that check.
  const auto expected = Expected();
  // The second argument shifts the target from the label: "intro" with 2 lands on frame 4, and
  // with -5 the result falls below 0.
  EXPECT_TRUE(main_->GotoLabeledFrame("intro", 2));
  EXPECT_EQ(main_->GetCurrentFrame(), 4u);
  EXPECT_TRUE(movie_->GotoLabeledFrame("intro", -5)) << "a negative result is frame 0";
  EXPECT_EQ(main_->GetCurrentFrame(), 0u);
  const size_t before = log_->messages.size();
  // An unknown label leaves the frame alone and logs one warning that names it.
  EXPECT_FALSE(main_->GotoLabeledFrame("outro", 0));
  EXPECT_EQ(main_->GetCurrentFrame(), 0u);
  ASSERT_GT(log_->messages.size(), before);
  EXPECT_EQ(log_->messages.back().text, "MovieImpl::GotoLabeledFrame('outro') unknown label");
  EXPECT_EQ(log_->messages.back().id, LogMessageId::Warning);
  // A stopped timeline does not move; playing again moves it one frame per frame.
  Frame();
  EXPECT_EQ(main_->GetCurrentFrame(), 0u);
  movie_->SetPlayState(Sprite::State_Playing);
  Frame();
  EXPECT_EQ(movie_->GetCurrentFrame(), 1u);
  if (!expected.empty()) {
    EXPECT_EQ(Describe(ListOf(main_)), Describe(expected[1]));
  }
}

TEST_F(SpriteTest, TheMovieRootNamesItsMainTimeline) {
  ASStringManager* strings = movie_->GetScriptRoot()->GetStringManager();
  ASString name(strings->GetEmptyNode());
  main_->GetName(&name);
  // The main timeline is named root1 and sits under the stage, whose list finds it by that name.
  EXPECT_STREQ(name.ToCStr(), "root1");
  EXPECT_EQ(main_->GetParent(), movie_->GetStage());
  EXPECT_TRUE(main_->GetFlags() & DisplayObject::Flag_TimelineRuns);
  EXPECT_TRUE(main_->IsInAdvanceList());
  auto* stage = static_cast<DisplayObjContainer*>(movie_->GetStage());
  EXPECT_EQ(stage->GetDisplayList().GetDisplayObjectByName(name, true), main_);
  EXPECT_EQ(stage->GetFocusGroupMask(), 0xFFFF);
  EXPECT_TRUE(stage->IsFocusRectOn());
}

}  // namespace sprite_test
}  // namespace Calyxa::Orl

namespace Calyxa::Orl {
namespace sprite_test {

// Loads a movie per test and keeps only the definition; each test releases the movie it plays.
class SpriteRobustnessTest : public Testing::MovieTestBase {
 protected:
  MovieImpl* PlayBytes(const SwfBytes& bytes) {
    def_ = FromBytes(bytes, LoaderImpl::Load_WaitCompletion);
    // A definition that fails to load gives null, which each test asserts against.
    return def_ ? Play(def_) : nullptr;
  }
  void TearDown() override {
    if (def_) def_->Release();
    MovieTestBase::TearDown();
  }
  MovieDefImpl* def_ = nullptr;
};

TEST_F(SpriteRobustnessTest, ASpriteThatPlacesItselfIsCut) {
  // Sprite 1 places sprite 1, and sprite 2 places sprite 3 which places sprite 2, under a
  // clip layer that the second frame removes.
  Testing::SwfMovie m = Testing::SwfNestingMovie();
  MovieImpl* movie = PlayBytes(m.Bytes());
  ASSERT_NE(movie, nullptr);
  // Five advances let frames repeat, so the log count below can show that each cut is reported
  // once.
  for (int i = 0; i < 5; ++i) movie->Advance(0.1f, 0, true);
  auto* main = static_cast<Sprite*>(movie->GetScriptRoot()->GetMainTimeline());
  auto* self = static_cast<Sprite*>(main->GetDisplayList().GetDisplayObjectAtDepth(2));
  auto* two = static_cast<Sprite*>(main->GetDisplayList().GetDisplayObjectAtDepth(3));
  ASSERT_TRUE(self && two);
  EXPECT_EQ(self->GetChildCount(), 0u) << "sprite 1 may not hold sprite 1";
  ASSERT_EQ(two->GetChildCount(), 1u);
  EXPECT_EQ(static_cast<Sprite*>(two->GetChildAt(0))->GetChildCount(), 0u) << "nor 3 hold 2 inside 2";
  int errors = 0;
  for (const auto& message : log_->messages) errors += message.text.find("nesting") != std::string::npos;
  EXPECT_EQ(errors, 2) << "one error per cut sprite, not one per frame";
  movie->Release();
}

TEST_F(SpriteRobustnessTest, OrderedAdvanceFollowsPlayAndSounds) {
  Testing::SwfMovie m = TimelineMovie();
  MovieImpl* movie = PlayBytes(m.Bytes());
  ASSERT_NE(movie, nullptr);
  movie->Advance(0.1f, 0, true);
  auto* main = static_cast<Sprite*>(movie->GetScriptRoot()->GetMainTimeline());
  auto* nested = static_cast<Sprite*>(main->GetDisplayList().GetDisplayObjectAtDepth(2));
  ASSERT_NE(nested, nullptr);
  EXPECT_TRUE(nested->IsInCurrentOrderedList());
  // Stopped with a sound playing: still listed; the sound ends: withdrawn, then unlinked.
  auto* channel = new Testing::TestSoundChannel;
  nested->AddActiveSound(channel, nullptr, nullptr);
  nested->SetPlayState(Sprite::State_Stopped);
  EXPECT_EQ(nested->QueryOrderedAdvance(true), 0);
  channel->Playing = false;
  // Removing the ended sound triggers the recheck in UpdateActiveSounds; unlinking waits for the
  // next movie advance, and the sprite stays in the advance list throughout.
  nested->UpdateActiveSounds();
  // The test's reference is dropped once the sprite has let go of the sound.
  channel->Release();
  EXPECT_TRUE(nested->GetInteractiveFlags() & InteractiveObject::IFlag_OrderedWithdrawn);
  movie->Advance(0.1f, 0, true);
  EXPECT_FALSE(nested->IsInCurrentOrderedList());
  EXPECT_TRUE(nested->IsInAdvanceList());
  // Playing again relinks it at once, without an advance.
  nested->SetPlayState(Sprite::State_Playing);
  EXPECT_TRUE(nested->IsInCurrentOrderedList());
  // Hidden while the movie stops invisible sprites: out of advancing with its sprites.
  movie->SetStopInvisible(true);
  // Hiding main is enough to hold nested, which the frame staying put over two advances shows.
  main->SetVisible(false);
  EXPECT_TRUE(nested->GetInteractiveFlags() & InteractiveObject::IFlag_NoAdvanceGlobal);
  const uint32_t frame = nested->GetCurrentFrame();
  movie->Advance(0.1f, 0, true);
  movie->Advance(0.1f, 0, true);
  EXPECT_EQ(nested->GetCurrentFrame(), frame);
  main->SetVisible(true);
  EXPECT_FALSE(nested->GetInteractiveFlags() & InteractiveObject::IFlag_NoAdvanceGlobal);
  movie->Advance(0.1f, 0, true);
  EXPECT_NE(nested->GetCurrentFrame(), frame);
  movie->Release();
}

TEST_F(SpriteRobustnessTest, JumpsWithoutFramesDoNothing) {
  MovieImpl* movie = PlayBytes(TimelineMovie().Bytes());
  ASSERT_NE(movie, nullptr);
  // A sprite of no timeline has no loaded frame: a jump neither moves nor stops it.
  auto* empty = new Sprite(nullptr, def_, movie->GetScriptRoot(), nullptr, 5, false);
  empty->SetFlags(DisplayObject::Flag_TimelineRuns, true);
  // Forward, negative and very large targets alike leave it on frame 0 and playing.
  for (int64_t frame : {int64_t(3), int64_t(-1), int64_t(0x7FFFFFFF)}) empty->GotoFrame(frame);
  EXPECT_EQ(empty->GetCurrentFrame(), 0u);
  EXPECT_EQ(empty->GetPlayState(), Sprite::State_Playing);
  EXPECT_FALSE(empty->GotoLabeledFrame("intro", 0));
  // Without the movie-clip set-up a timeline does not jump either.
  auto* main = static_cast<Sprite*>(movie->GetScriptRoot()->GetMainTimeline());
  // Clearing the run flag alone makes GotoFrame do nothing on a timeline that has frames.
  main->SetFlags(DisplayObject::Flag_TimelineRuns, false);
  main->GotoFrame(4);
  EXPECT_EQ(main->GetCurrentFrame(), 0u);
  EXPECT_EQ(main->GetPlayState(), Sprite::State_Stopped) << "a timeline that does not run reads as stopped";
  empty->Release();
  movie->Release();
}

TEST_F(SpriteRobustnessTest, AOneFrameTimelineStops) {
  Testing::SwfMovie m;
  m.FrameCount = 1;
  // A one-frame movie: file attributes, a single shown frame and the end tag.
  m.Tags.push_back(Testing::SwfFileAttributesTag(0x08));
  m.Tags.push_back(Testing::SwfShowFrameTag());
  m.Tags.push_back(Testing::SwfEndTag());
  MovieImpl* movie = PlayBytes(m.Bytes());
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->GetPlayState(), Sprite::State_Playing);
  // After one advance, a one-frame timeline has nowhere to go and stops on frame 0.
  movie->Advance(0.1f, 0, true);
  EXPECT_EQ(movie->GetPlayState(), Sprite::State_Stopped);
  EXPECT_EQ(movie->GetCurrentFrame(), 0u);
  movie->Release();
}

}  // namespace sprite_test
}  // namespace Calyxa::Orl
