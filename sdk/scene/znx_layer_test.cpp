/*
 * Exercises ZnxLayer slots and element lifetimes with gtest; each test gets a fresh manager, a
 * container and one layer, and TearDown destroys the manager. Tests cover placing and reading
 * elements by kind and texture channel, creating elements by type and tracking UV sets, and
 * clearing a layer whose elements fill several slots. They also cover copying a layer into another
 * container and streaming layer content out and back, including cut-short streams and user data
 * that needs an existing element to read into.
 */
#include "sdk/scene/znx_layer.h"

#include <gtest/gtest.h>

#include <vector>

#include "sdk/foundation/znx_object_content_stream.h"
#include "sdk/geometry/znx_layer_container.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_layer_element_user_data.h"

namespace {

class LayerTest : public ::testing::Test {
 protected:
  // The order matters: the container needs the manager, and the layer is fetched from the
  // container by the index CreateLayer returns.
  void SetUp() override {
    mManager = ZnxManager::Create();
    mContainer = ZnxLayerContainer::Create(mManager, "container");
    mLayer = mContainer->GetLayer(mContainer->CreateLayer());
  }
  // Only the manager is destroyed here; containers and elements created through it are not
  // released one by one.
  void TearDown() override { mManager->Destroy(); }

  // Two channels with id 3, a float channel named f and a string channel named s; the tests read
  // and write only channel 0's array.
  ZnxLayerElementUserData* NewUserData() {
    ZnxArray<ZnxDataType> types;
    types.Add(ZnxFloatDT);
    types.Add(ZnxWqStringDT);
    ZnxArray<const char*> names;
    names.Add("f");
    names.Add("s");
    return ZnxLayerElementUserData::Create(mContainer, "user", 3, types, names);
  }

  ZnxManager* mManager = nullptr;
  ZnxLayerContainer* mContainer = nullptr;
  ZnxLayer* mLayer = nullptr;
};

// Setting UVs on channel 14 also fills kind 6, but setting kind 6 afterwards leaves channel 14
// alone; channel 15 is reached by kind lookup only when the second argument is true.
TEST_F(LayerTest, SlotsByKindAndTextureType) {
  ZnxLayerElementUV* uv = ZnxLayerElementUV::Create(mContainer, "uv");
  mLayer->SetUVs(uv, 14);
  EXPECT_EQ(mLayer->GetUVs(14), uv);
  EXPECT_EQ(mLayer->GetLayerElementOfType(6), uv);
  ZnxLayerElementUV* other = ZnxLayerElementUV::Create(mContainer, "other");
  mLayer->SetUVs(other, 15);
  EXPECT_EQ(mLayer->GetLayerElementOfType(6), uv);
  EXPECT_EQ(mLayer->GetLayerElementOfType(15, true), other);
  mLayer->SetLayerElementOfType(other, 6);
  EXPECT_EQ(mLayer->GetUVs(14), uv);  // kind 6 alone

  // Each bad value gives null from GetTextures, and from GetUVs too, except that 13 is replaced by
  // 31 for the GetUVs check.
  for (int32_t bad : {-1, 0, 13, 31}) {
    EXPECT_EQ(mLayer->GetTextures(bad), nullptr) << bad;
    EXPECT_EQ(mLayer->GetUVs(bad == 13 ? 31 : bad), nullptr) << bad;
  }
  EXPECT_EQ(mLayer->GetLayerElementOfType(31), nullptr);
  mLayer->SetLayerElementOfType(uv, 40);  // ignored

  ZnxLayerElementTexture* texture = ZnxLayerElementTexture::Create(mContainer, "t");
  // With the third argument false, the texture stays unreferenced and keeps its generic data type
  // name; SetTextures on channel 16 then takes a reference and renames the data type to Emissive.
  mLayer->SetLayerElementOfType(texture, 16, false);
  EXPECT_EQ(texture->GetReferenceCount(), 0);
  EXPECT_STREQ(texture->GetDataType().GetName(), "LayerElementTexture");
  mLayer->SetTextures(16, texture);
  EXPECT_EQ(texture->GetReferenceCount(), 1);
  EXPECT_STREQ(texture->GetDataType().GetName(), "Emissive");
}

// Kinds 12 and 0 and channel 31 create nothing; kind 6 fills channel 14, and channel 22 created
// with the flag becomes the second UV set, listed after 14.
TEST_F(LayerTest, CreateByTypeAndUVSets) {
  EXPECT_EQ(mLayer->CreateLayerElementOfType(12), nullptr);
  EXPECT_EQ(mLayer->CreateLayerElementOfType(12, true), nullptr);
  EXPECT_EQ(mLayer->CreateLayerElementOfType(0), nullptr);
  EXPECT_EQ(mLayer->CreateLayerElementOfType(31, true), nullptr);
  ZnxLayerElement* kindUV = mLayer->CreateLayerElementOfType(6);
  EXPECT_EQ(mLayer->GetUVs(14), kindUV);
  ZnxLayerElement* bump = mLayer->CreateLayerElementOfType(22, true);
  ASSERT_NE(bump, nullptr);
  EXPECT_EQ(mLayer->GetUVSetCount(), 2);
  ZnxArray<int32_t> channels = mLayer->GetUVSetChannels();
  ASSERT_EQ(channels.GetCount(), 2);
  EXPECT_EQ(channels[0], 14);
  EXPECT_EQ(channels[1], 22);
  ZnxArray<ZnxLayerElementUV*> sets = mLayer->GetUVSets();
  ASSERT_EQ(sets.GetCount(), 2);
  EXPECT_EQ(sets[1], bump);
  ZnxLayerElement* crease = mLayer->CreateLayerElementOfType(10);
  EXPECT_EQ(crease->GetKind(), 10);
  EXPECT_EQ(mLayer->GetEdgeCrease(), crease);
  // A texture created by type is unreferenced yet still found through GetTextures.
  ZnxLayerElement* texture = mLayer->CreateLayerElementOfType(20);
  EXPECT_EQ(texture->GetReferenceCount(), 0);
  EXPECT_EQ(mLayer->GetTextures(20), texture);

  // Clear empties the slots and destroys the elements, so the container's count falls to zero.
  mLayer->Clear();
  EXPECT_EQ(mLayer->GetLayerElementOfType(6), nullptr);
  EXPECT_EQ(mLayer->GetUVs(22), nullptr);
  EXPECT_EQ(mContainer->GetElementCount(), 0);
}

// The normals fill two slots and the UV set fills both channel 15 and kind 6; Clear must still
// remove each element once, leaving the container empty.
TEST_F(LayerTest, ClearDestroysAnElementInSeveralSlotsOnce) {
  ZnxLayerElementNormal* normals = ZnxLayerElementNormal::Create(mContainer, "n");
  mLayer->SetNormals(normals);
  mLayer->SetLayerElementOfType(normals, 2);
  ZnxLayerElementUV* uv = ZnxLayerElementUV::Create(mContainer, "uv");
  mLayer->SetUVs(uv, 15);
  mLayer->SetLayerElementOfType(uv, 6);  // kind 6 holding a set other than the diffuse one
  mLayer->Clear();
  for (int32_t kind = 1; kind <= 13; ++kind) {
    EXPECT_EQ(mLayer->GetLayerElementOfType(kind), nullptr) << kind;
  }
  EXPECT_EQ(mLayer->GetUVs(15), nullptr);
  EXPECT_EQ(mContainer->GetElementCount(), 0);
}

// Copying into a second container must create new elements owned by that container with the same
// names, values, modes and indices, without sharing the source's elements.
TEST_F(LayerTest, CopyMakesOwnElements) {
  auto* normals = static_cast<ZnxLayerElementNormal*>(mLayer->CreateLayerElementOfType(1));
  normals->SetName("n");
  normals->GetDirectArray().Add(ZnxVector4(0, 0, 1, 0));
  auto* uv = static_cast<ZnxLayerElementUV*>(mLayer->CreateLayerElementOfType(14, true));
  uv->SetName("map1");
  uv->GetDirectArray().Add(ZnxVector2(1, 0));
  auto* texture = static_cast<ZnxLayerElementTexture*>(mLayer->CreateLayerElementOfType(18));
  texture->SetBlendMode(3);
  texture->SetAlpha(0.5);
  texture->GetIndexArray().Add(4);
  mLayer->SetUserData(NewUserData());
  const float f = 1.5f;
  // Writes one value to channel 0 so that the copy's channel array can be checked.
  mLayer->GetUserData()->GetChannelArray(0)->Add(&f, 11);

  ZnxLayerContainer* target = ZnxLayerContainer::Create(mManager, "target");
  ZnxLayer* copy = target->GetLayer(target->CreateLayer());
  copy->Copy(*mLayer);
  ASSERT_NE(copy->GetNormals(), nullptr);
  EXPECT_NE(copy->GetNormals(), normals);
  EXPECT_STREQ(copy->GetNormals()->GetName(), "n");
  EXPECT_EQ(copy->GetNormals()->GetOwner(), target);
  EXPECT_EQ(copy->GetNormals()->GetDirectArray().GetAt(0), ZnxVector4(0, 0, 1, 0));
  ASSERT_NE(copy->GetUVs(14), nullptr);
  EXPECT_EQ(copy->GetLayerElementOfType(6), copy->GetUVs(14));
  EXPECT_STREQ(copy->GetUVs(14)->GetName(), "map1");
  ZnxLayerElementTexture* copiedTexture = copy->GetTextures(18);
  ASSERT_NE(copiedTexture, nullptr);
  EXPECT_EQ(copiedTexture->GetBlendMode(), 3);
  EXPECT_EQ(copiedTexture->GetAlpha(), 0.5);
  EXPECT_EQ(copiedTexture->GetIndexArray().GetAt(0), 4);
  // The copied texture stays unreferenced, like its source.
  EXPECT_EQ(copiedTexture->GetReferenceCount(), 0);
  ASSERT_NE(copy->GetUserData(), nullptr);
  EXPECT_STREQ(copy->GetUserData()->GetName(), "user");
  float back = 0;
  EXPECT_TRUE(copy->GetUserData()->GetChannelArray(0)->GetAt(0, &back, 11));
  EXPECT_EQ(back, 1.5f);
  // Normals, the UV set, the texture and the user data make four.
  EXPECT_EQ(target->GetElementCount(), 4);  // the diffuse UV set is also kind 6

  copy->Copy(*copy);  // copying onto itself keeps everything
  EXPECT_NE(copy->GetNormals(), nullptr);
}

// Writes normals with one value, a kind-6 UV set and a UV channel 25, then reads them into a new
// layer and checks that the whole stream is consumed; kind 6 comes back as the channel-14 set, and
// channel 25 comes back only as UVs.
TEST_F(LayerTest, ContentRoundTrip) {
  auto* normals = static_cast<ZnxLayerElementNormal*>(mLayer->CreateLayerElementOfType(1));
  normals->GetDirectArray().Add(ZnxVector4(1, 0, 0, 0));
  mLayer->CreateLayerElementOfType(6);
  mLayer->CreateLayerElementOfType(25, true);
  ZnxMemoryContentStream stream;
  ASSERT_TRUE(mLayer->ContentWriteTo(stream));

  ZnxLayer back(mContainer);
  ASSERT_TRUE(back.ContentReadFrom(stream));
  EXPECT_EQ(stream.GetRemaining(), 0);
  ASSERT_NE(back.GetNormals(), nullptr);
  EXPECT_EQ(back.GetNormals()->GetDirectArray().GetAt(0), ZnxVector4(1, 0, 0, 0));
  EXPECT_NE(back.GetUVs(14), nullptr);
  EXPECT_EQ(back.GetLayerElementOfType(6), back.GetUVs(14));
  EXPECT_NE(back.GetUVs(25), nullptr);
  EXPECT_EQ(back.GetTextures(25), nullptr);
  back.Clear();

  // Each prefix (empty, 3 bytes, 7 bytes, all but the last byte) must make the read fail.
  for (int64_t cut : {int64_t(0), int64_t(3), int64_t(7), stream.GetSize() - 1}) {
    ZnxMemoryContentStream part;
    part.Write(stream.GetData(), cut);
    ZnxLayer reader(mContainer);
    EXPECT_FALSE(reader.ContentReadFrom(part)) << cut;
    reader.Clear();
  }
}

// User data content carries no channel arrays, so a layer without a user-data element refuses it;
// after Rewind the same bytes read into a layer holding a matching two-channel element.
TEST_F(LayerTest, UserDataContentNeedsAnElementToReadInto) {
  mLayer->SetUserData(NewUserData());
  ZnxMemoryContentStream stream;
  ASSERT_TRUE(mLayer->ContentWriteTo(stream));
  ZnxLayer empty(mContainer);
  EXPECT_FALSE(empty.ContentReadFrom(stream));
  empty.Clear();

  stream.Rewind();
  ZnxLayer ready(mContainer);
  ready.SetUserData(NewUserData());
  EXPECT_TRUE(ready.ContentReadFrom(stream));
  ready.Clear();
}

}  // namespace
