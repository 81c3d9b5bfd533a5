/*
 * Checks the layer elements through their public calls. It covers the defaults of a fresh element
 * of each kind, reference counting across layers, assignment and index-mapping conversion. It also
 * covers memory sizes and content written and read back, including truncated and corrupted
 * content. The last tests cover the material element mirroring a node's materials, and user-data
 * channels with cloning. Each test gets its own manager and container from the fixture.
 */
#include "sdk/scene/znx_layer_element.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sdk/foundation/znx_object_content_stream.h"
#include "sdk/geometry/znx_layer_container.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_layer_element_user_data.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

class LayerElementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mContainer = ZnxLayerContainer::Create(mManager, "container");
  }
  // Runs after every test, also after a failed assertion, so the manager never outlives its test.
  void TearDown() override { mManager->Destroy(); }

  ZnxManager* mManager = nullptr;
  ZnxLayerContainer* mContainer = nullptr;
};

// Copies the index array into a vector, so a whole index list can be checked in one expectation.
std::vector<int32_t> Indices(ZnxLayerElement& element) {
  std::vector<int32_t> out;
  ZnxLayerElementArrayTemplate<int32_t>& indices = *element.GetIndexArray();
  for (int32_t i = 0; i < indices.GetCount(); ++i) out.push_back(indices.GetAt(i));
  return out;
}

TEST_F(LayerElementTest, FreshElementsOfEveryKind) {
  // Covers kinds 1 to 13. User data is left out because it is made only by its own Create with
  // channel types and names. A fresh layer for each kind keeps each element the container's only
  // one.
  for (int32_t kind = 1; kind <= 13; ++kind) {
    if (kind == ZnxLayerElement::eUserData) continue;
    SCOPED_TRACE(kind);
    ZnxLayer layer(mContainer);
    ZnxLayerElement* element = layer.CreateLayerElementOfType(kind);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetMappingMode(), 0);
    EXPECT_EQ(element->GetReferenceMode(), 0);
    EXPECT_EQ(element->GetReferenceCount(), 0);
    EXPECT_EQ(element->GetDirectArray()->GetCount(), 0);
    EXPECT_EQ(element->GetIndexArray()->GetCount(), 0);
    EXPECT_EQ(element->GetOwner(), mContainer);
    EXPECT_EQ(mContainer->GetElementCount(), 1);
    element->Destroy();  // count 0: deleted, and out of the container's list
    EXPECT_EQ(mContainer->GetElementCount(), 0);
  }
  // Made without an owner, a texture element starts in index-to-direct mode with alpha 1. It keeps
  // the generic texture element data type until a layer slot gives it a channel.
  ZnxLayerElementTexture* texture = ZnxLayerElementTexture::Create(nullptr, "t");
  EXPECT_EQ(texture->GetReferenceMode(), ZnxLayerElement::eIndexToDirect);
  EXPECT_EQ(texture->GetAlpha(), 1.0);
  EXPECT_STREQ(texture->GetDataType().GetName(), "LayerElementTexture");
  texture->Destroy();
}

TEST_F(LayerElementTest, TextureInTwoLayersSurvivesOneDestroy) {
  // Each SetTextures call adds one reference. Slot 16 is the emissive texture type, so the element
  // takes that channel's data type. The first Destroy only takes the element out of the
  // container's list and leaves one reference; the second deletes it.
  ZnxLayerElementTexture* texture = ZnxLayerElementTexture::Create(mContainer, "shared");
  ZnxLayer first(mContainer);
  ZnxLayer second(mContainer);
  first.SetTextures(16, texture);
  second.SetTextures(16, texture);
  EXPECT_EQ(texture->GetReferenceCount(), 2);
  EXPECT_STREQ(texture->GetDataType().GetName(), "Emissive");
  texture->Destroy();
  EXPECT_EQ(texture->GetReferenceCount(), 1);
  EXPECT_EQ(mContainer->GetElementCount(), 0);
  texture->Destroy();
}

TEST_F(LayerElementTest, AssignmentCopiesWhatTheReferenceModeUses) {
  // With reference mode eIndex, assignment copies the index array and both modes. The target keeps
  // its own direct value (5, 5) and its name "to".
  ZnxLayerElementUV* from = ZnxLayerElementUV::Create(mContainer, "from");
  ZnxLayerElementUV* to = ZnxLayerElementUV::Create(mContainer, "to");
  from->GetDirectArray().Add(ZnxVector2(1, 2));
  from->GetIndexArray().Add(0);
  from->GetIndexArray().Add(0);
  from->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  from->SetReferenceMode(ZnxLayerElement::eIndex);
  to->GetDirectArray().Add(ZnxVector2(5, 5));
  *to = *from;
  EXPECT_EQ(Indices(*to), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(to->GetDirectArray().GetCount(), 1);
  EXPECT_EQ(to->GetDirectArray().GetAt(0), ZnxVector2(5, 5));
  EXPECT_EQ(to->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
  EXPECT_EQ(to->GetReferenceMode(), ZnxLayerElement::eIndex);
  EXPECT_STREQ(to->GetName(), "to");

  // In eDirect mode, only the direct array is copied. The source's third index 3 never reaches the
  // target, whose indices stay 0, 0.
  from->SetReferenceMode(ZnxLayerElement::eDirect);
  from->GetIndexArray().Add(3);
  *to = *from;
  EXPECT_EQ(to->GetDirectArray().GetAt(0), ZnxVector2(1, 2));
  EXPECT_EQ(Indices(*to), (std::vector<int32_t>{0, 0}));
}

// A stand-in for the mesh's polygon query: polygons of 3 and 4 corners.
int32_t TwoPolygons(const ZnxLayerContainer*, int32_t polygon) {
  // Two polygons, the first with 3 corners and the second with 4, give 7 polygon-vertex entries in
  // all.
  if (polygon == -1) return 2;
  return polygon == 0 ? 3 : 4;
}

TEST_F(LayerElementTest, ConvertIndexMapping) {
  // Indices 7 and 9 give one material per polygon. Expanding to polygon-vertex repeats each
  // polygon's index once per corner: 7 three times, then 9 four times.
  ZnxLayerElementMaterial* element = ZnxLayerElementMaterial::Create(mContainer, "");
  ZnxLayerElementArrayTemplate<int32_t>& indices = element->GetIndexArray();
  indices.Add(7);
  indices.Add(9);
  element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  element->SetMappingMode(ZnxLayerElement::eByPolygon);

  // Without a mesh to ask, refused.
  EXPECT_EQ(element->ConvertIndexMapping(ZnxLayerElement::eByPolygonVertex, &indices), 0);
  ZnxLayerElement::SetPolygonSizeQuery(&TwoPolygons);
  EXPECT_EQ(element->ConvertIndexMapping(ZnxLayerElement::eByVertice, &indices), -1);
  // A null target index array is refused (0), not reported as unsupported.
  EXPECT_EQ(element->ConvertIndexMapping(ZnxLayerElement::eByPolygonVertex, nullptr), 0);
  EXPECT_EQ(element->ConvertIndexMapping(ZnxLayerElement::eByPolygonVertex, &indices), 1);
  EXPECT_EQ(Indices(*element), (std::vector<int32_t>{7, 7, 7, 9, 9, 9, 9}));
  EXPECT_EQ(element->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
  // Converting to the mapping already in use reports 1 and changes nothing.
  EXPECT_EQ(element->ConvertIndexMapping(ZnxLayerElement::eByPolygonVertex, &indices), 1);
  element->SetMappingMode(ZnxLayerElement::eByVertice);
  // Conversion from by-vertex mapping is unsupported, and it stays so in direct reference mode.
  EXPECT_EQ(element->ConvertIndexMapping(ZnxLayerElement::eByPolygon, &indices), -1);
  element->SetReferenceMode(ZnxLayerElement::eDirect);
  EXPECT_EQ(element->ConvertIndexMapping(ZnxLayerElement::eByPolygon, &indices), -1);
  // The query is static, so it is cleared here to keep it out of later tests.
  ZnxLayerElement::SetPolygonSizeQuery(nullptr);
}

TEST_F(LayerElementTest, MemorySizes) {
  ZnxLayer layer(mContainer);
  auto* normals = static_cast<ZnxLayerElementNormal*>(layer.CreateLayerElementOfType(1));
  // Sizes are valueSize per direct value plus 4 per index. Three normals with no indices give 96,
  // so each ZnxVector4 counts 32 bytes. The texture's two indices give 8, plus its 12 fixed bytes
  // for blend mode and alpha. Five bool holes give 5.
  normals->GetDirectArray().AddMultiple(3);
  EXPECT_EQ(normals->MemorySize(), 96);
  EXPECT_EQ(layer.MemorySize(), 392 + 96);
  auto* texture = static_cast<ZnxLayerElementTexture*>(layer.CreateLayerElementOfType(14));
  texture->GetIndexArray().AddMultiple(2);
  EXPECT_EQ(texture->MemorySize(), 8 + 12);
  auto* hole = static_cast<ZnxLayerElementHole*>(layer.CreateLayerElementOfType(11));
  hole->GetDirectArray().AddMultiple(5);
  EXPECT_EQ(hole->MemorySize(), 5);
  layer.Clear();
}

// ---- content --------------------------------------------------------------------------------

TEST_F(LayerElementTest, ContentRoundTripResolvesObjectsById) {
  // Object pointers go out as unique ids. Reading them back resolves each id through the owning
  // container and turns a null value back into null.
  ZnxNode* node = ZnxNode::Create(mManager, "node");
  node->AddNodeAttribute(mContainer);
  ZnxSurfaceMaterial* red = ZnxSurfaceMaterial::Create(mManager, "red");
  ZnxTexture* wood = ZnxTexture::Create(mManager, "wood");
  ZnxLayerElementTexture* texture = ZnxLayerElementTexture::Create(mContainer, "maps");
  texture->GetDirectArray().Add(wood);
  texture->GetDirectArray().Add(nullptr);
  texture->GetIndexArray().Add(1);
  texture->SetMappingMode(ZnxLayerElement::eAllSame);

  ZnxMemoryContentStream stream;
  ASSERT_TRUE(texture->ContentWriteTo(stream));
  // Twice the id (8 bytes each), never an address.
  int64_t first = 0;
  std::memcpy(&first, stream.GetData() + 4, 8);
  EXPECT_EQ(first, wood->GetUniqueId());

  // back starts with an empty name. Reading restores "maps" and consumes the whole stream.
  ZnxLayerElementTexture* back = ZnxLayerElementTexture::Create(mContainer, "");
  ASSERT_TRUE(back->ContentReadFrom(stream));
  EXPECT_EQ(stream.GetRemaining(), 0);
  EXPECT_EQ(back->GetDirectArray().GetCount(), 2);
  EXPECT_EQ(back->GetDirectArray().GetAt(0), wood);
  EXPECT_EQ(back->GetDirectArray().GetAt(1), nullptr);
  EXPECT_EQ(Indices(*back), (std::vector<int32_t>{1}));
  EXPECT_EQ(back->GetMappingMode(), ZnxLayerElement::eAllSame);
  EXPECT_STREQ(back->GetName(), "maps");

  // An id of another class names nothing; an unowned element cannot look ids up at all.
  ZnxMemoryContentStream wrong;
  ZnxLayerElementTexture* liar = ZnxLayerElementTexture::Create(mContainer, "");
  // The pointer is really a surface material. Its id therefore names an object that texture
  // elements do not accept, and it reads back as null.
  ZnxTexture* raw = reinterpret_cast<ZnxTexture*>(red);
  liar->GetDirectArray().Add(raw);
  ASSERT_TRUE(liar->ContentWriteTo(wrong));
  ASSERT_TRUE(back->ContentReadFrom(wrong));
  EXPECT_EQ(back->GetDirectArray().GetAt(0), nullptr);
  wrong.Rewind();
  // The rewound stream still holds an id, but an element with no owner has no manager to look it
  // up in, so the read fails.
  ZnxLayerElementTexture* orphan = ZnxLayerElementTexture::Create(nullptr, "");
  EXPECT_FALSE(orphan->ContentReadFrom(wrong));
  orphan->Destroy();
}

TEST_F(LayerElementTest, ShortAndOversizedContentIsRefused) {
  // One UV value and one index make content small enough to try every cut of it.
  ZnxLayerElementUV* uv = ZnxLayerElementUV::Create(mContainer, "uvset");
  uv->GetDirectArray().Add(ZnxVector2(0.5, 0.25));
  uv->GetIndexArray().Add(0);
  ZnxMemoryContentStream full;
  ASSERT_TRUE(uv->ContentWriteTo(full));

  // Every cut short of the whole content fails, whatever it cut through.
  for (int64_t cut = 0; cut < full.GetSize(); ++cut) {
    // Each prefix of cut bytes, from none up to one byte short of the whole content.
    ZnxMemoryContentStream part;
    part.Write(full.GetData(), cut);
    ZnxLayerElementUV* reader = ZnxLayerElementUV::Create(mContainer, "");
    EXPECT_FALSE(reader->ContentReadFrom(part)) << cut;
    reader->Destroy();
  }

  // Counts and name lengths that the remaining bytes cannot hold, and negative ones.
  struct Patch {
    int64_t offset;
    int32_t value;
  };
  // Each patch overwrites 4 bytes at its offset in a full copy. The new value is either larger
  // than the remaining bytes can hold or negative, and the read must be refused.
  const Patch patches[] = {{0, 0x7FFFFFF0}, {0, -1}, {20, 1 << 30}, {20, -2}, {36, 1 << 30},
                           {36, -5}};
  for (const Patch& patch : patches) {
    ZnxMemoryContentStream bad;
    bad.Write(full.GetData(), full.GetSize());
    std::memcpy(const_cast<uint8_t*>(bad.GetData()) + patch.offset, &patch.value, 4);
    ZnxLayerElementUV* reader = ZnxLayerElementUV::Create(mContainer, "");
    EXPECT_FALSE(reader->ContentReadFrom(bad)) << patch.offset << " " << patch.value;
    reader->Destroy();
  }
}

// ---- materials ------------------------------------------------------------------------------

class MaterialElementTest : public LayerElementTest {
 protected:
  // A node using the container holds m1, m2 and m3 in that order, for the material elements to
  // mirror.
  void SetUp() override {
    LayerElementTest::SetUp();
    mNode = ZnxNode::Create(mManager, "first");
    mNode->AddNodeAttribute(mContainer);
    mM1 = ZnxSurfaceMaterial::Create(mManager, "m1");
    mM2 = ZnxSurfaceMaterial::Create(mManager, "m2");
    mM3 = ZnxSurfaceMaterial::Create(mManager, "m3");
    mNode->AddMaterial(mM1);
    mNode->AddMaterial(mM2);
    mNode->AddMaterial(mM3);
  }

  // Material names in the node's current order.
  std::vector<std::string> NodeMaterials(ZnxNode* node) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < node->GetMaterialCount(); ++i) {
      names.push_back(node->GetMaterial(i)->GetName());
    }
    return names;
  }

  ZnxNode* mNode = nullptr;
  ZnxSurfaceMaterial* mM1 = nullptr;
  ZnxSurfaceMaterial* mM2 = nullptr;
  ZnxSurfaceMaterial* mM3 = nullptr;
};

TEST_F(MaterialElementTest, MirrorsTheNodeMaterials) {
  // The array gets its entries on first access, filled from the node in node order.
  ZnxLayerElementMaterial* element = ZnxLayerElementMaterial::Create(mContainer, "");
  ZnxLayerElementArrayTemplate<ZnxSurfaceMaterial*>& direct = element->GetDirectArray();
  ASSERT_EQ(direct.GetCount(), 3);
  EXPECT_EQ(direct.GetAt(0), mM1);
  EXPECT_EQ(direct.GetAt(2), mM3);

  auto** values = direct.GetLocked(ZnxLayerElementArray::eWriteLock);
  ASSERT_NE(values, nullptr);
  direct.Release(&values);
  // Shrinking to two entries and writing m2, m1 reorders the node. The written entries come first,
  // and the former m3, no longer in the array, follows them.
  direct.Resize(2);
  direct.SetAt(0, mM2);
  direct.SetAt(1, mM1);
  EXPECT_EQ(NodeMaterials(mNode), (std::vector<std::string>{"m2", "m1", "m3"}));
}

TEST_F(MaterialElementTest, FollowsTheChosenInstance) {
  // A second node also uses the container, and it is the one that instance 1 picks. After
  // SetOwnerInstance(1) the element mirrors that node's single material, while its owner stays the
  // container.
  ZnxNode* second = ZnxNode::Create(mManager, "second");
  second->AddNodeAttribute(mContainer);
  ZnxSurfaceMaterial* other = ZnxSurfaceMaterial::Create(mManager, "other");
  second->AddMaterial(other);
  ZnxLayerElementMaterial* element = ZnxLayerElementMaterial::Create(mContainer, "");
  element->SetOwnerInstance(1);
  EXPECT_EQ(element->GetOwnerInstance(), 1);
  EXPECT_EQ(element->GetOwner(), mContainer);
  ASSERT_EQ(element->GetDirectArray().GetCount(), 1);
  EXPECT_EQ(element->GetDirectArray().GetAt(0), other);
}

// ---- user data ------------------------------------------------------------------------------

TEST_F(LayerElementTest, UserDataChannelsAndClone) {
  // Three channels: integer, string and number. The string channel gets no array, so channel 1
  // stays null. The direct array holds one entry per channel, and a channel index past the end
  // gives a null name.
  ZnxArray<ZnxDataType> types;
  types.Add(ZnxIntegerDT);
  types.Add(ZnxWqStringDT);
  types.Add(ZnxNumberDT);
  ZnxArray<const char*> names;
  names.Add("ids");
  names.Add("labels");
  names.Add("weights");
  ZnxLayerElementUserData* data =
      ZnxLayerElementUserData::Create(mContainer, "extra", 7, types, names);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetDirectArray().GetCount(), 3);
  ASSERT_NE(data->GetChannelArray(0), nullptr);
  EXPECT_EQ(data->GetChannelArray(1), nullptr);
  EXPECT_EQ(data->GetChannelArray(0)->GetDataType(), 10);
  EXPECT_STREQ(data->GetChannelName(2), "weights");
  EXPECT_EQ(data->GetChannelName(3), nullptr);
  EXPECT_EQ(data->MemorySize(), 8 * 3 + 4 + 16 * 3 + 8 * 3);

  const int32_t id = 42;
  // The same data type value goes with each Add and later GetAt on a channel array.
  data->GetChannelArray(0)->Add(&id, 10);
  const double weight = 0.5;
  data->GetChannelArray(2)->Add(&weight, 12);
  data->GetIndexArray().Add(2);
  data->SetMappingMode(ZnxLayerElement::eByVertice);

  // The clone gets its own channel arrays, not the original's, holding copies of the values. It
  // also takes the id, the indices and the mapping mode.
  ZnxLayerElementUserData* clone = ZnxLayerElementUserData::Clone(mContainer, data);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetId(), 7);
  EXPECT_EQ(clone->GetChannelArray(1), nullptr);
  int32_t copied = 0;
  EXPECT_TRUE(clone->GetChannelArray(0)->GetAt(0, &copied, 10));
  EXPECT_EQ(copied, 42);
  EXPECT_NE(clone->GetChannelArray(0), data->GetChannelArray(0));
  EXPECT_EQ(clone->GetChannelArray(2)->GetCount(), 1);
  EXPECT_EQ(Indices(*clone), (std::vector<int32_t>{2}));
  EXPECT_EQ(clone->GetMappingMode(), ZnxLayerElement::eByVertice);

  // Content keeps the element's own channels and refuses a channel count it lacks.
  ZnxMemoryContentStream stream;
  // Reading the data's content into the clone keeps the clone's own channels, still with one value
  // in channel 0. An element with a single channel refuses content written for three.
  ASSERT_TRUE(data->ContentWriteTo(stream));
  ASSERT_TRUE(clone->ContentReadFrom(stream));
  EXPECT_EQ(clone->GetChannelArray(0)->GetCount(), 1);
  ZnxArray<ZnxDataType> one;
  one.Add(ZnxBoolDT);
  ZnxArray<const char*> oneName;
  oneName.Add("flag");
  ZnxLayerElementUserData* narrow =
      ZnxLayerElementUserData::Create(mContainer, "narrow", 1, one, oneName);
  stream.Rewind();
  EXPECT_FALSE(narrow->ContentReadFrom(stream));

  // Clear drops every channel and with them the direct array's entries.
  EXPECT_TRUE(data->Clear());
  EXPECT_EQ(data->GetChannelCount(), 0);
  EXPECT_EQ(data->GetDirectArray().GetCount(), 0);
}

}  // namespace
