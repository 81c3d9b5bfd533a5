// The packed glyph path writer's encodings.

#include "uikit/render/text/packed_path_data.h"

#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace Calyxa::Render {
namespace {

class PackedPathDataTest : public Calyxa::Testing::KitTest {
 protected:
  std::vector<uint8_t> Bytes(ShapeData* s) { return std::vector<uint8_t>(s->GetBytes(), s->GetBytes() + s->GetSize()); }
};

TEST_F(PackedPathDataTest, ValueAndEdgeSizes) {
  auto* s = new ShapeData;
  s->WritePathKind(200);
  EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{0x91, 0x01}));
  s->ClearBytes();
  s->WriteSigned(31);
  EXPECT_EQ(s->GetSize(), 1u);
  s->WriteSigned(32);
  EXPECT_EQ(s->GetSize(), 3u);
  s->WriteUnsigned(63);
  s->WriteUnsigned(64);
  EXPECT_EQ(s->GetSize(), 6u);

  PathWriteState st;
  struct Case {
    int32_t dx, dy;
    size_t bytes;
    uint8_t type;
  };
  const Case lines[] = {{-2048, 0, 2, 0}, {-2049, 0, 4, 1}, {0, 2047, 2, 2}, {0, 5000, 4, 3},
                        {-32, 31, 2, 4},  {-33, 31, 3, 5},  {600, -8000, 4, 6}, {9000, 1, 8, 7}};
  for (const Case& c : lines) {
    s->ClearBytes();
    s->WriteLine(&st, c.dx, c.dy);
    EXPECT_EQ(s->GetSize(), c.bytes) << c.dx << "," << c.dy;
    EXPECT_EQ(s->GetBytes()[0] & 15, c.type) << c.dx << "," << c.dy;
  }
  s->ClearBytes();
  s->WriteCurve(&st, -16, 15, 0, 1);
  EXPECT_EQ(s->GetSize(), 3u);
  s->ClearBytes();
  s->WriteCurve(&st, 100000, 0, 0, 0);
  EXPECT_EQ(s->GetSize(), 16u);
  // A zero-length line inside a path is a horizontal line of 0, not an end.
  s->ClearBytes();
  s->WriteLine(&st, 0, 0);
  EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{0x00, 0x00}));
  s->Release();
}

TEST_F(PackedPathDataTest, PathAndClosingLine) {
  auto* s = new ShapeData;
  s->WriteScale = 2.0f;
  PathWriteState st;
  s->StartPath(&st, 1, 1, 0, 0, 3.7f, -1.2f);
  EXPECT_EQ(st.X, 7);
  EXPECT_EQ(st.Y, -2);
  s->WriteHLine(&st, 5);
  s->WriteVLine(&st, 4);
  s->WriteClosingLine(&st);
  EXPECT_EQ(st.X, 7);
  EXPECT_EQ(st.Y, -2);
  s->EndPath();
  s->EndShape();
  // Kind 1, fills 1/0/0, start (7, -2); h-line 5, v-line 4; the closing line (-5, -4) as type 4:
  // 0x04 | dx bits 0-3 << 4, then dx bits 4-5 and dy << 2.
  const std::vector<uint8_t> expected = {0x02, 0x04, 0x00, 0x00, 7 << 2, uint8_t(-2 * 4), 0x50, 0x00, 0x42, 0x00,
                                         0xB4, 0xF3, 0x0F, 0x00};
  EXPECT_EQ(Bytes(s), expected);
  s->Release();
}

TEST_F(PackedPathDataTest, StylesAreNamedFromOneAndOthersReadAsAllZero) {
  auto* fill = new PaintFill;
  auto* s = new ShapeData;
  FillStyle red;
  red.Color = 0xFFFF0000u;
  red.SetFill(fill);
  StrokeStyle line;
  line.Width = 40;
  line.Color = 0xFF00FF00u;
  ASSERT_TRUE(s->AddFillStyle(red));
  ASSERT_TRUE(s->AddStrokeStyle(line));
  EXPECT_EQ(s->GetFillStyleCount(), 1u);
  EXPECT_EQ(s->GetStrokeStyleCount(), 1u);
  EXPECT_EQ(fill->GetRefCount(), 3);  // ours, red's and the table's

  {
    FillStyle out;
    out.SetFill(fill);
    s->GetFillStyle(1, &out);
    EXPECT_EQ(out.Color, 0xFFFF0000u);
    EXPECT_EQ(out.Fill, fill);
    EXPECT_EQ(fill->GetRefCount(), 4);
    // Past the table (and 0, which no path names): no colour, and the fill let go.
    for (uint32_t index : {2u, 0u, 0xFFFFFFFFu}) {
      s->GetFillStyle(index, &out);
      EXPECT_EQ(out.Color, 0u) << index;
      EXPECT_EQ(out.Fill, nullptr) << index;
    }
    EXPECT_EQ(fill->GetRefCount(), 3);
  }
  StrokeStyle out;
  s->GetStrokeStyle(1, &out);
  EXPECT_EQ(out.Width, 40.0f);
  EXPECT_EQ(out.Color, 0xFF00FF00u);
  s->GetStrokeStyle(2, &out);
  EXPECT_EQ(out.Width, 0.0f);
  EXPECT_EQ(out.Units, 0.0f);
  EXPECT_EQ(out.MiterLimit, 0.0f);
  EXPECT_EQ(out.Color, 0u);

  // The shape's table goes with it.
  s->Release();
  red.SetFill(nullptr);
  EXPECT_EQ(fill->GetRefCount(), 1);
  fill->Release();
}

}  // namespace
}  // namespace Calyxa::Render
