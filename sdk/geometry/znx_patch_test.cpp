/*
 * Tests ZnxPatch's default state and its 34-byte content record, the write/read round trip and
 * Copy, failure on cut streams, and refusal of bad records. NewFilledPatch moves every member off
 * its reset value, so a field lost while writing, reading or copying shows up in
 * ExpectSameMembers, which compares each member and every control point.
 */
#include "sdk/geometry/znx_patch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sdk/foundation/znx_object_content_stream.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"

namespace {

class PatchTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  // A 4 x 3 Bezier-by-B-spline patch with every member away from its reset value.
  ZnxPatch* NewFilledPatch() {
    ZnxPatch* patch = ZnxPatch::Create(mManager, "p");
    patch->InitControlPoints(4, ZnxPatch::eBezier, 3, ZnxPatch::eBSpline);
    for (int32_t i = 0; i < 12; ++i) patch->SetControlPointAt(ZnxVector4(i, 2 * i, -i, 1), i);
    patch->SetStep(5, 7);
    patch->SetClosed(true, false);
    patch->SetUCapped(false, true);
    patch->SetVCapped(true, true);
    patch->SetSurfaceMode(2);
    return patch;
  }

  static void ExpectSameMembers(const ZnxPatch& a, const ZnxPatch& b) {
    EXPECT_EQ(a.UType, b.UType);
    EXPECT_EQ(a.VType, b.VType);
    EXPECT_EQ(a.UCount, b.UCount);
    EXPECT_EQ(a.VCount, b.VCount);
    EXPECT_EQ(a.UStep, b.UStep);
    EXPECT_EQ(a.VStep, b.VStep);
    EXPECT_EQ(a.UClosed, b.UClosed);
    EXPECT_EQ(a.VClosed, b.VClosed);
    EXPECT_EQ(a.UCappedStart, b.UCappedStart);
    EXPECT_EQ(a.UCappedEnd, b.UCappedEnd);
    EXPECT_EQ(a.VCappedStart, b.VCappedStart);
    EXPECT_EQ(a.VCappedEnd, b.VCappedEnd);
    EXPECT_EQ(a.SurfaceMode, b.SurfaceMode);
    ASSERT_EQ(a.GetControlPointsCount(), b.GetControlPointsCount());
    for (int32_t i = 0; i < a.GetControlPointsCount(); ++i) {
      EXPECT_EQ(a.GetControlPointAt(i), b.GetControlPointAt(i)) << i;
    }
  }

  ZnxManager* mManager = nullptr;
};

TEST_F(PatchTest, NewPatchIsLinearEmptyAndWritesItsRecord) {
  ZnxPatch* patch = ZnxPatch::Create(mManager, "p");
  ASSERT_NE(patch, nullptr);
  EXPECT_EQ(patch->GetAttributeType(), ZnxNodeAttribute::ePatch);
  EXPECT_TRUE(patch->GetClassId().Is(ZnxGeometry::ClassId));
  EXPECT_STREQ(ZnxPatch::ClassId.GetFileSubType(), "Patch");
  EXPECT_EQ(patch->UType, ZnxPatch::eLinear);
  EXPECT_EQ(patch->VType, ZnxPatch::eLinear);
  EXPECT_EQ(patch->GetControlPointsCount(), 0);
  EXPECT_EQ(patch->SurfaceMode, 4);

  ZnxMemoryContentStream stream;
  ASSERT_TRUE(patch->ContentWriteTo(stream));
  // Six int32 fields fill offsets 0 to 23, six one-byte flags fill 24 to 29, and SurfaceMode sits
  // at 30: types 4 (linear), zero counts and steps, cleared flags and mode 4, low byte first.
  const uint8_t record[34] = {4, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0};
  ASSERT_GE(stream.GetSize(), 34);
  EXPECT_EQ(std::memcmp(stream.GetData(), record, 34), 0);
}

TEST_F(PatchTest, ContentRoundTripAndCopy) {
  ZnxPatch* patch = NewFilledPatch();
  ZnxMemoryContentStream stream;
  ASSERT_TRUE(patch->ContentWriteTo(stream));
  // Flags go out as single bytes 0 or 1.
  EXPECT_EQ(std::vector<uint8_t>(stream.GetData() + 24, stream.GetData() + 30),
            (std::vector<uint8_t>{1, 0, 0, 1, 1, 1}));

  ZnxPatch* read = ZnxPatch::Create(mManager, "r");
  ASSERT_TRUE(read->ContentReadFrom(stream));
  EXPECT_EQ(read->GetControlPointsCount(), 12);
  ExpectSameMembers(*read, *patch);

  ZnxPatch* copy = ZnxPatch::Create(mManager, "c");
  copy->Copy(*patch);
  ExpectSameMembers(*copy, *patch);

  // Another class leaves the patch as it was.
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "m");
  // The mesh has points of its own, so a copy that took anything from it would change the point
  // count.
  mesh->InitControlPoints(2);
  copy->Copy(*mesh);
  ExpectSameMembers(*copy, *patch);
}

TEST_F(PatchTest, ShortWritesAndReadsFail) {
  ZnxPatch* patch = NewFilledPatch();
  ZnxMemoryContentStream full;
  ASSERT_TRUE(patch->ContentWriteTo(full));
  // The limits cut inside the first int, the flags, the surface mode and the last byte; each write
  // must fail.
  for (int64_t limit : {int64_t(0), int64_t(3), int64_t(27), int64_t(33), full.GetSize() - 1}) {
    ZnxMemoryContentStream stream;
    stream.SetWriteLimit(limit);
    EXPECT_FALSE(patch->ContentWriteTo(stream)) << limit;
  }

  // Cut after the closed flags: the fields read so far stay.
  ZnxMemoryContentStream cut;
  // 26 bytes hold the six ints and the two closed flags, so the read fails at UCappedStart, before
  // anything is sized.
  cut.Write(full.GetData(), 26);
  ZnxPatch* read = ZnxPatch::Create(mManager, "r");
  EXPECT_FALSE(read->ContentReadFrom(cut));
  EXPECT_EQ(read->UType, ZnxPatch::eBezier);
  EXPECT_EQ(read->VType, ZnxPatch::eBSpline);
  EXPECT_EQ(read->UCount, 4);
  EXPECT_EQ(read->VCount, 3);
  EXPECT_EQ(read->UStep, 5);
  EXPECT_EQ(read->VStep, 7);
  EXPECT_TRUE(read->UClosed);
  // UCappedEnd is false only because it was never read; the filled patch has it true.
  EXPECT_FALSE(read->UCappedEnd);
  EXPECT_EQ(read->GetControlPointsCount(), 0);
}

// Content read back is untrusted: unknown types, negative counts or steps and grids the
// remaining bytes cannot hold are refused before anything is sized from them.
TEST_F(PatchTest, ContentReadRefusesBadRecords) {
  ZnxPatch* patch = NewFilledPatch();
  ZnxMemoryContentStream full;
  ASSERT_TRUE(patch->ContentWriteTo(full));
  struct Case {
    int64_t offset;
    int32_t value;
  };
  // Each case overwrites one int32 of a good record at its field's offset: 0 UType, 4 VType, 8
  // UCount, 12 VCount, 16 UStep, 20 VStep.
  const Case cases[] = {
      {0, 5},           {4, -1},        {8, -4},  {12, -1}, {16, -2}, {20, -1},
      {8, 1 << 20},     {12, 1 << 30},  {8, 5},  // 5 x 3 points: more than the bytes hold
      {8, 0x7fffffff},
  };
  for (const Case& c : cases) {
    ZnxMemoryContentStream bad;
    bad.Write(full.GetData(), full.GetSize());
    std::memcpy(const_cast<uint8_t*>(bad.GetData()) + c.offset, &c.value, 4);
    ZnxPatch* read = ZnxPatch::Create(mManager, "r");
    EXPECT_FALSE(read->ContentReadFrom(bad)) << c.offset << " " << c.value;
    // A refused record may leave fields partly read, but it never sizes more than the 12 points
    // the bytes hold.
    EXPECT_LE(read->GetControlPointsCount(), 12);
    read->Destroy();
  }

  // A grid with fewer points than UCount x VCount, even when the bytes would hold it.
  ZnxPatch* short_grid = ZnxPatch::Create(mManager, "s");
  short_grid->InitControlPoints(4, ZnxPatch::eLinear, 3, ZnxPatch::eLinear);
  // The one-argument init leaves 11 points under a 4 x 3 grid, and the normals add content so the
  // byte check passes. Only the final comparison, 11 < 12, can refuse the read.
  short_grid->InitControlPoints(11);
  short_grid->InitNormals(11);
  ZnxMemoryContentStream stream;
  ASSERT_TRUE(short_grid->ContentWriteTo(stream));
  EXPECT_FALSE(ZnxPatch::Create(mManager, "r")->ContentReadFrom(stream));
}

}  // namespace
