// The small attributes and objects that give a node or a scene a kind: null, optical
// reference, cached effect and generic node.
#include "sdk/scene/znx_null.h"

#include <gtest/gtest.h>

#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_cached_effect.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_optical_reference.h"
#include "sdk/shading/znx_cache.h"

namespace {

// Each test gets its own manager, made in SetUp and destroyed in TearDown.
class SmallAttributeTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  // Checks the kind name and the single kind flag; ASSERT_EQ ends the helper before GetStringAt
  // when the flag count is not one.
  static void ExpectKind(const ZnxObject* object, const char* name, const char* flag) {
    EXPECT_STREQ(object->GetKindName(), name);
    const ZnxStringList flags = object->GetKindFlags();
    ASSERT_EQ(flags.GetCount(), 1);
    EXPECT_STREQ(flags.GetStringAt(0), flag);
  }

  ZnxManager* mManager = nullptr;
};

TEST_F(SmallAttributeTest, NullDefaultsAndCopy) {
  ZnxNull* null = ZnxNull::Create(mManager, "null");
  EXPECT_EQ(null->GetAttributeType(), ZnxNodeAttribute::eNull);
  ExpectKind(null, "Null", "Null");
  EXPECT_DOUBLE_EQ(null->Size.Get<double>(), 100.0);
  EXPECT_EQ(null->Look.Get<int32_t>(), ZnxNull::eCross);
  // Index 1 is eCross, so the enum text matches the default value.
  EXPECT_STREQ(null->Look.GetEnumValue(1), "Cross");

  null->Size.Set(2.0);
  null->Look.Set<int32_t>(ZnxNull::eNone);
  ZnxNull* copy = ZnxNull::Create(mManager, "copy");
  // A copy from a null of the same class carries the edited size 2 and the look None.
  copy->Copy(*null);
  EXPECT_DOUBLE_EQ(copy->Size.Get<double>(), 2.0);
  EXPECT_EQ(copy->Look.Get<int32_t>(), ZnxNull::eNone);
  // Reset brings the copy back to 100 and the cross look, whatever it copied.
  copy->Reset();
  EXPECT_DOUBLE_EQ(copy->Size.Get<double>(), 100.0);
  EXPECT_EQ(copy->Look.Get<int32_t>(), ZnxNull::eCross);

  ZnxNode* node = ZnxNode::Create(mManager, "node");
  node->SetNodeAttribute(null);
  EXPECT_EQ(node->GetNull(), null);
}

TEST_F(SmallAttributeTest, OpticalReferenceIsAMarkerKind) {
  ZnxOpticalReference* reference = ZnxOpticalReference::Create(mManager, "optical");
  EXPECT_EQ(reference->GetAttributeType(), ZnxNodeAttribute::eOpticalReference);
  ExpectKind(reference, "Optical", "Marker");
  ZnxNode* node = ZnxNode::Create(mManager, "node");
  node->SetNodeAttribute(reference);
  EXPECT_EQ(node->GetOpticalReference(), reference);
  // A node whose attribute is an optical reference yields no null, so GetNull is typed and is not
  // a blind cast.
  EXPECT_EQ(node->GetNull(), nullptr);
}

TEST_F(SmallAttributeTest, CachedEffectReplacesItsCache) {
  ZnxCachedEffect* effect = ZnxCachedEffect::Create(mManager, "effect");
  EXPECT_EQ(effect->GetAttributeType(), ZnxNodeAttribute::eCachedEffect);
  ExpectKind(effect, "CachedEffect", "Cached_Effect");
  EXPECT_EQ(effect->GetCategory(), 3);
  EXPECT_EQ(effect->GetCache(), nullptr);

  ZnxCache* first = ZnxCache::Create(mManager, "first");
  ZnxCache* second = ZnxCache::Create(mManager, "second");
  EXPECT_TRUE(effect->SetCache(first, 1));
  // Both calls succeed. The second replaces the first cache, which is then no longer a source of
  // the root property, and the category follows the last call.
  EXPECT_TRUE(effect->SetCache(second, 2));
  EXPECT_EQ(effect->GetCache(), second);
  EXPECT_FALSE(effect->GetRootProperty().IsConnectedSource(first));
  EXPECT_EQ(effect->GetCategory(), 2);
  // A null cache changes only the category.
  effect->SetCache(nullptr, 4);
  EXPECT_EQ(effect->GetCache(), second);
  EXPECT_EQ(effect->GetCategory(), 4);

  ZnxCachedEffect* copy = ZnxCachedEffect::Create(mManager, "copy");
  // The copy takes both the cache and the category 4.
  copy->Copy(*effect);
  EXPECT_EQ(copy->GetCache(), second);
  EXPECT_EQ(copy->GetCategory(), 4);

  // Older file versions see a null.
  effect->SetObjectFlag(ZnxObject::eSavable, false);
  // With the savable flag off, the effect reports the null kind and flag, yet the node still finds
  // it as its cached effect.
  ExpectKind(effect, "Null", "Null");
  ZnxNode* node = ZnxNode::Create(mManager, "node");
  node->SetNodeAttribute(effect);
  EXPECT_EQ(node->GetCachedEffect(), effect);
}

TEST_F(SmallAttributeTest, GenericNodeHasNoPropertiesOfItsOwn) {
  ZnxGenericNode* generic = ZnxGenericNode::Create(mManager, "generic");
  ExpectKind(generic, "GenericNode", "GenericNode");
  EXPECT_EQ(generic->GetPropertyCount(), 0);
  // Creating under a null object gives null rather than an object.
  EXPECT_EQ(ZnxGenericNode::Create(static_cast<ZnxObject*>(nullptr), "none"), nullptr);
}

}  // namespace
