/*
 * Tests the polyline through a fixture that creates a manager and a line with three control
 * points, then destroys the manager after each test. Two helpers read the index array and the end
 * points into vectors for comparison. The tests cover a new line's defaults, the validation rules
 * for indices and end points, and Copy, including a copy onto itself.
 */
#include "sdk/geometry/znx_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "sdk/object/znx_manager.h"

namespace {

class LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mLine = ZnxLine::Create(mManager, "l");
    // Three control points make 0 to 2 the only valid point indices, which is why 3 and -1 are
    // refused below.
    mLine->InitControlPoints(3);
  }
  void TearDown() override { mManager->Destroy(); }

  std::vector<int32_t> Indices(const ZnxLine* line) const {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < line->GetIndexArraySize(); ++i) out.push_back(line->GetPointIndexAt(i));
    return out;
  }
  std::vector<int32_t> EndPoints(const ZnxLine* line) const {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < line->GetEndPointCount(); ++i) out.push_back(line->GetEndPointAt(i));
    return out;
  }

  ZnxManager* mManager = nullptr;
  ZnxLine* mLine = nullptr;
};

}  // namespace

TEST_F(LineTest, NewLineIsEmptyAndNotRenderable) {
  ZnxLine* line = ZnxLine::Create(mManager, "n");
  EXPECT_EQ(line->GetAttributeType(), 21);
  EXPECT_EQ(line->GetControlPointsCount(), 0);
  EXPECT_EQ(line->GetIndexArraySize(), 0);
  EXPECT_EQ(line->GetEndPointCount(), 0);
  ASSERT_TRUE(line->Renderable.IsValid());
  // False comes from the default that ConstructProperties gives Renderable.
  EXPECT_FALSE(line->Renderable.Get<bool>());
}

TEST_F(LineTest, IndicesAndEndPointsKeepTheirRules) {
  EXPECT_TRUE(mLine->AddPointIndex(0, false));
  EXPECT_TRUE(mLine->AddPointIndex(1, false));
  // As the third index it lands at position 2, which becomes the first end point.
  EXPECT_TRUE(mLine->AddPointIndex(2, true));
  EXPECT_FALSE(mLine->AddPointIndex(3, false));
  EXPECT_FALSE(mLine->AddPointIndex(-1, false));
  EXPECT_EQ(Indices(mLine), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(EndPoints(mLine), (std::vector<int32_t>{2}));

  // Position 2 is not above the last end point (2), 5 lies outside the three-entry array, and -1
  // is negative.
  EXPECT_FALSE(mLine->AddEndPoint(2));
  EXPECT_FALSE(mLine->AddEndPoint(5));
  EXPECT_FALSE(mLine->AddEndPoint(-1));

  EXPECT_TRUE(mLine->SetIndexArraySize(4));
  // Growing to four entries appends a 0; the end points are unchanged.
  EXPECT_EQ(Indices(mLine), (std::vector<int32_t>{0, 1, 2, 0}));
  EXPECT_EQ(mLine->GetPointIndexAt(4), -1);
  EXPECT_EQ(mLine->GetPointIndexAt(-1), -1);
  EXPECT_FALSE(mLine->SetIndexArraySize(-1));

  // The end point is refused, the index stays.
  EXPECT_FALSE(mLine->SetPointIndexAt(1, 2, true));
  // Position 3 lies above end point 2, so both the index and the end point are taken.
  EXPECT_TRUE(mLine->SetPointIndexAt(1, 3, true));
  EXPECT_EQ(EndPoints(mLine), (std::vector<int32_t>{2, 3}));
  // The index at position 3 is rewritten with the same value while the end point is refused, as
  // the next check shows.
  EXPECT_FALSE(mLine->SetPointIndexAt(1, 3, true));
  EXPECT_EQ(mLine->GetPointIndexAt(3), 1);
  // Point index 3 is not a control point, and position 4 lies outside the four-entry array.
  EXPECT_FALSE(mLine->SetPointIndexAt(3, 0, false));
  EXPECT_FALSE(mLine->SetPointIndexAt(0, 4, false));
  // Only two end points exist, so index 2 is outside the list.
  EXPECT_EQ(mLine->GetEndPointAt(2), -1);
}

TEST_F(LineTest, CopyReproducesPointsIndicesAndEndPoints) {
  mLine->SetControlPointAt(ZnxVector4(1, 2, 3, 1), 2);
  mLine->AddPointIndex(2, false);
  // Indices land at positions 0, 1 and 2, so the two end points are 1 and 2.
  mLine->AddPointIndex(0, true);
  mLine->AddPointIndex(1, true);
  ZnxLine* copy = ZnxLine::Create(mManager, "c");
  copy->Copy(*mLine);
  EXPECT_EQ(copy->GetControlPointsCount(), 3);
  EXPECT_EQ(copy->GetControlPointAt(2)[2], 3.0);
  EXPECT_EQ(Indices(copy), (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(EndPoints(copy), (std::vector<int32_t>{1, 2}));
  // A self-copy must leave the indices as they were.
  copy->Copy(*copy);
  EXPECT_EQ(Indices(copy), (std::vector<int32_t>{2, 0, 1}));
}
