// Mesh keys against the tolerance bands, key lifetimes through the key manager, and the key
// values of matrices.

#include "uikit/render/mesh/mesh_key.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/hal/hal_types.h"
#include "uikit/render/hal/mesh_cache.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/mesh_key_manager.h"
#include "uikit/render/mesh/test_mesh_provider.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Calyxa::Render {
namespace {

class MeshKeyTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    Calyxa::Testing::KitTest::SetUp();
    manager = new MeshKeyManager(GlobalHeap);
    provider = new Testing::TestMeshProvider;
    identity.SetIdentity();
  }
  void TearDown() override {
    delete provider;
    manager->DestroyAll();
    manager->Release();
    Calyxa::Testing::KitTest::TearDown();
  }
  // A key for the values with a mesh of variant 0 stored in it, as a caller does.
  MeshKey* KeyWithMesh(uint16_t flags, const float* values, uint32_t variant = 0) {
    MeshKey* key = manager->CreateMatchingKey(provider, variant, flags, values, tolerances);
    if (key && !key->GetMesh()) key->SetMesh(Mesh::Create(key->GetKeySet(), identity, values[3], variant, 0));
    return key;
  }

  MeshKeyManager* manager = nullptr;
  Testing::TestMeshProvider* provider = nullptr;
  MeshTolerances tolerances;
  Matrix2x4 identity;
};

TEST_F(MeshKeyTest, MatchesWithinTheBandOfItsFlags) {
  struct Case {
    uint16_t flags;
    float value;  // put into each of the three scale values in turn
    bool matches;
  };
  const uint16_t fill = MeshKey::Kind_Fill, stroke = MeshKey::Kind_Stroke, fine = MeshKey::Kind_FineStroke;
  const Case cases[] = {
      {fill, 0.5f, true},   {fill, 2.0f, true},    {fill, 0.49f, false},  {fill, 2.01f, false},
      {uint16_t(fill | 0x40), 0.7071f, true},       {uint16_t(fill | 0x40), 1.4142f, true},
      {uint16_t(fill | 0x40), 0.70f, false},        {uint16_t(fill | 0x40), 1.42f, false},
      {uint16_t(fill | 0xC0), 0.5f, true},          {uint16_t(fill | 0xC0), 1.9f, true},
      {stroke, 1.01f, true},  {stroke, 0.99f, true}, {stroke, 1.02f, false}, {stroke, 0.98f, false},
      {fine, 1.0009f, true},  {fine, 1.002f, false},
      {4, 100.0f, true},  // kinds without a band test
  };
  for (const Case& c : cases) {
    const float key[4] = {1, 1, 1, 1};
    MeshKey* k = KeyWithMesh(c.flags, key);
    ASSERT_TRUE(k);
    for (int slot = 0; slot < 3; ++slot) {
      float request[4] = {1, 1, 1, 1};
      request[slot] = c.value;
      EXPECT_EQ(k->Match(0, c.flags, request, tolerances), c.matches) << "flags " << c.flags << " value " << c.value << " slot " << slot;
    }
    // The flags are compared whole, and the mesh's variant with them.
    EXPECT_FALSE(k->Match(0, uint16_t(c.flags ^ 0x100), key, tolerances));
    EXPECT_FALSE(k->Match(1, c.flags, key, tolerances));
    k->Release();
  }
}

TEST_F(MeshKeyTest, StrokeKeysTakeTheScaleBandOnlyWhenAspectAndSkewAgree) {
  const uint16_t flags = MeshKey::Kind_Stroke | MeshKey::Key_StrokeAspect;
  const float key[4] = {2, 1, 1, 1};
  MeshKey* k = KeyWithMesh(flags, key);
  const float sameAspect[4] = {2.6f, 1.3f, 1, 1};  // 1.3x both ways
  const float otherAspect[4] = {2.6f, 1.0f, 1, 1};
  const float otherSkew[4] = {2.6f, 1.3f, 1.01f, 1};
  EXPECT_TRUE(k->Match(0, flags, sameAspect, tolerances));
  EXPECT_FALSE(k->Match(0, flags, otherAspect, tolerances));
  EXPECT_FALSE(k->Match(0, flags, otherSkew, tolerances));
  const float withoutFlag[4] = {2.6f, 1.3f, 1, 1};
  MeshKey* plain = KeyWithMesh(MeshKey::Kind_Stroke, key);
  EXPECT_FALSE(plain->Match(0, MeshKey::Kind_Stroke, withoutFlag, tolerances));
  k->Release();
  plain->Release();
}

TEST_F(MeshKeyTest, TheProviderParameterMustAgreeWithinOneTenThousandth) {
  const float key[4] = {1, 1, 1, 0.5f};
  MeshKey* k = KeyWithMesh(MeshKey::Kind_Fill, key);
  const float close[4] = {1, 1, 1, 0.50004f};
  const float far[4] = {1, 1, 1, 0.5001f};
  EXPECT_TRUE(k->Match(0, MeshKey::Kind_Fill, close, tolerances));
  EXPECT_FALSE(k->Match(0, MeshKey::Kind_Fill, far, tolerances));
  const float nan[4] = {NAN, 1, 1, 0.5f};  // a NaN in a banded place does not fail the band
  EXPECT_TRUE(k->Match(0, MeshKey::Kind_Fill, nan, tolerances));
  k->Release();
}

TEST_F(MeshKeyTest, ThreeDimensionalKeysMatchExactlyButForTheirBandedValues) {
  float key[17];
  for (int i = 0; i < 17; ++i) key[i] = float(i + 1);
  MeshKey* k = KeyWithMesh(MeshKey::Key_3D | MeshKey::Kind_Fill, key);
  float request[17];
  std::copy(key, key + 17, request);
  request[9] *= 1.004f;   // banded
  request[14] = 99.0f;    // not compared
  EXPECT_TRUE(k->Match(0, MeshKey::Key_3D | MeshKey::Kind_Fill, request, tolerances));
  request[3] += 0.001f;   // exact
  EXPECT_FALSE(k->Match(0, MeshKey::Key_3D | MeshKey::Kind_Fill, request, tolerances));
  k->Release();
}

TEST_F(MeshKeyTest, EqualRequestsShareAKeyAndBit0x100KeepsKeysApart) {
  const float values[4] = {1, 1, 1, 1};
  MeshKey* a = KeyWithMesh(MeshKey::Kind_Fill, values);
  MeshKey* b = KeyWithMesh(MeshKey::Kind_Fill, values);
  MeshKey* c = KeyWithMesh(MeshKey::Kind_Fill | MeshKey::Key_NotCacheable, values);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->GetUseCount(), 2);
  EXPECT_NE(a, c);
  EXPECT_EQ(provider->KeySet->GetKeyCount(), 2u);
  // A degenerate request shares one key per flags and variant, whatever its values.
  const float odd[4] = {7, 0, 3, 9};
  MeshKey* d = KeyWithMesh(MeshKey::Kind_Fill | MeshKey::Key_Degenerate, values);
  EXPECT_TRUE(d->Match(0, MeshKey::Kind_Fill | MeshKey::Key_Degenerate, odd, tolerances));
  for (MeshKey* k : {a, b, c, d}) k->Release();
}

TEST_F(MeshKeyTest, AnIdleKeyStaysWhileItsMeshIsCachedAndGoesWithItsEviction) {
  MeshCache cache(GlobalHeap, MeshCacheParams{});
  const float values[4] = {1, 1, 1, 1};
  MeshKey* key = KeyWithMesh(MeshKey::Kind_Fill, values);
  auto* mesh = static_cast<Mesh*>(key->GetMesh());
  MeshBase* list[1] = {mesh};
  auto* item = new MeshCacheItem(&cache.GetLists(), MeshCacheItem::Kind_MeshList, {list, 1, MeshListView::KeyOf(list, 1)}, 64, 4, 6);
  EXPECT_EQ(mesh->GetHolderCount(), 1u);
  key->Release();
  ASSERT_EQ(provider->KeySet->GetKeyCount(), 1u) << "kept for a later request";
  EXPECT_EQ(manager->CreateMatchingKey(provider, 0, MeshKey::Kind_Fill, values, tolerances), key);
  key->Release();
  cache.Evict(item, nullptr, nullptr);
  EXPECT_EQ(provider->KeySet, nullptr) << "the key went with its mesh, and the set with its last key";
  EXPECT_EQ(manager->GetLiveSetCount(), 0u);
}

TEST_F(MeshKeyTest, TheLastUseOfA3DKeyDestroysItEvenWhenItsMeshIsCached) {
  MeshCache cache(GlobalHeap, MeshCacheParams{});
  float values[17] = {};
  MeshKey* key = KeyWithMesh(MeshKey::Key_3D | MeshKey::Kind_Fill, values);
  MeshKey* kept = KeyWithMesh(MeshKey::Kind_Fill, values);  // keeps the set alive
  MeshBase* list[1] = {key->GetMesh()};
  new MeshCacheItem(&cache.GetLists(), MeshCacheItem::Kind_MeshList, {list, 1, MeshListView::KeyOf(list, 1)}, 64, 4, 6);
  key->Release();
  EXPECT_EQ(provider->KeySet->GetKeyCount(), 1u);
  EXPECT_EQ(cache.GetLists().GetCount(MeshCacheLists::List_New), 0u) << "the destroyed mesh evicted its holder item";
  kept->Release();
}

TEST_F(MeshKeyTest, ADeadProvidersSetWaitsOnTheRetiredListUntilTheNextFrame) {
  auto* other = new Testing::TestMeshProvider;
  const float values[4] = {1, 1, 1, 1};
  MeshKey* key = manager->CreateMatchingKey(other, 0, MeshKey::Kind_Fill, values, tolerances);
  key->SetMesh(Mesh::Create(key->GetKeySet(), identity, 1, 0, 0));
  key->Release();  // an empty-mesh key goes at once, and takes the set with it
  EXPECT_EQ(other->KeySet, nullptr);
  key = manager->CreateMatchingKey(other, 0, MeshKey::Kind_Fill, values, tolerances);
  MeshCache cache(GlobalHeap, MeshCacheParams{});
  auto* mesh = Mesh::Create(key->GetKeySet(), identity, 1, 0, 0);
  key->SetMesh(mesh);
  MeshBase* list[1] = {mesh};
  new MeshCacheItem(&cache.GetLists(), MeshCacheItem::Kind_MeshList, {list, 1, MeshListView::KeyOf(list, 1)}, 64, 4, 6);
  key->Release();  // idle, kept for its cached mesh
  delete other;
  EXPECT_EQ(manager->GetLiveSetCount(), 0u);
  EXPECT_EQ(manager->GetRetiredSetCount(), 1u);
  EXPECT_EQ(cache.GetLists().GetCount(MeshCacheLists::List_New), 1u);
  manager->DestroyRetiredSets();
  EXPECT_EQ(manager->GetRetiredSetCount(), 0u);
  EXPECT_EQ(cache.GetLists().GetCount(MeshCacheLists::List_New), 0u);
}

// A render cache may still use a key when the set goes away under it (its provider died before
// the frame start, or the HAL shut down first): the set waits for that use and goes with it, its
// idle keys and their cached meshes too, since nothing asks the set for a key again.
TEST_F(MeshKeyTest, ASetWithAKeyInUseWaitsForThatUse) {
  for (const bool shutdown : {false, true}) {
    SCOPED_TRACE(shutdown ? "HAL shutdown" : "frame start");
    auto* other = new Testing::TestMeshProvider;
    MeshCache cache(GlobalHeap, MeshCacheParams{});
    // Scales a factor of four apart: two keys.
    const float used[4] = {1, 1, 1, 1}, idle[4] = {4, 4, 4, 4};
    MeshKey* keys[2] = {};
    for (int i = 0; i < 2; ++i) {
      const float* values = i == 0 ? used : idle;
      keys[i] = manager->CreateMatchingKey(other, 0, MeshKey::Kind_Fill, values, tolerances);
      ASSERT_NE(keys[i], nullptr);
      auto* mesh = Mesh::Create(keys[i]->GetKeySet(), identity, 1, 0, 0);
      keys[i]->SetMesh(mesh);
      MeshBase* list[1] = {mesh};
      new MeshCacheItem(&cache.GetLists(), MeshCacheItem::Kind_MeshList, {list, 1, MeshListView::KeyOf(list, 1)}, 64, 4,
                        6);
    }
    MeshKey* key = keys[0];
    MeshBase* mesh = key->GetMesh();
    keys[1]->Release();  // idle, kept for its cached mesh
    ASSERT_EQ(key->GetKeySet()->GetKeyCount(), 2u);
    if (shutdown) {
      manager->DestroyAll();
      EXPECT_EQ(other->KeySet, nullptr) << "the provider lost its set";
    } else {
      delete other;
      other = nullptr;
      manager->DestroyRetiredSets();
    }
    EXPECT_EQ(manager->GetLiveSetCount(), 0u);
    ASSERT_EQ(manager->GetRetiredSetCount(), 1u) << "the set went while its key was in use";
    EXPECT_EQ(key->GetKeySet()->GetKeyCount(), 2u);
    EXPECT_EQ(key->GetMesh(), mesh);
    key->Release();
    EXPECT_EQ(manager->GetRetiredSetCount(), 0u) << "the last use took the set and its keys";
    EXPECT_EQ(cache.GetLists().GetCount(MeshCacheLists::List_New), 0u) << "and their meshes' holder items";
    delete other;
  }
}

TEST(MeshKeyScale, ColumnsShearAndCanonicalMatrix) {
  Matrix2x4 m;
  m.SetIdentity();
  m.AppendRotation(float(M_PI / 6));
  float v[3];
  ASSERT_TRUE(m.GetKeyScale(v));
  EXPECT_NEAR(v[0], 1.0f, 1e-6f);
  EXPECT_NEAR(v[1], 1.0f, 1e-6f);
  EXPECT_NEAR(v[2], 1.0f, 1e-6f);

  // Shear along x: a = 1, b = 1, c = 0, d = 1 gives h = 1, s = 1, ratio s / h + 1 = 2; the
  // opposite shear h / (h - s) = 1 / 2.
  Matrix2x4 shear{{{1, 1, 0, 5}, {0, 1, 0, 7}}};
  ASSERT_TRUE(shear.GetKeyScale(v));
  EXPECT_FLOAT_EQ(v[0], 1.0f);
  EXPECT_FLOAT_EQ(v[1], std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(v[2], 2.0f);
  Matrix2x4 back{{{1, -1, 0, 0}, {0, 1, 0, 0}}};
  ASSERT_TRUE(back.GetKeyScale(v));
  EXPECT_FLOAT_EQ(v[2], 0.5f);

  const Matrix2x4 flat{{{1, 2, 0, 0}, {2, 4, 0, 0}}};
  EXPECT_FALSE(flat.GetKeyScale(v));
  const Matrix2x4 zero{{{0, 1, 0, 0}, {0, 1, 0, 0}}};
  EXPECT_FALSE(zero.GetKeyScale(v));

  // The canonical matrix keeps the key's values, with the longest stretched direction on y.
  Matrix2x4 wide{{{3, 0, 0, 0}, {0, 1, 0, 0}}};
  wide.AppendRotation(0.4f);
  Matrix2x4 canonical;
  ASSERT_TRUE(wide.GetKeyScale(v, &canonical));
  float c[3];
  ASSERT_TRUE(canonical.GetKeyScale(c));
  EXPECT_NEAR(c[0], v[0], 1e-5f);
  EXPECT_NEAR(c[1], v[1], 1e-5f);
  EXPECT_NEAR(c[2], v[2], 1e-5f);
  EXPECT_NEAR(canonical.M[0][0], 0.0f, 1e-5f) << "(1, 0) stretched by 3 turns onto the y axis";
  EXPECT_NEAR(canonical.M[1][0], 3.0f, 1e-5f);
}

TEST(MeshKeyScale, TriangleMapTakesCornersToCorners) {
  const float a[6] = {1, 1, 3, 1, 1, 4};
  const float b[6] = {0, 0, 4, 2, -1, 5};
  Matrix2x4 m;
  m.SetTriangleMap(a, b);
  for (int i = 0; i < 3; ++i) {
    const float x = a[2 * i], y = a[2 * i + 1];
    EXPECT_NEAR(m.M[0][0] * x + m.M[0][1] * y + m.M[0][3], b[2 * i], 1e-5f);
    EXPECT_NEAR(m.M[1][0] * x + m.M[1][1] * y + m.M[1][3], b[2 * i + 1], 1e-5f);
  }
}

}  // namespace
}  // namespace Calyxa::Render
