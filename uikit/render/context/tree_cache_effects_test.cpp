// A cached node's effects: the chain's order and updates, what the items carry, and how the
// blend and filter layers follow their node's matrix.

#include "uikit/render/context/tree_cache_effects.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/context/node_state_bag.h"
#include "uikit/render/context/node_states.h"
#include "uikit/render/context/owner_list.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/hal/test_recording_hal.h"
#include "uikit/render/image/gradient_data.h"
#include "uikit/render/image/gradient_image.h"
#include "uikit/render/mesh/fill_manager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Calyxa::Render {
namespace {

using H = RenderItemHandler;

// Scales by (sx, sy), turns by `angle` radians, then translates by (tx, ty). With angle 0,
// LayerMatrix(40, 30, 10, 20) has 40 and 30 on the diagonal and (10, 20) as its translation
// column.
Matrix2x4 LayerMatrix(float sx, float sy, float tx, float ty, float angle = 0) {
  Matrix2x4 m;
  m.SetIdentity();
  m.M[0][0] = sx * std::cos(angle), m.M[0][1] = -sy * std::sin(angle), m.M[0][3] = tx;
  m.M[1][0] = sx * std::sin(angle), m.M[1][1] = sy * std::cos(angle), m.M[1][3] = ty;
  return m;
}

// Builds a set holding one filter of the given type, with a 4-pixel blur and a distance and angle
// set. The filter's creation reference is released once the set holds it, and the caller releases
// the returned set.
FilterSet* FilterSetOf(int32_t type) {
  auto* filter = new Filter(type);
  filter->BlurX = filter->BlurY = 80;  // 4 pixels
  filter->SetDistanceAngle(4, 0.5f);
  auto* set = new FilterSet(filter);
  filter->Release();
  return set;
}

// Each test gets a fresh recording HAL, which is released before the kit's own teardown runs.
class TreeCacheEffectsTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    hal = new Testing::RecordingHal();
  }
  void TearDown() override {
    hal->Release();
    KitTest::TearDown();
  }
  Testing::RecordingHal* hal = nullptr;
};

// A blend or filter layer is built at `area` under `reference`, then checked against each case's
// new reference and target. Blend layers follow moves, scales and tiny drifts. A blur follows a
// move and a turn but not a scale, and a drop shadow does not follow a turn.
TEST_F(TreeCacheEffectsTest, LayersFollowTheMatrixChangesTheirContentAllows) {
  const Matrix2x4 area = LayerMatrix(40, 30, 10, 20), reference = LayerMatrix(2, 2, 5, 5);
  struct Case {
    const char* name;
    int32_t filterType;  // -1: a blend layer
    Matrix2x4 reference;
    Matrix2x4 target;
    bool rebuilt;
  };
  // In the "within the slack" case the reference's translation drifts by 0.00005 while the target
  // stays at `area`, and no rebuild is expected.
  const Case cases[] = {
      {"blend moved", -1, LayerMatrix(2, 2, 9, 7), LayerMatrix(40, 30, 18, 24), false},
      {"blend scaled", -1, LayerMatrix(3, 2, 5, 5), LayerMatrix(60, 30, 10, 20), false},
      {"blend within the slack", -1, LayerMatrix(2, 2, 5.00005f, 5), area, false},
      {"blur moved", Filter::Type_Blur, LayerMatrix(2, 2, 9, 7), LayerMatrix(40, 30, 18, 24), false},
      {"blur scaled", Filter::Type_Blur, LayerMatrix(2.001f, 2, 5, 5), LayerMatrix(40.02f, 30, 10, 20), true},
      {"blur turned", Filter::Type_Blur, LayerMatrix(2, 2, 5, 5, 0.3f), area, false},
      {"shadow turned", Filter::Type_DropShadow, LayerMatrix(2, 2, 5, 5, 0.3f), area, true},
  };
  for (const Case& c : cases) {
    // A filter type of -1 selects a blend effect with mode 3; any other type selects a filter
    // effect over a one-filter set.
    FilterSet* filters = c.filterType >= 0 ? FilterSetOf(c.filterType) : nullptr;
    MatrixEffect* effect = filters ? static_cast<MatrixEffect*>(new FilterEffect(nullptr, nullptr)) : new BlendEffect(nullptr, nullptr);
    // The state value is the object's address as an integer, cast through RefCountBase. The
    // effects are made without a node.
    effect->Update(hal, nullptr, filters ? reinterpret_cast<uintptr_t>(static_cast<RefCountBase*>(filters)) : 3);
    // CheckMatrix works on the handle, so the handle has to be made first.
    ASSERT_TRUE(effect->MakeHandle(hal, area, Cxform()));
    EXPECT_TRUE(effect->CheckMatrix(area, reference, false)) << c.name << ": the first check builds the layer";
    EXPECT_FALSE(effect->CheckMatrix(area, reference, false)) << c.name << ": nothing changed";
    EXPECT_EQ(effect->CheckMatrix(c.target, c.reference, false), c.rebuilt) << c.name;
    // After a rebuild, the drawn matrix must equal the new target entry by entry.
    const Matrix2x4 drawn = effect->Handle.GetMatrix2D();
    if (c.rebuilt) {
      for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(drawn.M[r][k], c.target.M[r][k]) << c.name;
    } else {
      // The layer built at `area` under `reference` goes where the new reference takes it.
      Matrix2x4 inverse, expected;
      // `expected` is what SetToProduct3 makes of the area, the old reference's inverse and the
      // new reference. It is compared within 1e-3 because the inverse adds rounding.
      inverse.SetInverse(reference);
      expected.SetToProduct3(area, inverse, c.reference);
      for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(drawn.M[r][k], expected.M[r][k], 1e-3f) << c.name;
    }
    // The caller's force always rebuilds.
    EXPECT_TRUE(effect->CheckMatrix(c.target, c.reference, true)) << c.name;
    // The set's creation reference is dropped only after the effect that took it as state is gone.
    delete effect;
    if (filters) filters->Release();
  }
}

// Walks one effect through modes 3, 2, 14 and 1. Here modes 3 and 1 give a BlendBegin item with
// end data 20, and modes 2 and 14 give a BlendBeginLayer item with end data 21. Each begin item
// carries the mode itself. Every step differs from the one before, so every Update reports a
// change.
TEST_F(TreeCacheEffectsTest, BlendItemsFollowTheModeAndKeepTheirListsWhenItStays) {
  BlendEffect effect(nullptr, nullptr);
  struct Step {
    uint32_t mode;
    const H* begin;
    uintptr_t endData;
  };
  const Step steps[] = {{3, &H::BlendBegin, 20}, {2, &H::BlendBeginLayer, 21}, {14, &H::BlendBeginLayer, 21}, {1, &H::BlendBegin, 20}};
  for (const Step& s : steps) {
    EXPECT_TRUE(effect.Update(hal, nullptr, s.mode));
    EXPECT_EQ(effect.GetBeginItem()->Handler, s.begin) << s.mode;
    EXPECT_EQ(effect.GetBeginItem()->Data, s.mode);
    EXPECT_EQ(effect.GetEndItem()->Data, s.endData) << s.mode;
  }
  // An update to the same mode keeps the lists the items were given; another mode drops them.
  ASSERT_TRUE(effect.GetEndItem()->Handler->PrepareOwnerList(hal, effect.GetEndItem(), nullptr));
  OwnerList* list = effect.GetEndItem()->Owner;
  effect.Update(hal, nullptr, 1);
  EXPECT_EQ(effect.GetEndItem()->Owner, list);
  effect.Update(hal, nullptr, 2);
  EXPECT_EQ(effect.GetEndItem()->Owner, nullptr);
}

// A layer-drawing blend (mode 2) and a blur filter are each wrapped with and without mask items
// inside. The owner list each begin item prepares must report the mask as it is at that moment.
TEST_F(TreeCacheEffectsTest, ALayerFindsAMaskThatCameInsideAfterItsListWasMade) {
  FilterSet* filters = FilterSetOf(Filter::Type_Blur);
  BlendEffect blend(nullptr, nullptr);
  blend.Update(hal, nullptr, 2);  // a mode drawn in a layer of its own
  FilterEffect filter(nullptr, nullptr);
  filter.Update(hal, nullptr, reinterpret_cast<uintptr_t>(static_cast<RefCountBase*>(filters)));
  // Loose items shaped like a masked subtree: a mask begin, the shape, then two MaskEnd items with
  // data 1 and 2.
  RenderItem shape, maskBegin, maskSubmit, maskPop;
  shape.Set(&H::ComplexShape, 0);
  maskBegin.Set(&H::MaskBegin, 0);
  maskSubmit.Set(&H::MaskEnd, 1);
  maskPop.Set(&H::MaskEnd, 2);
  // Reads HasMask from the primitive of the matrix owner list that the begin item holds.
  const auto hasMask = [](RenderItem* begin) { return static_cast<MatrixOwnerList*>(begin->Owner)->GetPrimitive()->HasMask; };
  for (TreeCacheEffect* effect : {static_cast<TreeCacheEffect*>(&blend), static_cast<TreeCacheEffect*>(&filter)}) {
    RenderItem* begin = effect->GetBeginItem();
    // Wrapped first without a mask: the list says none.
    ItemRange plain{&shape, &shape, 1};
    // Wrap links items through Next, so each pass relinks the shape and rebuilds its range before
    // wrapping.
    shape.Next = nullptr;
    effect->Wrap(&plain, nullptr);
    ASSERT_TRUE(begin->Handler->PrepareOwnerList(hal, begin, nullptr));
    EXPECT_EQ(hasMask(begin), 0);
    // The chain is built again with a mask inside: the next list knows it.
    maskBegin.Next = &shape, shape.Next = &maskSubmit, maskSubmit.Next = &maskPop, maskPop.Next = nullptr;
    ItemRange masked{&maskBegin, &maskPop, 4};
    effect->Wrap(&masked, nullptr);
    ASSERT_TRUE(begin->Handler->PrepareOwnerList(hal, begin, nullptr));
    EXPECT_EQ(hasMask(begin), 1);
    // A rebuild that changes nothing keeps the list.
    OwnerList* list = begin->Owner;
    // The earlier Wrap widened `masked` to span the effect's items, so it is reset to the same
    // four items.
    masked = ItemRange{&maskBegin, &maskPop, 4};
    effect->Wrap(&masked, nullptr);
    EXPECT_EQ(begin->Owner, list);
    // And the mask leaving is seen too.
    plain = ItemRange{&shape, &shape, 1};
    shape.Next = nullptr;
    effect->Wrap(&plain, nullptr);
    ASSERT_TRUE(begin->Handler->PrepareOwnerList(hal, begin, nullptr));
    EXPECT_EQ(hasMask(begin), 0);
  }
  filters->Release();
}

// A glow, a bevel and a drop shadow are given gradients. One Update with the set hands the two
// gradient kinds their fill manager images and leaves the shadow's image empty.
TEST_F(TreeCacheEffectsTest, GradientFiltersTakeTheFillManagersImageOfTheirGradient) {
  auto gradientOf = [](uint32_t color) {
    // Two records at stops 0 and 255, with the given colour in the second, so the two gradients
    // differ only in their last record.
    auto* g = new GradientData(0, 2, false);
    g->GetRecords()[0] = GradientRecord{0, 0xFF000000u};
    g->GetRecords()[1] = GradientRecord{255, color};
    return g;
  };
  GradientData* first = gradientOf(0xFFFF0000u);
  GradientData* second = gradientOf(0xFF00FF00u);
  auto* glow = new Filter(Filter::Type_GradientGlow);
  auto* bevel = new Filter(Filter::Type_GradientBevel);
  auto* shadow = new Filter(Filter::Type_DropShadow);
  glow->SetGradient(first);
  bevel->SetGradient(second);
  shadow->SetGradient(first);  // not a gradient kind: left alone
  auto* set = new FilterSet(glow);
  set->AddFilter(bevel);
  set->AddFilter(shadow);

  FilterEffect effect(nullptr, nullptr);
  effect.Update(hal, nullptr, reinterpret_cast<uintptr_t>(static_cast<RefCountBase*>(set)));
  // The test fetches the first gradient's image itself and releases that reference at the end. The
  // glow's image equalling it shows the manager handing out one image per gradient.
  GradientImage* expected = hal->GetFillManager()->GetGradientTexture(first, 0);
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(glow->GetGradientImage(), expected);
  EXPECT_NE(bevel->GetGradientImage(), nullptr);
  EXPECT_NE(bevel->GetGradientImage(), expected);
  EXPECT_EQ(shadow->GetGradientImage(), nullptr);
  // A gradient changed since: the next update replaces the image.
  glow->SetGradient(second);
  effect.Update(hal, nullptr, reinterpret_cast<uintptr_t>(static_cast<RefCountBase*>(set)));
  // Both filters now hold the second gradient and get the same image from the manager. The glow
  // has let go of its reference to the first image.
  EXPECT_EQ(glow->GetGradientImage(), bevel->GetGradientImage());
  EXPECT_EQ(expected->GetRefCount(), 1);  // only the test's now
  expected->Release();
  for (Filter* f : {glow, bevel, shadow}) f->Release();
  set->Release();
  first->Release();
  second->Release();
}

// Three states on one shape's data make three effects in type order: blend, filter and user data,
// with the node information counting as user data. The blend is then removed and the filter set
// emptied, and the chain must be edited in place.
TEST_F(TreeCacheEffectsTest, TheChainKeepsTypeOrderAndRemovesOnlyWhatWent) {
  auto* data = new (GlobalHeap) TreeShape();
  FilterSet* filters = FilterSetOf(Filter::Type_Blur);
  auto* info = new NodeInfo();
  ASSERT_TRUE(data->States.Set(State_BlendMode, 3));
  ASSERT_TRUE(data->States.Set(State_Filters, reinterpret_cast<uintptr_t>(static_cast<RefCountBase*>(filters))));
  ASSERT_TRUE(data->States.Set(State_NodeInfo, reinterpret_cast<uintptr_t>(static_cast<RefCountBase*>(info))));
  // On the kit's heap: effects are made in the heap that holds their node.
  auto* node = new TreeCacheMeshNode(nullptr, TreeCacheNode::Flag_Visible, &H::ComplexShape, 0);

  TreeCacheEffect* chain = nullptr;
  const uint32_t all = Change_BlendMode | Change_Filters | Change_NodeInfo;
  // With all three change bits set, every state is looked at, and the empty chain gets an effect
  // for each.
  UpdateEffectChain(&chain, hal, node, data, all);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->GetType(), TreeCacheEffect::Effect_Blend);
  ASSERT_NE(chain->Next, nullptr);
  EXPECT_EQ(chain->Next->GetType(), TreeCacheEffect::Effect_Filter);
  ASSERT_NE(chain->Next->Next, nullptr);
  EXPECT_EQ(chain->Next->Next->GetType(), TreeCacheEffect::Effect_UserData);

  // Wrapped, the first effect is outermost: blend, filter, user data, the item, and back.
  RenderItem* item = node->GetItem();
  item->Next = nullptr;
  ItemRange range{item, item, 1};
  WrapChain(chain, &range, nullptr);
  // Seven items: three begin items, the node's own item, then three end items, in nesting order.
  std::vector<uint32_t> ids;
  for (RenderItem* i = range.First; i; i = i->Next) ids.push_back(i->GetHandlerId());
  EXPECT_EQ(ids, (std::vector<uint32_t>{6, 8, 14, 2, 15, 9, 7}));
  EXPECT_EQ(range.Count(), 7u);

  // The blend goes; the filter effect stays the same object with its items' lists.
  TreeCacheEffect* filter = chain->Next;
  // A list is prepared now so that later steps can show that removing the blend neither recreates
  // the filter effect nor touches its items.
  ASSERT_TRUE(filter->GetBeginItem()->Handler->PrepareOwnerList(hal, filter->GetBeginItem(), nullptr));
  OwnerList* list = filter->GetBeginItem()->Owner;
  ASSERT_TRUE(data->States.Remove(State_BlendMode));
  UpdateEffectChain(&chain, hal, node, data, Change_BlendMode);
  EXPECT_EQ(chain, filter);
  EXPECT_EQ(filter->GetBeginItem()->Owner, list);

  // A filter set that changes nothing lets the range through unwrapped.
  FilterSet* none = new FilterSet();
  ASSERT_TRUE(data->States.Set(State_Filters, reinterpret_cast<uintptr_t>(static_cast<RefCountBase*>(none))));
  UpdateEffectChain(&chain, hal, node, data, Change_Filters);
  // The earlier WrapChain linked the item into the effects' items, so it is unlinked before being
  // wrapped alone.
  item->Next = nullptr;
  range = ItemRange{item, item, 1};
  filter->Wrap(&range, nullptr);
  EXPECT_EQ(range.First, item);
  EXPECT_EQ(range.Count(), 1u);

  // The chain goes before its node, and the states' objects are released after the effects that
  // took them.
  DestroyChain(&chain);
  delete node;
  none->Release();
  info->Release();
  filters->Release();
  delete data;
}

}  // namespace
}  // namespace Calyxa::Render
