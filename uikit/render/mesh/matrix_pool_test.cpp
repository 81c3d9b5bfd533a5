/*
 * Drives a fresh MatrixPool per test through MatrixHandle and checks what holders observe. The
 * checks cover record sizes by part flags, values kept across re-layouts, identity values that
 * leave a record alone, shared records, handle-page reuse, compaction, and refusal when the heap
 * refuses memory. The last test plays a seeded random stream of creates, copies, releases and
 * setters against a plain model. Handles kept in fixtures are cleared before TearDown releases the
 * pool.
 */
#include "uikit/render/mesh/matrix_pool.h"

#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <vector>

namespace Calyxa::Render {
namespace {

// Rows are (a, b, 0, tx) and (c, d, 0, ty), with the z column zeroed, so M2(1,0,0,0,1,0) is the
// identity.
Matrix2x4 M2(float a, float b, float tx, float c, float d, float ty) {
  Matrix2x4 m;
  m.M[0][0] = a, m.M[0][1] = b, m.M[0][2] = 0, m.M[0][3] = tx;
  m.M[1][0] = c, m.M[1][1] = d, m.M[1][2] = 0, m.M[1][3] = ty;
  return m;
}

Matrix2x4 Identity2() { return M2(1, 0, 0, 0, 1, 0); }

Matrix3x4 Identity3() {
  Matrix3x4 m;
  m.SetIdentity();
  return m;
}

class MatrixPoolTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    pool = new MatrixPool(GlobalHeap);
  }
  void TearDown() override {
    pool->Release();
    KitTest::TearDown();
  }
  void RunRandomStream();
  MatrixPool* pool = nullptr;
};

TEST_F(MatrixPoolTest, RecordSizesFollowTheirParts) {
  // 16 header bytes, 2 blocks per optional matrix or colour transform, 4 for user data, and the
  // main matrix in 2 (2D) or 3 (3D) blocks.
  for (unsigned flags = 0; flags < 32; ++flags) {
    // Example: flags 0x1F has three optional 2-block parts (6), user data (4), a 3D main matrix
    // (3) and the header (1), giving 14 blocks, the 224 bytes checked after the loop.
    const unsigned blocks = 1 + 2 * std::popcount(flags & 7u) + ((flags & 8) ? 4 : 0) + ((flags & 16) ? 3 : 2);
    MatrixHandle h = (flags & 16) ? pool->CreateMatrix3D(Identity3(), Cxform(), uint8_t(flags))
                                  : pool->CreateMatrix2D(Identity2(), Cxform(), uint8_t(flags));
    ASSERT_FALSE(h.IsNull());
    EXPECT_EQ(h.GetElement()->Size * 16u, blocks * 16) << "flags " << flags;
    EXPECT_EQ(h.GetFlags(), flags);
    // Parts are read as 16-byte blocks after the header, so records must start on a block
    // boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h.GetElement()) % 16, 0u);
  }
  MatrixHandle full = pool->CreateMatrix3D(Identity3(), Cxform(), 0x1F);
  EXPECT_EQ(full.GetElement()->Size * 16u, 224u);
}

TEST_F(MatrixPoolTest, PartsKeepTheirValuesAcrossRelayouts) {
  Cxform cx;
  cx.M[0][0] = 0.5f, cx.M[1][3] = 0.25f;
  MatrixHandle h = pool->CreateMatrix2D(M2(2, 0, 10, 0, 3, 20), cx, MatrixElement::Has_Cxform);
  // Adding texture matrix 1 re-lays the record, and the colour transform and main matrix must
  // survive the move.
  EXPECT_TRUE(h.SetTextureMatrix(M2(4, 0, 1, 0, 4, 2), 1));
  const uint8_t bytes[70] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  // Lengths beyond the 64-byte area are cut to it.
  ASSERT_NE(h.SetUserData(bytes, sizeof(bytes)), nullptr);
  EXPECT_EQ(h.GetFlags(), MatrixElement::Has_Cxform | MatrixElement::Has_TextureMatrix1 | MatrixElement::Has_UserData);
  EXPECT_EQ(h.GetMatrix2D(), M2(2, 0, 10, 0, 3, 20));
  EXPECT_EQ(h.GetCxform(), cx);
  EXPECT_EQ(h.GetTextureMatrix(1), M2(4, 0, 1, 0, 4, 2));
  EXPECT_EQ(h.GetTextureMatrix(0), Identity2()) << "an absent part reads as its default";
  EXPECT_EQ(std::memcmp(h.GetUserData(), bytes, 64), 0);

  Matrix3x4 m3 = Identity3();
  m3.M[2][3] = 7;
  // A non-identity 3D matrix flips the record to 3D, which is another re-layout with one more
  // main-matrix block.
  EXPECT_TRUE(h.SetMatrix3D(m3));
  EXPECT_TRUE(h.Is3D());
  EXPECT_EQ(h.GetCxform(), cx);
  EXPECT_EQ(std::memcmp(h.GetUserData(), bytes, 64), 0);
  EXPECT_EQ(h.GetMatrix3D().M[2][3], 7);
}

TEST_F(MatrixPoolTest, IdentitiesDoNotGrowOrFlipARecord) {
  Matrix3x4 m3 = Identity3();
  m3.M[0][3] = 5;
  MatrixHandle h3 = pool->CreateMatrix3D(m3);
  // The address is kept to prove that no re-layout happens.
  const MatrixElement* before = h3.GetElement();
  // The 2D identity leaves the 3D matrix in place; any other 2D matrix makes the record 2D.
  EXPECT_TRUE(h3.SetMatrix2D(Identity2()));
  EXPECT_EQ(h3.GetElement(), before);
  EXPECT_TRUE(h3.Is3D());
  // The translation of 5 survives, so the 2D identity is not written into the first two rows of a
  // 3D record.
  EXPECT_EQ(h3.GetMatrix3D().M[0][3], 5);
  EXPECT_TRUE(h3.SetMatrix2D(M2(1, 0, 3, 0, 1, 4)));
  EXPECT_FALSE(h3.Is3D());
  EXPECT_EQ(h3.GetMatrix2D(), M2(1, 0, 3, 0, 1, 4));

  MatrixHandle h2 = pool->CreateMatrix2D(M2(1, 0, 3, 0, 1, 4));
  const uint8_t size = h2.GetElement()->Size;
  // Identity values for absent parts are no-ops: no part is added, and the record stays 3 blocks.
  EXPECT_TRUE(h2.SetTextureMatrix(Identity2(), 0));
  EXPECT_TRUE(h2.SetCxform(Cxform()));
  EXPECT_TRUE(h2.SetMatrix3D(Identity3()));
  EXPECT_EQ(h2.GetUserData(), nullptr);
  // Null data for user data the record lacks adds nothing and returns null, and this is not a
  // failure.
  EXPECT_EQ(h2.SetUserData(nullptr, 64), nullptr);
  EXPECT_EQ(h2.GetFlags(), 0);
  EXPECT_EQ(h2.GetElement()->Size, size);

  // Once present, the identity is written (the part stays).
  Cxform half;
  half.M[0][3] = 0.5f;
  EXPECT_TRUE(h2.SetCxform(half));
  EXPECT_TRUE(h2.SetCxform(Cxform()));
  EXPECT_TRUE(h2.HasCxform());
  EXPECT_EQ(h2.GetCxform(), Cxform());
}

TEST_F(MatrixPoolTest, HandlesShareTheirRecord) {
  MatrixHandle a = pool->CreateMatrix2D(Identity2());
  MatrixHandle b = a;
  EXPECT_EQ(a.GetRefCount(), 2);
  // Both handles point at one slot, so a write through b is read through a.
  b.SetMatrix2D(M2(1, 0, 9, 0, 1, 9));
  EXPECT_EQ(a.GetMatrix2D(), M2(1, 0, 9, 0, 1, 9));
  // Self-assignment counts up before down: the record lives on.
  MatrixHandle& same = a;
  a = same;
  EXPECT_EQ(a.GetRefCount(), 2);
  EXPECT_EQ(a.GetMatrix2D().M[0][3], 9);
  b.Release();
  EXPECT_TRUE(b.IsNull());
  EXPECT_EQ(a.GetRefCount(), 1);
  // The record is still held by a, so nothing is dead yet.
  EXPECT_EQ(pool->GetGarbageBytes(), 0u);
  a.Release();
  // A 2D record with no optional part is 3 blocks, so its death adds 48 bytes of garbage.
  EXPECT_EQ(pool->GetGarbageBytes(), 48u);
  // The null handle is never written.
  EXPECT_FALSE(a.SetMatrix2D(M2(1, 0, 1, 0, 1, 1)));
  // After Release, a reads the zero matrix of the shared null record.
  EXPECT_EQ(a.GetMatrix2D(), M2(0, 0, 0, 0, 0, 0));
}

TEST_F(MatrixPoolTest, HandlePagesComeAndGoWithTheirSlots) {
  std::vector<MatrixHandle> handles;
  for (unsigned i = 0; i < MatrixPool::kSlotsPerHandlePage; ++i) handles.push_back(pool->CreateMatrix2D(Identity2()));
  EXPECT_EQ(pool->GetHandlePageCount(), 1u);
  // Slots of a page go out in ascending address order.
  for (size_t i = 1; i < handles.size(); ++i) {
    // BackLink is the slot's address, so this checks the order of slots within the page.
    EXPECT_LT(reinterpret_cast<uintptr_t>(handles[i - 1].GetElement()->BackLink), reinterpret_cast<uintptr_t>(handles[i].GetElement()->BackLink));
  }
  handles.push_back(pool->CreateMatrix2D(Identity2()));
  EXPECT_EQ(pool->GetHandlePageCount(), 2u) << "the 250th handle opens a second page";
  handles.back().Release();
  EXPECT_EQ(pool->GetHandlePageCount(), 1u) << "a page goes with its last handle";
  // Freeing one slot makes the first page open again, so the next create takes that slot rather
  // than a new page.
  handles[10].Release();
  handles.back() = pool->CreateMatrix2D(Identity2());
  EXPECT_EQ(pool->GetHandlePageCount(), 1u) << "a freed slot of a full page is reused first";
  handles.clear();
  EXPECT_EQ(pool->GetHandlePageCount(), 0u);
}

// Fills data pages with 2D records of 48 bytes: 84 fill a page but for 32 bytes.
class CompactionTest : public MatrixPoolTest {
 protected:
  // 84 × 48 = 4032 bytes, 32 short of a page's 4064 usable bytes, so the 85th record needs the
  // next page.
  static constexpr int kPerPage = 84;
  void TearDown() override {
    handles.clear();
    MatrixPoolTest::TearDown();
  }
  void FillPages(int pages) {
    for (int i = 0; i < pages * kPerPage; ++i) handles.push_back(pool->CreateMatrix2D(M2(1, 0, float(i), 0, 1, 0)));
    ASSERT_EQ(pool->GetPageCount(), uint64_t(pages));
  }
  // Record i was made with x translation i, so each live handle must still read its own index
  // after records move.
  void ExpectValues() {
    for (size_t i = 0; i < handles.size(); ++i) {
      if (!handles[i].IsNull()) {
        EXPECT_EQ(handles[i].GetMatrix2D().M[0][3], float(i)) << i;
      }
    }
  }
  std::vector<MatrixHandle> handles;
};

TEST_F(CompactionTest, APageWithLittleRoomIsLeftAlone) {
  FillPages(2);
  // Page 1: 3 dead records and 32 free bytes (176 <= 203). Page 2: 16 dead records, so that the
  // garbage passes 3/32 of the capacity.
  for (int i : {5, 40, 70}) handles[i].Release();
  // Handles 85, 87, …, 115 die, adding 768 bytes to page 1's 144, for 912 in all.
  for (int i = 0; i < 16; ++i) handles[kPerPage + 2 * i + 1].Release();
  std::vector<const MatrixElement*> firstPage;
  for (int i = 0; i < kPerPage; ++i) firstPage.push_back(handles[i].GetElement());
  ASSERT_GE(pool->GetGarbageBytes(), (pool->GetPageCapacity() * 3) >> 5);

  // The newest page is full, so this create must make room without a new page.
  handles.push_back(pool->CreateMatrix2D(M2(1, 0, float(handles.size()), 0, 1, 0)));
  EXPECT_GT(pool->GetCompactionMoves(), 0u);
  EXPECT_EQ(pool->GetPageCount(), 2u) << "the compaction made room: no new page";
  // Page 1 was not packed, so every one of its records keeps its address.
  for (int i = 0; i < kPerPage; ++i) EXPECT_EQ(handles[i].GetElement(), firstPage[i]);
  // Only page 1's three dead records remain; page 2's sixteen were reclaimed.
  EXPECT_EQ(pool->GetGarbageBytes(), 3u * 48);
  ExpectValues();
}

TEST_F(CompactionTest, LiveRecordsMoveAndKeepTheirHandles) {
  FillPages(3);
  // Dead records in every page; the newest page has no room for the next record.
  for (int i = 0; i < 3 * kPerPage; i += 3) handles[i].Release();
  const uint64_t allocated = pool->GetPagesAllocated();
  for (int i = 0; i < 40; ++i) handles.push_back(pool->CreateMatrix2D(M2(1, 0, float(handles.size()), 0, 1, 0)));
  EXPECT_GT(pool->GetCompactionMoves(), 0u);
  EXPECT_EQ(pool->GetPagesAllocated(), allocated);
  ExpectValues();
  // Every page emptied by compaction is kept as the spare, reused before the heap is asked.
  for (MatrixHandle& h : handles) h.Release();
  // 336 records need four pages, and values are checked again after the churn.
  for (int i = 0; i < 4 * kPerPage; ++i) handles.push_back(pool->CreateMatrix2D(M2(1, 0, float(handles.size()), 0, 1, 0)));
  ExpectValues();
}

TEST_F(MatrixPoolTest, OutOfMemoryGivesTheNullHandleAndKeepsRecords) {
  MatrixHandle h = pool->CreateMatrix2D(M2(1, 0, 1, 0, 1, 2));
  std::vector<MatrixHandle> fill;
  // From here the allocator refuses every request, so the pool cannot add a data page.
  sysAlloc.refuseAll = true;
  // Fill the page in use until a new one is needed.
  MatrixHandle last;
  // 200 exceeds a page's 84 records, so the loop must reach the null handle.
  for (int i = 0; i < 200; ++i) {
    last = pool->CreateMatrix2D(Identity2());
    if (last.IsNull()) break;
    fill.push_back(last);
  }
  EXPECT_TRUE(last.IsNull());
  Matrix3x4 lifted = Identity3();
  lifted.M[2][3] = 1;
  // A 3D record with no parts needs 4 blocks (64 bytes), but the page has less than the 48 bytes
  // the last create lacked.
  EXPECT_FALSE(h.SetMatrix3D(lifted)) << "re-laying needs room that cannot be had";
  EXPECT_FALSE(h.Is3D());
  EXPECT_EQ(h.GetMatrix2D(), M2(1, 0, 1, 0, 1, 2));
  sysAlloc.refuseAll = false;
}

// Random set, copy and release against a plain model of each record's values.
struct ModelRecord {
  // For a 2D record, main holds 8 floats, and for a 3D record, 12. Absent parts hold their
  // defaults so getters compare directly.
  bool is3D = false;
  float main[12] = {};
  bool hasCx = false;
  Cxform cx;
  bool hasTex[2] = {};
  Matrix2x4 tex[2];
  bool hasUd = false;
  uint8_t ud[64] = {};
};

TEST_F(MatrixPoolTest, RandomStreamAgainstAModel) {
  RunRandomStream();
}

void MatrixPoolTest::RunRandomStream() {
  // The fixed seed makes every run replay the same stream.
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<float> value(-100, 100);
  std::vector<MatrixHandle> holders(300);
  // Holders that share a pool record share one model entry, so a setter through either updates
  // both. Model entries are never removed.
  std::vector<int> recordOf(holders.size(), -1);
  std::vector<ModelRecord> records;
  auto randomM2 = [&] {
    // About one matrix in eight is the identity, to exercise the identity rules.
    if (rng() % 8 == 0) return Identity2();
    return M2(value(rng), value(rng), value(rng), value(rng), value(rng), value(rng));
  };
  auto randomM3 = [&] {
    Matrix3x4 m = Identity3();
    if (rng() % 8) {
      for (auto& row : m.M) {
        for (float& v : row) v = value(rng);
      }
    }
    return m;
  };
  const Matrix3x4 id3 = Identity3();
  for (int step = 0; step < 60000; ++step) {
    const size_t i = rng() % holders.size();
    const int op = int(rng() % 10);
    // Empty holders always create, so every other operation acts on a live record.
    if (recordOf[i] < 0 || op == 0) {
      // Create.
      ModelRecord r;
      // Only bits 0–3 are chosen; the create call sets or clears bit 4 by matrix kind.
      const uint8_t flags = uint8_t(rng() % 16);
      r.hasCx = flags & 1, r.hasTex[0] = flags & 2, r.hasTex[1] = flags & 4, r.hasUd = flags & 8;
      Cxform cx;
      for (auto& row : cx.M) {
        for (float& v : row) v = value(rng);
      }
      // The colour transform is always passed but kept only when bit 0 asks for it.
      r.cx = r.hasCx ? cx : Cxform();
      r.tex[0] = r.tex[1] = Identity2();
      if (rng() % 2) {
        const Matrix3x4 m = randomM3();
        r.is3D = true;
        std::memcpy(r.main, m.M, sizeof(m.M));
        holders[i] = pool->CreateMatrix3D(m, cx, flags);
      } else {
        const Matrix2x4 m = randomM2();
        std::memcpy(r.main, m.M, sizeof(m.M));
        holders[i] = pool->CreateMatrix2D(m, cx, flags);
      }
      ASSERT_FALSE(holders[i].IsNull());
      recordOf[i] = int(records.size());
      records.push_back(r);
    } else if (op == 1) {
      // Copy into another holder.
      const size_t j = rng() % holders.size();
      // j may equal i, which covers self-assignment.
      holders[j] = holders[i];
      recordOf[j] = recordOf[i];
    } else if (op <= 3) {
      holders[i].Release();
      recordOf[i] = -1;
    } else {
      ModelRecord& r = records[size_t(recordOf[i])];
      if (op == 4) {
        const Matrix2x4 m = randomM2();
        ASSERT_TRUE(holders[i].SetMatrix2D(m));
        float widened[12];
        std::memcpy(widened, m.M, sizeof(m.M));
        widened[8] = widened[9] = widened[11] = 0, widened[10] = 1;
        // A 3D record ignores a 2D matrix whose widening is the 3D identity; any other 2D matrix
        // makes it 2D.
        if (!(r.is3D && std::memcmp(widened, id3.M, sizeof(widened)) == 0)) {
          r.is3D = false;
          std::memcpy(r.main, m.M, sizeof(m.M));
        }
      } else if (op == 5) {
        const Matrix3x4 m = randomM3();
        ASSERT_TRUE(holders[i].SetMatrix3D(m));
        // Symmetrically, a 2D record ignores the 3D identity.
        if (r.is3D || std::memcmp(m.M, id3.M, sizeof(m.M)) != 0) {
          r.is3D = true;
          std::memcpy(r.main, m.M, sizeof(m.M));
        }
      } else if (op == 6) {
        Cxform cx;
        if (rng() % 3) cx.M[0][rng() % 4] = value(rng);
        ASSERT_TRUE(holders[i].SetCxform(cx));
        if (r.hasCx || !cx.IsIdentity()) r.hasCx = true, r.cx = cx;
      } else if (op == 7 || op == 8) {
        const unsigned t = unsigned(op - 7);
        const Matrix2x4 m = randomM2();
        ASSERT_TRUE(holders[i].SetTextureMatrix(m, t));
        if (r.hasTex[t] || m != Identity2()) r.hasTex[t] = true, r.tex[t] = m;
      } else {
        uint8_t bytes[64];
        for (uint8_t& b : bytes) b = uint8_t(rng());
        const size_t length = rng() % 65;
        const bool give = rng() % 4 != 0;
        uint8_t* area = holders[i].SetUserData(give ? bytes : nullptr, length);
        // Null data on a record without user data adds nothing; otherwise the area exists, and its
        // first length bytes are copied or zeroed.
        if (give || r.hasUd) {
          ASSERT_NE(area, nullptr);
          r.hasUd = true;
          if (give) {
            std::memcpy(r.ud, bytes, length);
          } else {
            std::memset(r.ud, 0, length);
          }
        }
      }
    }
    if (step % 97 != 0) continue;
    for (size_t k = 0; k < holders.size(); ++k) {
      if (recordOf[k] < 0) continue;
      const ModelRecord& r = records[size_t(recordOf[k])];
      const MatrixHandle& h = holders[k];
      ASSERT_EQ(h.Is3D(), r.is3D) << "step " << step;
      const Matrix3x4 m3 = h.GetMatrix3D();
      // Only 8 floats are compared for a 2D record: GetMatrix3D widens it with a row that the
      // model leaves zero.
      ASSERT_EQ(std::memcmp(m3.M, r.main, (r.is3D ? 12 : 8) * sizeof(float)), 0) << "step " << step;
      ASSERT_EQ(h.HasCxform(), r.hasCx);
      ASSERT_EQ(h.GetCxform(), r.cx);
      for (unsigned t = 0; t < 2; ++t) {
        ASSERT_EQ(h.HasTextureMatrix(t), r.hasTex[t]);
        ASSERT_EQ(h.GetTextureMatrix(t), r.hasTex[t] ? r.tex[t] : Identity2());
      }
      ASSERT_EQ(h.HasUserData(), r.hasUd);
      if (r.hasUd) {
        ASSERT_EQ(std::memcmp(h.GetUserData(), r.ud, 64), 0);
      }
    }
  }
  // With 300 holders and constant churn, dead records pile up until packing is needed.
  EXPECT_GT(pool->GetCompactionMoves(), 0u) << "the stream forces compactions";
  // Garbage stays bounded: compaction keeps the pages few for about 300 live records.
  EXPECT_LT(pool->GetPageCount(), 40u);
}

}  // namespace
}  // namespace Calyxa::Render
