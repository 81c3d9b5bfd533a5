// What the display natives change, drawn: two overlapping opaque squares (red under blue) on a
// white stage, drawn headless through the kit's back end after a script's alpha, blend mode,
// scroll rectangle or mask; the expected colours are the compositing formulas' (source x alpha
// + destination x (1 - alpha); destination x source / 255) and the clipped squares' geometry,
// within 2 steps a channel, away from the squares' edges.

#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/geom/geom_classes.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie/test_drawn_movie.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/orl/test_swf_shape_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

using namespace Calyxa::Testing;

constexpr int kSize = 200;

// A square of `size` pixels at the origin, one solid fill, no outline.
SwfBytes FilledSquare(uint16_t id, uint32_t argb, int32_t size) {
  const std::vector<SwfFillStyle> fills = {SwfFillStyle::Solid(argb)};
  SwfShapeRecords records(32, fills.size(), 0);
  records.Change(true, 0, 0, -1, 1, -1);
  records.Line(size * 20, 0);
  records.Line(0, size * 20);
  records.Line(-size * 20, 0);
  records.Line(0, -size * 20);
  const int32_t bounds[4] = {0, size * 20, 0, size * 20};
  return SwfDefineShapeTag(32, id, bounds, fills, {}, records.Finish());
}

SwfBytes PlaceAt(uint16_t depth, uint16_t id, int32_t x, int32_t y) {
  SwfPlace p;
  p.depth = depth;
  p.id = id;
  p.matrix = true;
  p.tx = x * 20;
  p.ty = y * 20;
  return SwfPlaceTag(p);
}

// Red (20..120) under blue (70..170), both 100 px, on white.
SwfMovie SquaresMovie() {
  SwfMovie m;
  m.XMax = m.YMax = kSize * 20;
  m.Tags.push_back(SwfFileAttributesTag(0x08));
  m.Tags.push_back(SwfSetBackgroundColorTag(255, 255, 255));
  m.Tags.push_back(FilledSquare(1, 0xFFFF0000u, 100));
  m.Tags.push_back(FilledSquare(2, 0xFF0000FFu, 100));
  m.Tags.push_back(PlaceAt(1, 1, 20, 20));
  m.Tags.push_back(PlaceAt(2, 2, 70, 70));
  m.Tags.push_back(SwfShowFrameTag());
  m.Tags.push_back(SwfEndTag());
  return m;
}

uint32_t Rgb(double r, double g, double b) { return (uint32_t(std::lround(r)) << 16) | (uint32_t(std::lround(g)) << 8) | uint32_t(std::lround(b)); }

class DisplayDrawnTest : public LoaderTestBase {
 protected:
  void SetUp() override {
    LoaderTestBase::SetUp();
    support_ = new AS3Support;
    loader_->SetState(State_AS3Support, support_);
  }
  void TearDown() override {
    loader_->SetState(State_AS3Support, nullptr);
    support_->Release();
    LoaderTestBase::TearDown();
  }

  // Draws the squares after `change` had the script objects of both to work on, then checks
  // the pixels `expect` names.
  std::string Scenario(DrawnMovieTarget& target, const std::function<void(VM&, const Value& red, const Value& blue)>& change,
                       const std::vector<std::pair<std::pair<int, int>, uint32_t>>& expect) {
    MovieDefImpl* def = FromBytes(SquaresMovie().Bytes(), LoaderImpl::Load_WaitCompletion);
    DRAWN_CHECK(def, "movie loaded");
    MemoryParams params;
    MovieImpl* movie = def->CreateInstance(params, false, nullptr, 0);
    DRAWN_CHECK(movie, "movie made");
    target.FitViewport(movie);
    movie->Advance(0.0f, 0, true);
    MovieRoot* root = movie->GetScriptRoot();
    auto* main = static_cast<Sprite*>(root->GetMainTimeline());
    DRAWN_CHECK(main, "a main timeline");
    VM& vm = *root->GetVM();
    Class* displayClass = vm.GetClassTraitsForType(kDisplayObjectType)->GetInstanceTraits()->GetClass();
    Value red, blue;
    displayClass->Construct(red, 0, nullptr);
    displayClass->Construct(blue, 0, nullptr);
    AsDisplayObjectInstance(red)->SetDisplayObject(main->GetDisplayList().GetDisplayObjectAtDepth(1));
    AsDisplayObjectInstance(blue)->SetDisplayObject(main->GetDisplayList().GetDisplayObjectAtDepth(2));
    change(vm, red, blue);
    DRAWN_CHECK(!vm.IsExceptionPending(), "the natives ran");
    movie->Advance(0.0f, 0, true);
    const std::string drawn = target.Draw(movie);
    std::string failure = drawn;
    for (const auto& [at, rgb] : expect) {
      if (!failure.empty()) break;
      char want[16];
      std::snprintf(want, sizeof(want), "%06X", unsigned(rgb));
      if (!target.Near(at.first, at.second, rgb)) failure = std::string("expected ") + want + target.Where(at.first, at.second);
    }
    red = Value();
    blue = Value();
    movie->Release();
    def->Release();
    return failure;
  }

  static void Set(VM& vm, const Value& object, const char* name, const Value& value) {
    object.GetObject()->SetProperty(Multiname(vm.GetPublicNamespace(), Value(vm.MakeString(name))), value);
  }
  static Value Get(VM& vm, const Value& object, const char* name) {
    Value out;
    object.GetObject()->GetProperty(Multiname(vm.GetPublicNamespace(), Value(vm.MakeString(name))), out);
    return out;
  }
  static void Call(VM& vm, const Value& object, const char* name, std::vector<Value> args) {
    Value out;
    object.GetObject()->CallProperty(Multiname(vm.GetPublicNamespace(), Value(vm.MakeString(name))), out, unsigned(args.size()), args.data());
  }
  // The Graphics of the timeline shape behind `shape` (its own flash.display.Shape instance).
  static Value GraphicsOf(VM& vm, const Value& shape) {
    Value own(DisplayObjectInstance::EnsureInstanceOf(AsDisplayObjectInstance(shape)->GetDisplayObject()));
    return Get(vm, own, "graphics");
  }

  AS3Support* support_ = nullptr;
};

// Points: red alone (40, 40), the overlap (100, 100), blue alone (150, 150), white (190, 10).
constexpr std::pair<int, int> kRedOnly{40, 40}, kOverlap{100, 100}, kBlueOnly{150, 150}, kWhite{190, 10};

TEST_F(DisplayDrawnTest, AlphaAndBlendModeChangeWhatIsDrawn) {
  ExpectDrawnInChild("display natives", [&] {
    DrawnMovieTarget target;
    std::string failure = target.Open("display natives", kSize, kSize);
    if (failure.empty()) {
      failure = Scenario(target, [](VM&, const Value&, const Value&) {},
                         {{kRedOnly, 0xFF0000}, {kOverlap, 0x0000FF}, {kBlueOnly, 0x0000FF}, {kWhite, 0xFFFFFF}});
    }
    // Half-transparent blue: source x 0.5 + destination x 0.5.
    if (failure.empty()) {
      failure = Scenario(target, [](VM& vm, const Value&, const Value& blue) { Set(vm, blue, "alpha", Value(0.5)); },
                         {{kOverlap, Rgb(255 * 0.5, 0, 255 * 0.5)}, {kBlueOnly, Rgb(255 * 0.5, 255 * 0.5, 255)}, {kRedOnly, 0xFF0000}});
    }
    // Multiply: destination x source / 255, channel by channel (red x blue is black).
    if (failure.empty()) {
      failure = Scenario(target, [](VM& vm, const Value&, const Value& blue) { Set(vm, blue, "blendMode", Value(vm.MakeString("multiply"))); },
                         {{kOverlap, Rgb(255.0 * 0 / 255, 0.0 * 0 / 255, 0.0 * 255 / 255)}, {kBlueOnly, 0x0000FF}, {kRedOnly, 0xFF0000}});
    }
    target.Close();
    return failure;
  });
}

TEST_F(DisplayDrawnTest, ScrollRectAndMaskClipWhatIsDrawn) {
  ExpectDrawnInChild("display clips", [&] {
    DrawnMovieTarget target;
    std::string failure = target.Open("display clips", kSize, kSize);
    // Red masks blue: red itself is no longer drawn, blue only where red was.
    if (failure.empty()) {
      failure = Scenario(target, [](VM& vm, const Value& red, const Value& blue) { Set(vm, blue, "mask", red); },
                         {{kOverlap, 0x0000FF}, {kBlueOnly, 0xFFFFFF}, {kRedOnly, 0xFFFFFF}, {kWhite, 0xFFFFFF}});
    }
    // The mask stays where red stands when blue moves under it: blue (50..150) shows up to 120.
    if (failure.empty()) {
      failure = Scenario(target,
                         [](VM& vm, const Value& red, const Value& blue) {
                           Set(vm, blue, "mask", red);
                           Set(vm, blue, "x", Value(50.0));
                           Set(vm, blue, "y", Value(50.0));
                         },
                         {{{60, 60}, 0x0000FF}, {{110, 110}, 0x0000FF}, {{135, 135}, 0xFFFFFF}, {kRedOnly, 0xFFFFFF}});
    }
    // Blue's own (-30, -30, 60, 60) at its place (70, 70): its square's corner moves to (100, 100)
    // and nothing of it shows past (130, 130); red shows where blue's window is empty.
    if (failure.empty()) {
      failure = Scenario(target,
                         [](VM& vm, const Value&, const Value& blue) {
                           Value rect;
                           MakeRectangle(vm, rect, -30, -30, 60, 60);
                           Set(vm, blue, "scrollRect", rect);
                         },
                         {{{85, 85}, 0xFF0000}, {{115, 115}, 0x0000FF}, {{140, 140}, 0xFFFFFF}, {kBlueOnly, 0xFFFFFF}, {kRedOnly, 0xFF0000}});
    }
    target.Close();
    return failure;
  });
}

// The squares are timeline shapes: a script's drawing on blue's graphics shows above blue's own
// square (and above red); after a clear only what is drawn next shows.
TEST_F(DisplayDrawnTest, ATimelineShapesGraphicsDrawsAndClears) {
  ExpectDrawnInChild("timeline shape graphics", [&] {
    DrawnMovieTarget target;
    std::string failure = target.Open("timeline shape graphics", kSize, kSize);
    // Green from blue's (-60, -60) to (-20, -20): (10, 10) to (50, 50) on the stage.
    if (failure.empty()) {
      failure = Scenario(target,
                         [](VM& vm, const Value&, const Value& blue) {
                           Value g = GraphicsOf(vm, blue);
                           Call(vm, g, "beginFill", {Value(uint32_t(0x00FF00))});
                           Call(vm, g, "drawRect", {Value(-60.0), Value(-60.0), Value(40.0), Value(40.0)});
                         },
                         {{kRedOnly, 0x00FF00}, {{15, 15}, 0x00FF00}, {{60, 60}, 0xFF0000}, {kOverlap, 0x0000FF}, {kBlueOnly, 0x0000FF}});
    }
    // Cleared, then green from blue's (0, 0) to (50, 50): blue's square is gone, red shows again
    // around the new drawing.
    if (failure.empty()) {
      failure = Scenario(target,
                         [](VM& vm, const Value&, const Value& blue) {
                           Value g = GraphicsOf(vm, blue);
                           Call(vm, g, "beginFill", {Value(uint32_t(0x00FF00))});
                           Call(vm, g, "drawRect", {Value(-60.0), Value(-60.0), Value(40.0), Value(40.0)});
                           Call(vm, g, "clear", {});
                           Call(vm, g, "beginFill", {Value(uint32_t(0x00FF00))});
                           Call(vm, g, "drawRect", {Value(0.0), Value(0.0), Value(50.0), Value(50.0)});
                         },
                         {{kOverlap, 0x00FF00}, {{60, 110}, 0xFF0000}, {kBlueOnly, 0xFFFFFF}, {{130, 130}, 0xFFFFFF}, {kRedOnly, 0xFF0000},
                          {{15, 15}, 0xFFFFFF}});
    }
    target.Close();
    return failure;
  });
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
