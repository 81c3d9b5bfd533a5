/*
 * Checks how the filter list reader turns byte lists built by the test writers into filters: which
 * records become filters, how their fields are scaled and where reading stops. Every read goes
 * through the fixture, which runs the same bytes through both the memory bit reader and the
 * stream. Each test therefore also checks that the two input forms agree on the result and on each
 * filter's type.
 */
#include "uikit/orl/text/filter_list_reader.h"

#include "uikit/kernel/stream.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/memory_bit_reader.h"
#include "uikit/orl/test_swf_writer.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/image/gradient_data.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Calyxa::Orl {
namespace filter_list_test {

using Render::Filter;
using Render::FilterSet;
using Testing::SwfBytes;

class FilterListTest : public Calyxa::Testing::KitTest {
 protected:
  // Reads `bytes` through the memory form and the stream form; both must agree on the result
  // and the filters' types. Answers the memory form's set (the caller releases it).
  FilterSet* Read(const SwfBytes& bytes, bool* result, uint32_t* endOffset = nullptr) {
    auto* set = new FilterSet();
    MemoryBitReader reader(bytes.data(), uint32_t(bytes.size()));
    *result = FilterListReader::ReadFilters(&reader, set);
    if (endOffset) *endOffset = reader.GetByteOffset();
    auto* streamSet = new FilterSet();
    Stream stream(bytes.data(), uint32_t(bytes.size()), nullptr);
    // Only the result, the count and each filter's type are compared between the forms. The loop
    // is bounded by both counts, so a count mismatch is reported without indexing past the shorter
    // set.
    EXPECT_EQ(FilterListReader::ReadFilters(&stream, streamSet), *result);
    EXPECT_EQ(streamSet->GetFilterCount(), set->GetFilterCount());
    for (size_t i = 0; i < set->GetFilterCount() && i < streamSet->GetFilterCount(); ++i) {
      EXPECT_EQ(streamSet->GetFilter(i)->Type, set->GetFilter(i)->Type);
    }
    streamSet->Release();
    return set;
  }
};

TEST_F(FilterListTest, ConvolutionIsReadPastAndAddsNothing) {
  bool ok = true;
  uint32_t end = 0;
  // The reader answers false for a 3 by 2 convolution record but still consumes all of its bytes.
  // So the end offset equals the list's size and no filter is added.
  const SwfBytes list = Testing::SwfFilterList({Testing::SwfConvolutionFilter(3, 2)});
  FilterSet* set = Read(list, &ok, &end);
  EXPECT_FALSE(ok);
  EXPECT_EQ(set->GetFilterCount(), 0u);
  EXPECT_EQ(end, list.size());
  set->Release();
}

TEST_F(FilterListTest, BlurAndShadowParameters) {
  bool ok = false;
  // Blur of 2.5 pixels, flag byte 0x18: three passes.
  SwfBytes blur = Testing::SwfBlurFilter(0x28000, 0x10000, 3);
  // Drop shadow, angle 0, distance 4, strength 1.5, composite-source bit clear, 2 passes.
  SwfBytes shadow = Testing::SwfDropShadowFilter(0x11223380, 0x10000, 0, 0x40000, 0x180, 0x80 | 0x40 | 2);
  // Blur sizes and distances are 16.16 fixed point and come back scaled by twenty: 0x28000 is 2.5,
  // so BlurX is 50, and 0x10000 gives BlurY 20.
  FilterSet* set = Read(Testing::SwfFilterList({blur, shadow}), &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(set->GetFilterCount(), 2u);
  const Filter* b = set->GetFilter(0);
  EXPECT_EQ(b->Type, Filter::Type_Blur);
  EXPECT_EQ(b->Passes, 3u);
  EXPECT_FLOAT_EQ(b->BlurX, 50.0f);
  EXPECT_FLOAT_EQ(b->BlurY, 20.0f);
  const Filter* s = set->GetFilter(1);
  EXPECT_EQ(s->Type, Filter::Type_DropShadow);
  // The colour is given as RGBA 0x11223380 and comes back with alpha in the top byte.
  EXPECT_EQ(s->Color, 0x80112233u);
  EXPECT_EQ(s->Passes, 2u);
  EXPECT_FLOAT_EQ(s->Strength, 1.5f);
  // At angle 0 the whole distance goes to OffsetX: 4.0 x 20 = 80. The strength 0x180 is 8.8 fixed
  // point, 1.5.
  EXPECT_FLOAT_EQ(s->Distance, 80.0f);
  EXPECT_FLOAT_EQ(s->OffsetX, 80.0f);
  // Flags 0x80 and 0x40 give Mode_Inner and Mode_Knockout, and the clear composite-source bit
  // gives Mode_HideObject, all ORed into the type's own value.
  EXPECT_EQ(s->Mode, uint32_t(Filter::Type_DropShadow) | Filter::Mode_Inner | Filter::Mode_Knockout |
                         Filter::Mode_HideObject);
  set->Release();
}

TEST_F(FilterListTest, ColourMatrixTakesItsSlotsAndScalesOffsets) {
  float m[20];
  // The source values are 1 to 20, so each slot's value tells which source entry it came from.
  for (int i = 0; i < 20; ++i) m[i] = float(i + 1);
  bool ok = false;
  FilterSet* set = Read(Testing::SwfFilterList({Testing::SwfColorMatrixFilter(m)}), &ok);
  ASSERT_TRUE(ok);
  const Filter* f = set->GetFilter(0);
  EXPECT_EQ(f->Type, Filter::Type_ColorMatrix);
  // Slot 4 holds the sixth source value and slot 16 the fifth divided by 255. Every fifth source
  // value is an offset, gathered into slots 16 to 19 and scaled by 1/255. The test checks slots 0
  // and 4 among the coefficients and 16 and 19 among the offsets.
  EXPECT_FLOAT_EQ(f->ColorMatrix[0], 1.0f);
  EXPECT_FLOAT_EQ(f->ColorMatrix[4], 6.0f);
  EXPECT_FLOAT_EQ(f->ColorMatrix[16], 5.0f / 255.0f);
  EXPECT_FLOAT_EQ(f->ColorMatrix[19], 20.0f / 255.0f);
  set->Release();
}

// An unknown record's length is unknown: it ends the list right after its id.
TEST_F(FilterListTest, UnknownIdEndsTheList) {
  const SwfBytes blur = Testing::SwfBlurFilter(0x40000, 0x40000, 1);
  // The list is a count of 3, a blur, the id 9, then a second blur that the reader never reaches.
  SwfBytes list = {3};
  list.insert(list.end(), blur.begin(), blur.end());
  list.push_back(9);
  list.insert(list.end(), blur.begin(), blur.end());
  bool ok = false;
  uint32_t end = 0;
  FilterSet* set = Read(list, &ok, &end);
  // Stopping at an unknown id is not a failure, so the result stays true. The end offset covers
  // the count byte, the first blur and the id byte just read.
  EXPECT_TRUE(ok);
  ASSERT_EQ(set->GetFilterCount(), 1u);
  EXPECT_EQ(end, blur.size() + 2);
  set->Release();
}

TEST_F(FilterListTest, ShadowAtAnAngleAndGradientBevel) {
  // Drop shadow: blur 4.0 and 4.0, angle pi/4, distance 4, strength 1.0, composite bit clear, 1 pass.
  const SwfBytes shadow = Testing::SwfDropShadowFilter(0x000000FF, 0x40000, 51472, 0x40000, 0x100, 1);
  // Gradient bevel: two stops, blur 2 and 2, angle 0, distance 1, strength 2, inner, composite,
  // on top, 3 passes.
  const SwfBytes bevel = {7, 2, 0xFF, 0, 0, 0x80, 0, 0, 0xFF, 0xFF, 0, 255, 0, 0, 2, 0, 0, 0, 2, 0,
                          0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0x80 | 0x20 | 0x10 | 3};
  bool ok = false;
  // 51472 is pi/4 in 16.16 fixed point (0.7854 x 65536). So OffsetX and OffsetY each get 80 x
  // cos(pi/4), about 56.57.
  FilterSet* set = Read(Testing::SwfFilterList({shadow, bevel}), &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(set->GetFilterCount(), 2u);
  const Filter* s = set->GetFilter(0);
  EXPECT_FLOAT_EQ(s->BlurX, 80.0f);
  EXPECT_FLOAT_EQ(s->BlurY, 80.0f);
  EXPECT_NEAR(s->OffsetX, 80.0 * std::cos(M_PI / 4), 0.01);
  EXPECT_NEAR(s->OffsetY, 80.0 * std::sin(M_PI / 4), 0.01);
  EXPECT_EQ(s->Passes, 1u);
  // Opaque black given as RGBA 0x000000FF comes back as 0xFF000000.
  EXPECT_EQ(s->Color, 0xFF000000u);
  EXPECT_EQ(s->Mode, uint32_t(Filter::Type_DropShadow) | Filter::Mode_HideObject);
  const Filter* b = set->GetFilter(1);
  EXPECT_EQ(b->Type, Filter::Type_GradientBevel);
  // The bevel's composite bit is set, so unlike the shadows its mode carries no Mode_HideObject.
  EXPECT_EQ(b->Mode, uint32_t(Filter::Type_GradientBevel) | Filter::Mode_Inner | Filter::Mode_OnTop);
  EXPECT_EQ(b->Passes, 3u);
  EXPECT_FLOAT_EQ(b->Strength, 2.0f);
  // A distance of 1.0 is scaled by twenty.
  EXPECT_FLOAT_EQ(b->Distance, 20.0f);
  ASSERT_NE(b->GetGradient(), nullptr);
  ASSERT_EQ(b->GetGradient()->GetRecordCount(), 2u);
  // Stop colours also come back with alpha in the top byte, and the second stop keeps its ratio of
  // 255.
  EXPECT_EQ(b->GetGradient()->GetRecords()[0].Color, 0x80FF0000u);
  EXPECT_EQ(b->GetGradient()->GetRecords()[1].Color, 0xFF0000FFu);
  EXPECT_EQ(b->GetGradient()->GetRecords()[1].Ratio, 255u);
  set->Release();
}

// Every prefix of a list of each kind stops cleanly in both forms, never adding the record cut.
TEST_F(FilterListTest, EveryCutStopsCleanly) {
  float m[20] = {};
  // This is a bevel record by its id of 3, filled so that it reads through. The list holds five
  // records, but only four become filters because the convolution adds none.
  const SwfBytes bevel = {3, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0x21};
  const SwfBytes list = Testing::SwfFilterList(
      {Testing::SwfBlurFilter(0x40000, 0x40000, 1), Testing::SwfConvolutionFilter(2, 2), bevel,
       Testing::SwfColorMatrixFilter(m), Testing::SwfDropShadowFilter(0x102030FF, 0x10000, 0, 0, 0x100, 0x21)});
  bool ok = false;
  FilterSet* whole = Read(list, &ok);
  EXPECT_EQ(whole->GetFilterCount(), 4u);
  whole->Release();
  // Cut 0 tries the empty input. Every cut must leave the end offset within the bytes given, and
  // none may yield all four filters.
  for (size_t cut = 0; cut < list.size(); ++cut) {
    const SwfBytes part(list.begin(), list.begin() + long(cut));
    uint32_t end = 0;
    FilterSet* set = Read(part, &ok, &end);
    EXPECT_LE(end, cut);
    EXPECT_LT(set->GetFilterCount(), 4u) << "cut at " << cut;
    set->Release();
  }
}

TEST_F(FilterListTest, ARecordCutShortAddsNothing) {
  SwfBytes list = Testing::SwfFilterList({Testing::SwfBlurFilter(0x40000, 0x40000, 1)});
  // Dropping the last three bytes leaves the blur record incomplete. The result is false and the
  // partly read blur is not added.
  list.resize(list.size() - 3);
  bool ok = true;
  FilterSet* set = Read(list, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(set->GetFilterCount(), 0u);
  set->Release();
}

}  // namespace filter_list_test
}  // namespace Calyxa::Orl
