// The HAL's nesting stacks: nested and sibling masks in the stencil (and through the depth
// buffer), blend modes past the table, and cached filter layers, as the depth-stencil modes and
// calls the base asks of a recording back end.

#include "uikit/render/hal/hal.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/hal/queue_items.h"
#include "uikit/render/hal/test_recording_hal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Render {
namespace {

// The base's stacks over a recording back end whose current target has the given buffers.
class LayerHal : public Testing::RecordingHal {
 public:
  // The stack calls go straight to the base so its own mask, blend and filter bookkeeping runs,
  // while the two filter draws below only log their names for the tests to count.
  void PushMask_BeginSubmit(MaskPrimitive* p) override { HAL::PushMask_BeginSubmit(p); }
  void PushBlendMode(BlendPrimitive* p) override { HAL::PushBlendMode(p); }
  void PopBlendMode() override { HAL::PopBlendMode(); }
  void PushFilters(FilterPrimitive* p) override { HAL::PushFilters(p); }
  void PopFilters() override { HAL::PopFilters(); }
  void renderUncachedFilter(FilterStackEntry*) override { Log("renderUncachedFilter"); }
  void renderCachedFilter(FilterPrimitive*) override { Log("renderCachedFilter"); }
  // Copies the fixture's caps onto the current render-target entry each time it is asked, so a
  // test can change them between pushes, and reports usable buffers when caps[1] or caps[3] is
  // set; with no target stacked it reports none.
  bool checkDepthStencilBufferCaps() override {
    auto* top = const_cast<RenderTargetStackEntry*>(GetRenderTargetTop());
    if (!top) return false;
    for (int i = 0; i < 4; ++i) top->Caps[i] = caps[i];
    return caps[1] || caps[3];
  }
  uint8_t caps[4] = {1, 1, 1, 1};
};

// Each test starts inside an open frame and a 64 by 64 display, with one mask primitive carrying
// an identity matrix from the HAL's pool at index 0.
class HalLayersTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    hal = new LayerHal();
    HalInitParams params;
    ASSERT_TRUE(hal->InitHAL(params));
    ASSERT_TRUE(hal->BeginFrame());
    Matrix2x4 m;
    m.SetIdentity();
    Viewport v;
    v.BufferWidth = v.Width = 64, v.BufferHeight = v.Height = 64;
    hal->BeginDisplay(0, v, false, m);
    mask = new MaskPrimitive;
    mask->InsertMatrix(0, hal->GetMatrixPool()->CreateMatrix2D(m));
    // Drops the entries written while opening the frame and display, so counts and modes cover
    // only the test's own calls.
    hal->log.clear();
  }
  void TearDown() override {
    mask->Release();
    hal->EndDisplay();
    hal->EndFrame();
    hal->ShutdownHAL();
    hal->Release();
    KitTest::TearDown();
  }
  // Returns the depth-stencil mode entries logged since the last clear and then clears the log, so
  // consecutive calls each see only what happened in between.
  std::vector<std::string> Modes() {
    std::vector<std::string> out = hal->Entries("applyDepthStencilMode");
    hal->log.clear();
    return out;
  }
  LayerHal* hal = nullptr;
  MaskPrimitive* mask = nullptr;
};

using Strings = std::vector<std::string>;

// The second number in the logged modes goes to 1 after the first submit, 2 after the nested one,
// back to 1 on its pop, and 0 once the last level is popped.
TEST_F(HalLayersTest, NestedAndSiblingMasksCountLevelsInTheStencil) {
  hal->PushMask_BeginSubmit(mask);
  EXPECT_EQ(hal->Count("drawMaskClearRectangles"), 1u) << "the first level clears its area";
  EXPECT_EQ(Modes(), (Strings{"applyDepthStencilMode(2,0)", "applyDepthStencilMode(4,0)"}));
  hal->EndMaskSubmit();
  EXPECT_EQ(Modes(), (Strings{"applyDepthStencilMode(5,1)"}));
  hal->PushMask_BeginSubmit(mask);
  EXPECT_EQ(Modes(), (Strings{"applyDepthStencilMode(4,1)"})) << "nested: increment inside level 1";
  hal->EndMaskSubmit();
  EXPECT_EQ(Modes(), (Strings{"applyDepthStencilMode(5,2)"}));
  hal->PopMask();
  EXPECT_EQ(Modes(), (Strings{"applyDepthStencilMode(5,1)"}));
  // A sibling at level 2 first resets what the previous one left, then increments.
  hal->PushMask_BeginSubmit(mask);
  // The log was cleared by the previous Modes call, so this count is the sibling's own clear, not
  // the first level's.
  EXPECT_EQ(hal->Count("drawMaskClearRectangles"), 1u);
  EXPECT_EQ(Modes(), (Strings{"applyDepthStencilMode(3,1)", "applyDepthStencilMode(4,1)"}));
  hal->EndMaskSubmit();
  hal->PopMask();
  hal->log.clear();
  hal->PopMask();
  EXPECT_EQ(Modes(), (Strings{"applyDepthStencilMode(1,0)"})) << "the last pop turns testing off";
  EXPECT_EQ(hal->GetMaskStackTop(), 0u);
  EXPECT_EQ(hal->GetMaskStackSize(), 2u) << "entries above the top stay for their siblings";
}

// Each case sets the caps, then pushes, ends and pops one mask; in both cases the pop logs the
// same entry as the final pop of the nested test.
TEST_F(HalLayersTest, SingleBitStencilAndDepthOnlyTargets) {
  struct Case {
    uint8_t caps[4];
    Strings push, end;
  } cases[] = {
      // One stencil bit: every level writes 1 over its area.
      {{1, 1, 0, 1}, {"applyDepthStencilMode(2,0)", "applyDepthStencilMode(2,1)"}, {"applyDepthStencilMode(5,1)"}},
      {{1, 0, 0, 1}, {"applyDepthStencilMode(6,0)", "applyDepthStencilMode(6,0)"}, {"applyDepthStencilMode(7,0)"}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) hal->caps[i] = c.caps[i];
    hal->PushMask_BeginSubmit(mask);
    EXPECT_EQ(Modes(), c.push);
    hal->EndMaskSubmit();
    EXPECT_EQ(Modes(), c.end);
    hal->PopMask();
    EXPECT_EQ(Modes(), (Strings{"applyDepthStencilMode(1,0)"}));
  }
  // Without stencil or depth masks do nothing.
  hal->caps[1] = hal->caps[3] = 0;
  // With both caps cleared the override returns false, and the push neither raises the stack top
  // nor logs a mode.
  hal->PushMask_BeginSubmit(mask);
  EXPECT_EQ(hal->GetMaskStackTop(), 0u);
  EXPECT_TRUE(Modes().empty());
}

// Mode 25 is pushed and GetBlendMode reads 0; after the pop the empty stack reads 1, and the test
// expects exactly these two values.
TEST_F(HalLayersTest, BlendModesPastTheTableAreNormal) {
  auto* blend = new BlendPrimitive(25);
  hal->PushBlendMode(blend);
  EXPECT_EQ(hal->GetBlendMode(), 0u);
  hal->PopBlendMode();
  EXPECT_EQ(hal->GetBlendMode(), 1u) << "an empty stack is normal";
  blend->Release();
}

// An outer filter with its cache set enters caching state and sets SkipCachedLayer to 1; an inner
// filter inside it gets no temporary target and draws nothing, while the outer pop draws the
// cached result once and clears both state bits and the skip count.
TEST_F(HalLayersTest, AFilterInsideASkippedCachedFilterDrawsNothing) {
  auto* outer = new FilterPrimitive(nullptr);
  outer->Cache.Set(2, nullptr, 0);
  auto* inner = new FilterPrimitive(nullptr);
  hal->PushFilters(outer);
  EXPECT_TRUE(hal->GetState() & HalState_CachingFilter);
  EXPECT_EQ(hal->GetQueueProcessor()->SkipCachedLayer, 1);
  hal->PushFilters(inner);
  EXPECT_EQ(hal->Count("CreateTempRenderTarget"), 0u) << "recorded without a target";
  hal->PopFilters();
  EXPECT_EQ(hal->Count("renderUncachedFilter") + hal->Count("renderCachedFilter"), 0u);
  hal->PopFilters();
  EXPECT_EQ(hal->Count("renderCachedFilter"), 1u) << "the outer layer's cached result is drawn";
  EXPECT_FALSE(hal->GetState() & (HalState_CachingFilter | HalState_FiltersPushed));
  EXPECT_EQ(hal->GetQueueProcessor()->SkipCachedLayer, 0);
  inner->Release();
  outer->Release();

  // An uncached filter draws its content into a layer of the bounds' size.
  auto* plain = new FilterPrimitive(nullptr);
  Matrix2x4 bounds;
  bounds.SetIdentity();
  // The bounds scale by 20 and 10 and are offset by 5 and 6; the expected 20 by 10 target shows
  // only the scale terms set the layer's size.
  bounds.M[0][0] = 20, bounds.M[1][1] = 10, bounds.M[0][3] = 5, bounds.M[1][3] = 6;
  plain->InsertMatrix(0, hal->GetMatrixPool()->CreateMatrix2D(bounds));
  hal->PushFilters(plain);
  EXPECT_EQ(hal->Entries("CreateTempRenderTarget"), (Strings{"CreateTempRenderTarget(20,10,0)"}));
  EXPECT_EQ(hal->GetRenderTargetDepth(), 2u);
  hal->PopFilters();
  EXPECT_EQ(hal->Count("renderUncachedFilter"), 1u);
  plain->Release();
}

// With a temporary 8 by 8 target pushed over the default one, SetRenderTarget returns false and
// the stack depth is unchanged; the pushed target is then popped and released.
TEST_F(HalLayersTest, SetRenderTargetFailsWithTwoTargetsStacked) {
  RenderTarget* layer = hal->CreateTempRenderTarget(8, 8, false);
  ASSERT_TRUE(hal->PushRenderTarget(layer, HAL::Push_TargetViewport, RectI{0, 0, 8, 8}, 0));
  const size_t depth = hal->GetRenderTargetDepth();
  EXPECT_FALSE(hal->SetRenderTarget(layer, true));
  EXPECT_EQ(hal->GetRenderTargetDepth(), depth);
  hal->PopRenderTarget(0);
  layer->Release();
}

}  // namespace
}  // namespace Calyxa::Render
