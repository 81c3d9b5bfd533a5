/*
 * Tests the packed integer format, the writer's exact bytes and states, the reader's walk over
 * layers, edge kinds and out-of-range style indices, and the reader's bounds on cut or altered
 * streams. It also tests morph pairing and blending. Each object is made with new and handed to
 * Counted, which releases it at scope end.
 */
#include "uikit/orl/shape/shape_path_data.h"

#include "uikit/orl/shape/shape_morph.h"

#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Calyxa::Orl {
namespace {

std::vector<uint8_t> Bytes(const ShapePathData& shape) {
  const PathBytes& b = shape.GetBytes();
  return std::vector<uint8_t>(b.Data(), b.Data() + b.Size());
}

// The float's bytes lowest first, in the order PutPoint writes them.
std::vector<uint8_t> FloatBytes(float x) {
  uint32_t u;
  std::memcpy(&u, &x, 4);
  return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

class ShapePathDataTest : public Testing::KitTest {};
class MorphShapeTest : public Testing::KitTest {};

// Releases once at scope end and never adds a reference, so it takes over the reference handed to
// it.
template <typename T>
struct Counted {
  T* p;
  explicit Counted(T* object) : p(object) {}
  ~Counted() { p->Release(); }
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
};

TEST(PackedUIntTest, ByteFormsAndRoundTrip) {
  // The cases sit at each boundary where the byte count changes, e.g. 64 packs as (64 << 2 | 1) &
  // 0xFF = 0x01 followed by 64 >> 6 = 1.
  const struct {
    uint32_t value;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {0, {0x00}},
      {1, {0x04}},
      {63, {0xFC}},
      {64, {0x01, 0x01}},
      {200, {0x21, 0x03}},
      {16383, {0xFD, 0xFF}},
      {16384, {0x02, 0x00, 0x01}},
      {4194303, {0xFE, 0xFF, 0xFF}},
      {4194304, {0x03, 0x00, 0x00, 0x01}},
      {0x3FFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    uint8_t out[4];
    const uint32_t n = PackUInt(c.value, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << c.value;
    uint32_t pos = 0, v = 0;
    ASSERT_TRUE(UnpackUInt(out, n, &pos, &v)) << c.value;
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(pos, n);
    // One byte short: refused, the position kept.
    pos = 0;
    if (n > 1) {
      EXPECT_FALSE(UnpackUInt(out, n - 1, &pos, &v)) << c.value;
      EXPECT_EQ(pos, 0u);
    }
  }
}

TEST_F(ShapePathDataTest, WriterBytesAndStates) {
  Counted<ShapePathData> shape(new ShapePathData());
  // Ending an empty writer writes nothing and leaves it empty.
  shape->EndShape();
  EXPECT_TRUE(Bytes(*shape).empty());
  EXPECT_EQ(shape->GetWriterState(), ShapePathData::Writer_Empty);

  // Line index 200 takes two bytes, which StartPath reports.
  EXPECT_EQ(shape->StartPath(1, 0, 200), 2u);
  shape->MoveTo(1.5f, -2.0f);
  shape->EndShape();
  // 0 is the implicit layer marker and 1 the path start; then fill 1 as 0x04, fill 0 as 0x00, 200
  // as 0x21 0x03, and the move command.
  std::vector<uint8_t> expect = {0, 1, 0x04, 0x00, 0x21, 0x03, 2};
  for (float f : {1.5f, -2.0f}) {
    const auto b = FloatBytes(f);
    expect.insert(expect.end(), b.begin(), b.end());
  }
  // The path was never closed, so EndShape writes a path end before the shape end.
  expect.push_back(6);
  expect.push_back(7);
  EXPECT_EQ(Bytes(*shape), expect);
  EXPECT_EQ(shape->GetWriterState(), ShapePathData::Writer_ShapeEnded);

  // After the end the stream goes on without a second shape start.
  shape->StartPath(0, 0, 1);
  EXPECT_EQ(Bytes(*shape)[expect.size()], 1);
}

TEST_F(ShapePathDataTest, CloseFigureAddsALineOnlyWhenThePenIsAway) {
  Counted<ShapePathData> shape(new ShapePathData());
  shape->StartPath(1, 0, 0);
  shape->MoveTo(0, 0);
  shape->LineTo(10, 0);
  shape->LineTo(10, 10);
  shape->LineTo(0, 0);
  const uint32_t before = shape->GetBytes().Size();
  shape->CloseFigure();
  // The pen is already at the start, so only the path end byte is added.
  EXPECT_EQ(shape->GetBytes().Size(), before + 1);
  EXPECT_EQ(shape->GetWriterState(), ShapePathData::Writer_PathEnded);

  shape->StartPath(1, 0, 0);
  shape->MoveTo(0, 0);
  shape->LineTo(10, 0);
  const uint32_t open = shape->GetBytes().Size();
  shape->CloseFigure();
  // The pen is away, so a line back is added (command byte and two floats, 9 bytes) plus the path
  // end.
  EXPECT_EQ(shape->GetBytes().Size(), open + 9 + 1);
  EXPECT_EQ(shape->GetCurrentX(), 0.0f);
}

TEST_F(ShapePathDataTest, ReaderWalksLayersEdgesAndBadIndices) {
  Counted<ShapePathData> shape(new ShapePathData());
  shape->AddFillStyle(0xFF0000FF);
  shape->AddLineStyle(StrokeStyle());
  shape->StartPath(1, 0, 1);
  shape->MoveTo(1, 2);
  shape->LineTo(3, 4);
  shape->CurveTo(5, 6, 7, 8);
  shape->CubicTo(9, 10, 11, 12, 13, 14);
  shape->ClosePath();
  shape->StartPath(2, 0, 9);  // styles beyond the tables
  shape->MoveTo(0, 0);
  shape->LineTo(1, 1);
  shape->ClosePath();
  shape->BeginLayer();
  shape->StartPath(0, 1, 0);
  shape->MoveTo(5, 5);
  shape->ClosePath();
  shape->EndShape();

  ShapePathState state;
  float start[2], c[6];
  uint32_t styles[3];
  // The first path reports new styles because the writer put a layer marker before it.
  ASSERT_EQ(shape->ReadPathInfo(&state, start, styles), ShapeData::Path_NewStyles);
  EXPECT_EQ(styles[0], 1u);
  EXPECT_EQ(styles[2], 1u);
  EXPECT_EQ(start[0], 1.0f);
  EXPECT_EQ(start[1], 2.0f);
  ASSERT_EQ(shape->ReadEdge(&state, c), ShapeData::Edge_Line);
  EXPECT_EQ(c[1], 4.0f);
  ASSERT_EQ(shape->ReadEdge(&state, c), ShapeData::Edge_Curve);
  EXPECT_EQ(c[3], 8.0f);
  ASSERT_EQ(shape->ReadEdge(&state, c), ShapeData::Edge_Cubic);
  EXPECT_EQ(c[5], 14.0f);
  EXPECT_EQ(shape->ReadEdge(&state, c), ShapeData::Edge_End);
  ASSERT_EQ(shape->ReadPathInfo(&state, start, styles), ShapeData::Path_Next);
  EXPECT_EQ(styles[0], 0u);
  EXPECT_EQ(styles[2], 0u);
  // Skipping consumes the line and the path end, leaving the layer marker for the next read.
  shape->SkipPathData(&state);
  ASSERT_EQ(shape->ReadPathInfo(&state, start, styles), ShapeData::Path_NewStyles);
  EXPECT_EQ(styles[1], 1u);
  // The third path has only a move, so its first edge read meets the path end.
  EXPECT_EQ(shape->ReadEdge(&state, c), ShapeData::Edge_End);
  EXPECT_EQ(shape->ReadPathInfo(&state, start, styles), ShapeData::Path_End);

  FillStyle fill;
  // Index 0 and indices past the table are refused.
  EXPECT_FALSE(shape->GetFillStyle(0, &fill));
  EXPECT_FALSE(shape->GetFillStyle(2, &fill));
  ASSERT_TRUE(shape->GetFillStyle(1, &fill));
  EXPECT_EQ(fill.Color, 0xFF0000FFu);
}

// Every prefix of a stream, and the stream with each byte replaced, walks to its end without
// reading outside it (the sanitizers watch) and in a bounded number of steps.
TEST_F(ShapePathDataTest, DamagedStreamsEndTheWalk) {
  Counted<ShapePathData> full(new ShapePathData());
  full->AddFillStyle(1);
  full->StartPath(1, 0, 0);
  full->MoveTo(0, 0);
  full->CubicTo(1, 1, 2, 2, 3, 3);
  full->CurveTo(1, 1, 0, 0);
  // No path end comes before this marker, so ReadEdge must halt on the marker itself.
  full->BeginLayer();
  // These indices take two, three and four packed bytes.
  full->StartPath(300, 70000, 5000000);
  full->MoveTo(1, 1);
  full->LineTo(2, 2);
  full->EndShape();
  const std::vector<uint8_t> bytes = Bytes(*full);
  auto walk = [](const std::vector<uint8_t>& data) {
    Counted<ShapePathData> shape(new ShapePathData());
    shape->AddFillStyle(1);
    shape->SetBytes(data.data(), uint32_t(data.size()));
    ShapePathState state;
    float start[2], c[6];
    uint32_t styles[3];
    size_t steps = 0;
    while (shape->ReadPathInfo(&state, start, styles) != ShapeData::Path_End) {
      // The walk's table has one fill, so any index read is clamped to 0 or 1.
      EXPECT_LE(styles[0], 1u);
      while (shape->ReadEdge(&state, c) != ShapeData::Edge_End) ++steps;
      // Each path or edge read that does not end consumes at least one byte, so the step count
      // stays under the size plus a small margin; a walk that stopped advancing would fail here.
      ASSERT_LT(++steps, data.size() + 2);
    }
    // Packed never points past the data.
    EXPECT_LE(state.Packed, data.size());
  };
  for (size_t n = 0; n <= bytes.size(); ++n) {
    // A heap copy of exactly n bytes, so that a read past it is caught.
    walk(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The replacements cover the layer, path start, cubic, path end and shape end commands, and
    // one byte that is no command.
    for (uint8_t v : {uint8_t(0), uint8_t(1), uint8_t(5), uint8_t(6), uint8_t(7), uint8_t(0xFF)}) {
      std::vector<uint8_t> damaged = bytes;
      damaged[i] = v;
      walk(damaged);
    }
  }
}

// Square start, the same square moved by 100 at the end.
void WriteSquare(ShapePathData* s, float offset, int edges) {
  s->StartPath(1, 0, 1);
  s->MoveTo(offset, offset);
  // Corners relative to the offset, walked from the move at (0,0); `edges` sets how many of the
  // four sides are written.
  const float pts[4][2] = {{10, 0}, {10, 10}, {0, 10}, {0, 0}};
  for (int i = 0; i < edges; ++i) s->LineTo(pts[i][0] + offset, pts[i][1] + offset);
  s->ClosePath();
}

TEST_F(MorphShapeTest, RatioEndsAreExactAndStylesBlend) {
  Counted<ShapePathData> start(new ShapePathData());
  Counted<ShapePathData> end(new ShapePathData());
  start->AddFillStyle(0xFF000000);
  end->AddFillStyle(0xFFFFFFFF);
  Counted<Render::PaintFill> bitmap(new Render::PaintFill());
  start->AddFillStyle(0xFF102030);  // solid, turning into a bitmap
  end->AddFillStyle(0xFF000000, bitmap.p);
  StrokeStyle thin, thick;
  thin.Width = 20;
  thick.Width = 60;
  start->AddLineStyle(thin);
  end->AddLineStyle(thick);
  WriteSquare(start.p, 0.1f, 4);
  WriteSquare(end.p, 100.3f, 4);
  start->EndShape();
  end->EndShape();
  Counted<MorphShapeData> morph(new MorphShapeData(end.p));
  PrepareMorph(*start, *end, morph.p);

  for (float ratio : {0.0f, 1.0f, 0.5f}) {
    MorphShapeReader reader(start.p, morph.p, ratio);
    ShapePathState state;
    float p[2], c[6];
    uint32_t styles[3];
    ASSERT_EQ(reader.ReadPathInfo(&state, p, styles), ShapeData::Path_NewStyles);
    // At 0 and 1 Blend gives an end value unchanged, and at 0.5 it computes this same expression.
    const float expect = ratio == 0 ? 0.1f : ratio == 1 ? 100.3f : 0.1f * 0.5f + 100.3f * 0.5f;
    EXPECT_EQ(p[0], expect) << ratio;
    ASSERT_EQ(reader.ReadEdge(&state, c), ShapeData::Edge_Line);
    EXPECT_EQ(c[0], 10 + expect) << ratio;
    FillStyle fill;
    ASSERT_TRUE(reader.GetFillStyle(1, &fill));
    EXPECT_EQ(fill.Color, ratio == 0 ? 0xFF000000u : ratio == 1 ? 0xFFFFFFFFu : 0xFF808080u) << ratio;
    ASSERT_TRUE(reader.GetFillStyle(2, &fill));
    EXPECT_EQ(fill.Color, 0xFF102030u) << "a solid fill turning into a bitmap keeps its colour";
    StrokeStyle line;
    ASSERT_TRUE(reader.GetStrokeStyle(1, &line));
    // The width blends whatever the fills are: 20 + (60 - 20) * ratio.
    EXPECT_EQ(line.Width, 20 + 40 * ratio);
  }
}

TEST_F(MorphShapeTest, SurplusEdgesGoOnInTheOtherSidesNextPath) {
  Counted<ShapePathData> start(new ShapePathData());
  Counted<ShapePathData> end(new ShapePathData());
  start->AddFillStyle(1);
  end->AddFillStyle(1);
  WriteSquare(start.p, 0, 4);
  start->EndShape();
  // The end shape splits the same outline into two paths of two edges, and curves one edge.
  end->StartPath(1, 0, 0);
  end->MoveTo(0, 0);
  end->LineTo(10, 0);
  end->CurveTo(12, 5, 10, 10);
  end->ClosePath();
  end->StartPath(1, 0, 0);
  end->MoveTo(10, 10);
  end->LineTo(0, 10);
  end->LineTo(0, 0);
  end->ClosePath();
  end->EndShape();
  Counted<MorphShapeData> morph(new MorphShapeData(end.p));
  // Pairing: the first lines match, then the start's second line meets the end's curve and becomes
  // a curve. The end path then runs out, and the start keeps its third edge. Both streams open a
  // second path where the last two lines pair up.
  PrepareMorph(*start, *end, morph.p);

  // Both streams: two paths of edges (line, curve) and (line, line), the same bytes apart from
  // the coordinates.
  for (ShapePathData* side : {morph->GetA(), morph->GetB()}) {
    ShapePathState state;
    float p[2], c[6];
    uint32_t styles[3];
    std::vector<int> kinds;
    int paths = 0;
    while (side->ReadPathInfo(&state, p, styles) != ShapeData::Path_End) {
      ++paths;
      EXPECT_EQ(styles[0], 1u);
      for (int k; (k = side->ReadEdge(&state, c)) != ShapeData::Edge_End;) kinds.push_back(k);
    }
    EXPECT_EQ(paths, 2);
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 1, 1}));
  }
  // Both streams hold the same commands and style indices, so only the coordinates differ and the
  // sizes match.
  EXPECT_EQ(morph->GetA()->GetBytes().Size(), morph->GetB()->GetBytes().Size());
  // The start's line turned curve has its control at the line's middle.
  ShapePathState state;
  float p[2], c[6];
  uint32_t styles[3];
  morph->GetA()->ReadPathInfo(&state, p, styles);
  morph->GetA()->ReadEdge(&state, c);
  morph->GetA()->ReadEdge(&state, c);
  // The control is the midpoint of (10,0) and (10,10).
  EXPECT_EQ(c[0], 10.0f);
  EXPECT_EQ(c[1], 5.0f);
}

}  // namespace
}  // namespace Calyxa::Orl
