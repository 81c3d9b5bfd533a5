#include "uikit/orl/text/tree_text_data.h"

#include "uikit/kernel/test_support.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_test_fonts.h"
#include "uikit/orl/text/text_view.h"
#include "uikit/orl/text/text_cache_node.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/test_tree.h"
#include "uikit/render/context/tree_cache_text.h"
#include "uikit/render/hal/test_recording_hal.h"
#include "uikit/render/text/text_mesh_provider.h"

#include <gtest/gtest.h>

namespace Calyxa::Orl {
namespace {

class TreeTextDataTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    context_ = Render::Context::Create(GlobalHeap);
    root_ = context_->CreateEntry(new (GlobalHeap) Render::TreeRoot());
    handle_ = Testing::MakeBoxFontHandle();
    view_ = new TextView(nullptr, nullptr, nullptr);
    TextFormat format;
    format.InitByDefaultValues();
    format.SetFontHandle(handle_);
    view_->GetDocument()->SetDefaultTextFormat(format);
    view_->GetDocument()->SetText("text");
    view_->SetViewRect(Render::RectF{0, 0, 2000, 400});
    node_ = TreeTextData::Create(context_, view_);
    ASSERT_NE(node_, nullptr);
    ASSERT_TRUE(Render::TreeContainer::Add(root_, node_));
  }
  void TearDown() override {
    node_->Release();
    root_->Release();
    context_->Release();
    view_->Release();
    handle_->Release();
    KitTest::TearDown();
  }
  const TreeTextData* Data() const { return static_cast<const TreeTextData*>(node_->GetData()); }

  Render::Context* context_ = nullptr;
  Render::TreeNode* root_ = nullptr;
  Render::TreeNode* node_ = nullptr;
  FontHandle* handle_ = nullptr;
  TextView* view_ = nullptr;
};

TEST_F(TreeTextDataTest, LayoutIsBuiltOnceAndRebuiltWhenInvalidated) {
  EXPECT_TRUE(TreeTextData::UpdateBounds(node_));
  const TextLayout* first = Data()->GetLayout();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(view_->NeedsFormat());
  EXPECT_EQ(Data()->Bounds, (Render::RectF{0, 0, 2000, 400}));
  EXPECT_GT(first->GetRecordsSize(), 0u);
  // Nothing to format, nothing to rebuild: the same layout object.
  EXPECT_FALSE(TreeTextData::UpdateBounds(node_));
  EXPECT_EQ(Data()->GetLayout(), first);
  ASSERT_NE(TreeTextData::InvalidateLayout(node_), nullptr);
  TreeTextData::UpdateBounds(node_);
  EXPECT_NE(Data()->GetLayout(), nullptr);
  EXPECT_FALSE(Data()->Flags8 & TreeTextData::Flag_RebuildLayout);
}

// The capture's update pass builds what was invalidated, so that nobody has to call
// UpdateBounds for a text shown in a movie; the parent learns the new bounds in the same pass.
TEST_F(TreeTextDataTest, TheCaptureBuildsAnInvalidatedLayout) {
  ASSERT_NE(TreeTextData::InvalidateLayout(node_), nullptr);
  ASSERT_TRUE(context_->Capture());
  const TextLayout* first = Data()->GetLayout();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Data()->Bounds, (Render::RectF{0, 0, 2000, 400}));
  EXPECT_EQ(static_cast<const Render::TreeNodeData*>(root_->GetData())->Bounds, (Render::RectF{0, 0, 2000, 400}));
  view_->GetDocument()->SetText("longer text");
  view_->SetFormatNeeded();
  TreeTextData::InvalidateLayout(node_);
  ASSERT_TRUE(context_->Capture());
  EXPECT_NE(Data()->GetLayout(), first);
  EXPECT_FALSE(Data()->Flags8 & TreeTextData::Flag_RebuildLayout);
}

TEST_F(TreeTextDataTest, AMovedTextReportsItsBoundsOnce) {
  TreeTextData::UpdateBounds(node_);
  Render::Matrix2x4 m;
  m.SetIdentity();
  m.M[0][3] = 100;
  ASSERT_TRUE(node_->SetMatrix2D(m));
  // Local bounds unchanged, parent-space bounds moved: a change, then none.
  EXPECT_TRUE(TreeTextData::UpdateBounds(node_));
  EXPECT_EQ(Data()->ParentBounds, (Render::RectF{100, 0, 2100, 400}));
  EXPECT_FALSE(TreeTextData::UpdateBounds(node_));
}

TEST_F(TreeTextDataTest, FilterDescriptionsComeFromTheView) {
  TextFilterDescription out[3];
  EXPECT_EQ(TreeTextData::GetFilterDescriptions(node_, out, 3), 0u);
  TextFilterParams params;
  params.BlurX = 40;
  view_->SetFilterParams(params);
  ASSERT_EQ(TreeTextData::GetFilterDescriptions(node_, out, 3), 1u);
  EXPECT_EQ(out[0].FilterType, TextFilterDescription::Type_Blur);
  EXPECT_FLOAT_EQ(out[0].BlurX, 2.0f);
  EXPECT_EQ(TreeTextData::GetFilterDescriptions(root_, out, 3), 0u);
}

// A capture keeps the text data it saw: a write after it copies the data into the capture's
// arena, and the copy is destroyed there when the capture goes; each counts.
TEST_F(TreeTextDataTest, CapturesCountTheirCopiesOfTheTextData) {
  const TreeTextStats before = TreeTextData::GetStats();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(context_->Capture());
    TreeTextData::InvalidateLayout(node_);
  }
  ASSERT_TRUE(context_->Capture());
  const TreeTextStats after = TreeTextData::GetStats();
  EXPECT_EQ(after.Clones - before.Clones, 3u) << "a write after each capture copies the data";
  EXPECT_EQ(after.Destroys - before.Destroys, 2u) << "the newest copy lives with the last capture";
}

// The text's cache node is the text engine's, made once per node and only below a parent.
TEST_F(TreeTextDataTest, TheCacheNodeIsMadeOnceBelowAParent) {
  auto* hal = new Render::Testing::RecordingHal();
  auto* parent = new Render::TreeCacheContainer(nullptr, Render::TreeCacheNode::Flag_Visible);
  EXPECT_EQ(Data()->CreateCacheNode(hal, nullptr, nullptr, node_, 1), nullptr) << "no parent, no cache node";
  Render::TreeCacheNode* made = Data()->GetCacheNode(hal, parent, nullptr, node_, 1);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<TreeCacheTextLayout*>(made), nullptr);
  EXPECT_EQ(node_->GetRenderCache(), reinterpret_cast<uintptr_t>(made));
  EXPECT_EQ(made->GetParent(), parent);
  EXPECT_TRUE(made->GetFlags() & Render::TreeCacheNode::Flag_Visible);
  EXPECT_EQ(Data()->CreateCacheNode(hal, parent, nullptr, node_, 1), made) << "the node keeps its cache node";
  node_->SetRenderCache(0);
  delete made;
  delete parent;
  hal->Release();
}

// A text asking for pixel snapping is placed on whole pixels under a 2D matrix that turns by
// right angles; its build flags follow its mask role and edge AA mode; its shadow becomes its
// filter parameters. The drawing side reads the data of the capture it displays.
TEST_F(TreeTextDataTest, TheCacheNodeSnapsItsTranslationAndTakesItsShadow) {
  auto* hal = new Render::Testing::RecordingHal();
  Render::DisplayHandle* display = context_->CreateDisplayHandle(root_);
  auto show = [&] {
    ASSERT_TRUE(context_->Capture());
    Render::Testing::RecordingNotify notify;
    ASSERT_TRUE(Render::Context::NextCapture(display, &notify));
    notify.ClearCaptureHolds();
  };
  show();
  auto* parent = new Render::TreeCacheContainer(nullptr, Render::TreeCacheNode::Flag_Visible | 4);
  auto* made = static_cast<Render::TreeCacheText*>(Data()->GetCacheNode(hal, parent, nullptr, node_, 1));
  ASSERT_NE(made, nullptr);
  Render::TransformState state;
  state.M2D.SetIdentity();
  state.M2D.M[0][3] = 10.5f;
  state.M2D.M[1][3] = -3.5f;
  made->UpdateMatrixHandle(state, hal->GetMatrixPool(), Render::Pass_2DValid);
  EXPECT_EQ(made->GetMatrixHandle().GetMatrix2D().M[0][3], 10.5f) << "not asked";
  auto* data = static_cast<TreeTextData*>(node_->GetWritableData(Render::Change_Content));
  data->PixelSnap = true;
  data->TextShadow.Size = 40;
  data->TextShadow.OffsetX = 20;
  show();
  made->UpdateMatrixHandle(state, hal->GetMatrixPool(), Render::Pass_2DValid);
  EXPECT_EQ(made->GetMatrixHandle().GetMatrix2D().M[0][3], 11.0f);
  EXPECT_EQ(made->GetMatrixHandle().GetMatrix2D().M[1][3], -4.0f);
  // Turned by 45 degrees: left as it is.
  state.M2D.M[0][0] = state.M2D.M[1][1] = 0.70710678f;
  state.M2D.M[0][1] = -0.70710678f;
  state.M2D.M[1][0] = 0.70710678f;
  made->UpdateMatrixHandle(state, hal->GetMatrixPool(), Render::Pass_2DValid);
  EXPECT_EQ(made->GetMatrixHandle().GetMatrix2D().M[0][3], 10.5f);
  // Edge smoothing on below an "on" parent; solid inside a mask.
  made->SetEdgeAAMode(hal, Render::EffectiveEdgeAAMode(parent, 0));
  EXPECT_EQ(made->GetBuildFlags(), uint32_t(Render::TextMeshProvider::Build_EdgeAA));
  made->SetEdgeAAMode(hal, 8);
  EXPECT_EQ(made->GetBuildFlags(), 0u);
  made->SetMaskFlag(hal, Render::TreeCacheNode::Flag_InMask);
  EXPECT_EQ(made->GetBuildFlags(), uint32_t(Render::TextMeshProvider::Build_Solid));
  made->UpdateChanges(hal, Render::Change_Content);
  EXPECT_TRUE(made->GetShadowFilter().Enabled);
  EXPECT_FLOAT_EQ(made->GetShadowFilter().Strength, 36.0f);
  EXPECT_FLOAT_EQ(made->GetShadowFilter().OffsetX, -1.0f);
  node_->SetRenderCache(0);
  delete made;
  delete parent;
  display->Release();
  hal->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
