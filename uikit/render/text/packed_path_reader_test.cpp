// Packed glyph paths read back as written, and the cubic extremum parameters.

#include "uikit/render/text/packed_path_reader.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/text/packed_path_data.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace Calyxa::Render {
namespace {

class PackedPathReaderTest : public Calyxa::Testing::KitTest {};

struct Written {
  PackedPath Path;
  std::vector<PackedEdge> Edges;
};

// The fixed seed makes every run write the same paths.
TEST_F(PackedPathReaderTest, RandomPathsReadBackEqual) {
  std::mt19937 rng(69);
  // Magnitudes that reach every edge type and value width.
  const int32_t ranges[] = {15, 31, 63, 255, 511, 1023, 2047, 4095, 8191, 16383, 1 << 20, (1 << 27) - 1};
  auto value = [&](int32_t limit) { return int32_t(std::uniform_int_distribution<int32_t>(-limit, limit)(rng)); };
  for (int round = 0; round < 50; ++round) {
    auto* s = new ShapeData;
    std::vector<Written> paths;
    const int pathCount = 1 + int(rng() % 4);
    for (int p = 0; p < pathCount; ++p) {
      Written w;
      // Kinds up to 200 reach the two-byte kind. Fill0 below 70000 needs a 3-byte value, and Fill1
      // up to 2^23 - 1 needs 4 bytes.
      w.Path.Kind = p == 0 ? 2 : 1 + rng() % 200;
      w.Path.Fill0 = rng() % 70000;
      w.Path.Fill1 = rng() % (1u << 23);
      w.Path.Stroke = rng() % 64;
      const int32_t start = ranges[rng() % 12];
      PathWriteState st;
      // Whole-number starts at WriteScale 1 survive truncation, so the expected start can come
      // from st.
      s->StartPath(&st, w.Path.Kind, w.Path.Fill0, w.Path.Fill1, w.Path.Stroke, float(value(start)),
                   float(value(start)));
      w.Path.StartX = st.X;
      w.Path.StartY = st.Y;
      const int edges = int(rng() % 8);
      for (int e = 0; e < edges; ++e) {
        const int32_t r = ranges[rng() % 12];
        PackedEdge edge;
        // The point before the edge is kept because a curve's control point is relative to it.
        const int32_t x0 = st.X, y0 = st.Y;
        switch (rng() % 4) {
          case 0:
            s->WriteHLine(&st, value(r));
            break;
          case 1:
            s->WriteVLine(&st, value(r));
            break;
          case 2:
            s->WriteLine(&st, value(r), value(r));
            break;
          default: {
            const int32_t cx = value(r), cy = value(r);
            s->WriteCurve(&st, cx, cy, value(r), value(r));
            edge.EdgeType = PackedEdge::Curve;
            edge.CX = x0 + cx;
            edge.CY = y0 + cy;
          }
        }
        edge.AX = st.X;
        edge.AY = st.Y;
        w.Edges.push_back(edge);
      }
      s->WriteClosingLine(&st);
      // WriteClosingLine writes only when the point is away from the start. If it wrote, st now
      // differs from the last expected end point, so a line to st is expected too.
      if (st.X != (w.Edges.empty() ? w.Path.StartX : w.Edges.back().AX) ||
          st.Y != (w.Edges.empty() ? w.Path.StartY : w.Edges.back().AY)) {
        PackedEdge close;
        close.AX = st.X;
        close.AY = st.Y;
        w.Edges.push_back(close);
      }
      s->EndPath();
      paths.push_back(w);
    }
    s->EndShape();
    // A failed allocation would leave the stream cut short, and the checks below would then mean
    // nothing.
    ASSERT_FALSE(s->HasFailed());

    PackedPathReader r(*s);
    for (const Written& w : paths) {
      PackedPath p;
      ASSERT_TRUE(r.NextPath(&p));
      EXPECT_EQ(p.Kind, w.Path.Kind);
      EXPECT_EQ(p.Fill0, w.Path.Fill0);
      EXPECT_EQ(p.Fill1, w.Path.Fill1);
      EXPECT_EQ(p.Stroke, w.Path.Stroke);
      EXPECT_EQ(p.StartX, w.Path.StartX);
      EXPECT_EQ(p.StartY, w.Path.StartY);
      for (const PackedEdge& want : w.Edges) {
        PackedEdge got;
        ASSERT_TRUE(r.NextEdge(&got));
        EXPECT_EQ(got.EdgeType, want.EdgeType);
        EXPECT_EQ(got.AX, want.AX);
        EXPECT_EQ(got.AY, want.AY);
        if (want.EdgeType == PackedEdge::Curve) {
          EXPECT_EQ(got.CX, want.CX);
          EXPECT_EQ(got.CY, want.CY);
        }
      }
      PackedEdge none;
      // This call consumes the path's 0x0F, leaving the next header or the final 0.
      EXPECT_FALSE(r.NextEdge(&none));
    }
    PackedPath end;
    EXPECT_FALSE(r.NextPath(&end));
    s->Release();
  }
}

TEST_F(PackedPathReaderTest, ZeroLineInsidePathAndTruncatedStreams) {
  auto* s = new ShapeData;
  PathWriteState st;
  s->StartPath(&st, 1, 1, 0, 0, 10, 10);
  s->WriteLine(&st, 0, 0);  // 0x00 0x00: a line of length 0, not the end of the shape
  s->WriteLine(&st, 5, 5);
  s->EndPath();
  s->EndShape();
  PackedPathReader r(*s);
  PackedPath p;
  PackedEdge e;
  ASSERT_TRUE(r.NextPath(&p));
  ASSERT_TRUE(r.NextEdge(&e));
  // The zero line leaves the point at the start, 10.
  EXPECT_EQ(e.AX, 10);
  ASSERT_TRUE(r.NextEdge(&e));
  EXPECT_EQ(e.AX, 15);
  EXPECT_FALSE(r.NextEdge(&e));
  EXPECT_FALSE(r.NextPath(&p));

  // Every prefix of the stream reads without running past its end (the sanitizer checks).
  for (size_t n = 0; n < s->GetSize(); ++n) {
    std::vector<uint8_t> cut(s->GetBytes(), s->GetBytes() + n);
    PackedPathReader t(cut.data(), cut.size());
    while (t.NextPath(&p)) t.SkipPath();
  }
  s->Release();
}

TEST_F(PackedPathReaderTest, CubicExtrema) {
  struct Case {
    float a, b, c, d, t1, t2;
  } cases[] = {
      {0, 1, 1, 0, 0.5f, -1},            // symmetric hump: quadratic derivative with one root
      {0, 3, -3, 0, 0.788675f, 0.211325f},  // an S: two roots
      {0, 1, 2, 3, -1, -1},              // straight and monotone
      {0, 0, 0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    float t1, t2;
    CubicExtrema(c.a, c.b, c.c, c.d, &t1, &t2);
    // t1 takes the (s - B) / A root, which is the larger one when A > 0.
    EXPECT_NEAR(t1, c.t1, 1e-4) << c.b;
    EXPECT_NEAR(t2, c.t2, 1e-4) << c.b;
  }
}

}  // namespace
}  // namespace Calyxa::Render
