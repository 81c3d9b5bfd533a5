/*
 * Tests the set's cache-as-bitmap handling row by row, the effect rule of each filter type, which
 * matrix changes a cached result survives, and shallow against deep cloning.
 */
#include "uikit/render/context/filter_set.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/image/gradient_data.h"

#include <gtest/gtest.h>

namespace Calyxa::Render {
namespace filter_set_test {

class FilterSetTest : public Calyxa::Testing::KitTest {};

// Cache-as-bitmap and AddFilter around a lone cache-as-bitmap filter.
TEST_F(FilterSetTest, CacheAsBitmapComesAndGoesAlone) {
  // Each row starts with a blur or an empty set, switches cache-as-bitmap on, may add a glow and
  // may switch it off. It then gives the expected count and first type (-1 when the set is empty).
  struct Row {
    const char* what;
    bool startWithBlur;
    bool cacheOn;
    bool thenAddGlow;
    bool cacheOffAfter;
    size_t count;
    int32_t firstType;
  };
  const Row rows[] = {
      {"on over an empty set adds its filter", false, true, false, false, 1, Filter::Type_CacheAsBitmap},
      {"on over a blur adds nothing", true, true, false, false, 1, Filter::Type_Blur},
      {"a filter replaces the lone cache filter", false, true, true, false, 1, Filter::Type_Glow},
      {"off empties a set with the cache filter only", false, true, false, true, 0, -1},
      {"off leaves a blur", true, true, false, true, 1, Filter::Type_Blur},
  };
  for (const Row& row : rows) {
    auto* set = new FilterSet(row.startWithBlur ? new Filter(Filter::Type_Blur) : nullptr);
    // The set took its own reference in the constructor, so the test drops the one from new.
    if (row.startWithBlur) set->GetFilter(0)->Release();
    set->SetCacheAsBitmap(row.cacheOn);
    if (row.thenAddGlow) {
      auto* glow = new Filter(Filter::Type_Glow);
      set->AddFilter(glow);
      glow->Release();
    }
    if (row.cacheOffAfter) set->SetCacheAsBitmap(false);
    EXPECT_EQ(set->GetFilterCount(), row.count) << row.what;
    if (row.count) {
      EXPECT_EQ(set->GetFilter(0)->Type, row.firstType) << row.what;
    }
    // The flag follows the last switch whether or not a filter was added or removed.
    EXPECT_EQ(set->GetCacheAsBitmap(), row.cacheOn && !row.cacheOffAfter) << row.what;
    set->Release();
  }
}

TEST_F(FilterSetTest, EffectsFollowEachType) {
  // Reads the effect and releases the filter, so each check can pass a freshly made one.
  auto effect = [](Filter* f) {
    const bool e = f->HasEffect();
    f->Release();
    return e;
  };
  auto blur = [](float x, float y, uint32_t passes) {
    auto* f = new Filter(Filter::Type_Blur);
    f->BlurX = x;
    f->BlurY = y;
    f->Passes = passes;
    return f;
  };
  // 20 is not above the threshold and 21 on one axis is. Zero passes cancels any radius.
  EXPECT_FALSE(effect(blur(20, 20, 1)));
  EXPECT_TRUE(effect(blur(21, 0, 1)));
  EXPECT_FALSE(effect(blur(40, 40, 0)));
  // An identity colour matrix changes nothing; any other entry does.
  EXPECT_FALSE(effect(new Filter(Filter::Type_ColorMatrix)));
  auto* tinted = new Filter(Filter::Type_ColorMatrix);
  // Index 19 is the last offset, which must be 0 for an identity matrix.
  tinted->ColorMatrix[19] = 0.5f;
  EXPECT_TRUE(effect(tinted));
  auto* shadow = new Filter(Filter::Type_DropShadow);
  // The top byte is zero, so there is no effect although other bytes are set.
  shadow->Color = 0x00FF0000;
  EXPECT_FALSE(effect(shadow));
  auto* bevel = new Filter(Filter::Type_Bevel);
  bevel->Color2 = 0x01000000;
  EXPECT_TRUE(effect(bevel));
  // A gradient kind without a gradient has no effect.
  EXPECT_FALSE(effect(new Filter(Filter::Type_GradientGlow)));
  auto* gradientGlow = new Filter(Filter::Type_GradientGlow);
  auto* gradient = new GradientData(0, 2, false);
  gradientGlow->SetGradient(gradient);
  gradient->Release();
  EXPECT_TRUE(effect(gradientGlow));
  EXPECT_TRUE(effect(new Filter(Filter::Type_CacheAsBitmap)));

  auto* set = new FilterSet(nullptr);
  EXPECT_FALSE(set->HasEffect());
  set->SetCacheAsBitmap(true);
  EXPECT_TRUE(set->HasEffect());
  set->Release();
}

TEST_F(FilterSetTest, CachedResultsFollowTranslationsOnly) {
  auto* set = new FilterSet(nullptr);
  auto* glow = new Filter(Filter::Type_Glow);
  set->AddFilter(glow);
  glow->Release();
  // A glow is not an offset filter, so rotation is allowed but scaling is not.
  EXPECT_TRUE(set->CanCacheAcross(true, true, false));
  EXPECT_FALSE(set->CanCacheAcross(true, false, true));
  auto* shadow = new Filter(Filter::Type_DropShadow);
  set->AddFilter(shadow);
  shadow->Release();
  EXPECT_TRUE(set->CanCacheAcross(true, false, false));
  // With the drop shadow added, a rotation alone now fails.
  EXPECT_FALSE(set->CanCacheAcross(false, true, false));
  set->Release();
}

TEST_F(FilterSetTest, ClonesShareOrCopyTheirFilters) {
  auto* shadow = new Filter(Filter::Type_DropShadow);
  // A distance of 80 at angle 0 gives an offset of 80, 0.
  shadow->SetDistanceAngle(80.0f, 0.0f);
  auto* set = new FilterSet(shadow);
  set->SetCacheAsBitmap(true);
  FilterSet* shallow = set->Clone(false);
  FilterSet* deep = set->Clone(true);
  ASSERT_TRUE(shallow && deep);
  EXPECT_EQ(shallow->GetFilter(0), shadow);
  EXPECT_NE(deep->GetFilter(0), shadow);
  // The deep clone recomputes its offset from 80 * 0.05 * 20 = 80 at angle 0.
  EXPECT_FLOAT_EQ(deep->GetFilter(0)->OffsetX, 80.0f);
  EXPECT_FLOAT_EQ(deep->GetFilter(0)->Distance, 80.0f);
  EXPECT_TRUE(deep->GetCacheAsBitmap());
  // The shallow clone holds its own reference, so removing the filter from the original leaves the
  // shared filter alive.
  set->RemoveFilter(0);
  EXPECT_EQ(set->GetFilterCount(), 0u);
  EXPECT_EQ(shallow->GetFilter(0), shadow);
  shadow->Release();
  shallow->Release();
  deep->Release();
  set->Release();
}

}  // namespace filter_set_test
}  // namespace Calyxa::Render
