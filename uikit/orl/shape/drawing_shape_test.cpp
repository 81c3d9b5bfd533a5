/*
 * Tests for DrawingShape. Most tests write paths with the writer methods and read them back
 * through the ShapeData walk: ReadPathInfo, then ReadEdge until Edge_End, until Path_End. The
 * damaged-stream test instead drives ReadPackedPathHeader and ReadPackedEdge directly over raw
 * byte copies. The fixture makes a fresh shape before each test and releases it after, so a test
 * that replaces shape_ must release the old one first.
 */
#include "uikit/orl/shape/drawing_shape.h"

#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace Calyxa::Orl {
namespace {

class DrawingShapeTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    shape_ = new DrawingShape();
  }
  void TearDown() override {
    shape_->Release();
    KitTest::TearDown();
  }
  // Copies the stream written so far, or gives an empty vector while the shape has no writer.
  std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(shape_->GetBytes(), shape_->GetBytes() + shape_->GetSize()); }

  DrawingShape* shape_ = nullptr;
  // The writer position carried from one Write call to the next; it is reset to {} with each new
  // shape so that edges start from (0, 0).
  Render::PathWriteState pos_;
};

TEST_F(DrawingShapeTest, EdgeByteFormsAndReadBack) {
  const struct {
    const char* name;
    bool curve;
    float to[4];  // from (0, 0)
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"zero-length horizontal", false, {0, 0}, {0x00, 0x00}},
      {"(31, -32): 6-bit line", false, {31, -32}, {}},
      {"(32, 0): horizontal", false, {32, 0}, {}},
      {"(32, -1): 10-bit line", false, {32, -1}, {}},
      {"horizontal 524288: 28 bits", false, {524288, 0}, {0x01, 0x00, 0x80, 0x00}},
      {"vertical -5", false, {0, -5}, {}},
      {"curve within -16..15", true, {-16, 15, 15, -16}, {}},
      {"curve with a 16", true, {16, 0, 1, 1}, {}},
      {"curve of 31 bits", true, {1e8f, -1e8f, 5, 5}, {}},
  };
  // The expected byte size of each case's edge, in case order, measured as the growth of the
  // stream after the header.
  const size_t sizes[] = {2, 2, 2, 3, 4, 2, 3, 4, 16};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // Each case gets a new shape, so its header starts at byte 0 and its fill table holds only
    // fill 1.
    shape_->Release();
    shape_ = new DrawingShape();
    shape_->AddFillStyle(FillStyle());
    pos_ = {};
    shape_->WritePathHeader(&pos_, 1, 1, 0, 0, 0, 0);
    // The header's length, used to isolate the edge's bytes below.
    const uint32_t header = shape_->GetSize();
    if (c.curve) {
      shape_->WriteCurve(&pos_, c.to[0], c.to[1], c.to[2], c.to[3]);
    } else {
      shape_->WriteLine(&pos_, c.to[0], c.to[1]);
    }
    EXPECT_EQ(shape_->GetSize() - header, sizes[i]) << c.name;
    // Only cases that list bytes have their exact encoding compared; the others check the size and
    // the read-back.
    if (!c.bytes.empty()) {
      const std::vector<uint8_t> all = Bytes();
      EXPECT_EQ(std::vector<uint8_t>(all.begin() + header, all.end()), c.bytes) << c.name;
    }
    shape_->WriteEndOfPath();
    shape_->WriteEndOfShape();
    ShapePathState state;
    float start[2], p[6];
    uint32_t styles[3];
    // The read-back must answer the written absolute coordinates exactly, then Edge_End and
    // Path_End in turn.
    ASSERT_EQ(shape_->ReadPathInfo(&state, start, styles), ShapeData::Path_Next) << c.name;
    EXPECT_EQ(styles[0], 1u);
    ASSERT_EQ(shape_->ReadEdge(&state, p), c.curve ? ShapeData::Edge_Curve : ShapeData::Edge_Line) << c.name;
    for (int k = 0; k < (c.curve ? 4 : 2); ++k) EXPECT_EQ(p[k], c.to[k]) << c.name << " value " << k;
    EXPECT_EQ(shape_->ReadEdge(&state, p), ShapeData::Edge_End);
    EXPECT_EQ(shape_->ReadPathInfo(&state, start, styles), ShapeData::Path_End);
  }
}

TEST_F(DrawingShapeTest, HeadersStylesAndEmptiness) {
  EXPECT_TRUE(shape_->IsEmpty());
  // Style 64 and the start point (-33, 8191) are written with no fill styles defined.
  shape_->WritePathHeader(&pos_, 200, 64, 0, 0, -33, 8191);
  EXPECT_FALSE(shape_->IsEmpty());
  const std::vector<uint8_t> b = Bytes();
  ASSERT_GE(b.size(), 4u);
  EXPECT_EQ(b[0], 0x91);
  EXPECT_EQ(b[1], 0x01);
  EXPECT_EQ(b[2], 0x01);  // style 64: two bytes
  EXPECT_EQ(b[3], 0x01);
  ShapePathState state;
  float start[2];
  uint32_t styles[3];
  // Type 200 is a path; style 64 lies outside the (empty) table.
  ASSERT_EQ(shape_->ReadPathInfo(&state, start, styles), ShapeData::Path_Next);
  EXPECT_EQ(styles[0], 0u);
  EXPECT_EQ(start[0], -33.0f);
  EXPECT_EQ(start[1], 8191.0f);
  FillStyle fill;
  // GetFillStyle fails on the empty table, and the test expects `fill` to keep its default colour
  // and null fill.
  EXPECT_FALSE(shape_->GetFillStyle(1, &fill));
  EXPECT_EQ(fill.Color, 0u);
  EXPECT_EQ(fill.Fill, nullptr);
}

// Every prefix and every single-byte change of a stream walks to an end inside the buffer.
TEST_F(DrawingShapeTest, DamagedStreamsEndTheWalk) {
  // Two paths with large and small coordinates and a curve, so the stream mixes several edge
  // sizes.
  shape_->WritePathHeader(&pos_, 2, 1, 0, 1, -100000, 5);
  shape_->WriteLine(&pos_, 100, 5);
  shape_->WriteLine(&pos_, 100, 100000);
  shape_->WriteCurve(&pos_, 3, 4, -2e6f, 7);
  shape_->WriteEndOfPath();
  shape_->WritePathHeader(&pos_, 1, 0, 0, 0, 0, 0);
  shape_->WriteLine(&pos_, 1e9f, -1e9f);
  shape_->WriteEndOfPath();
  shape_->WriteEndOfShape();
  const std::vector<uint8_t> bytes = Bytes();
  // Walks with scale 1 until the header reader answers 0; steps counts edges plus one per path and
  // must stay below the byte count plus two, so a walk that stops advancing fails.
  auto walk = [](const std::vector<uint8_t>& data) {
    ShapePathState state;
    float start[2], p[6];
    uint32_t styles[3];
    size_t steps = 0;
    while (ReadPackedPathHeader(data.data(), uint32_t(data.size()), &state, 1, start, styles) != 0) {
      while (ReadPackedEdge(data.data(), uint32_t(data.size()), &state, 1, p) != 0) ++steps;
      ASSERT_LT(++steps, data.size() + 2);
    }
    // Whatever the damage, the read position must not end past the buffer.
    EXPECT_LE(state.Packed, data.size());
  };
  // Every truncation, from the empty buffer to the full stream.
  for (size_t n = 0; n <= bytes.size(); ++n) walk(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Each byte is overwritten in turn with each of these values, and every result is walked.
    for (uint8_t v : {uint8_t(0x00), uint8_t(0x0E), uint8_t(0x0F), uint8_t(0x07), uint8_t(0xFF)}) {
      std::vector<uint8_t> damaged = bytes;
      damaged[i] = v;
      walk(damaged);
    }
  }
}

}  // namespace
}  // namespace Calyxa::Orl
