// Scene references, environments and object meta-data.
#include "sdk/scene/znx_scene_reference.h"

#include <gtest/gtest.h>

#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_environment.h"
#include "sdk/scene/znx_object_meta_data.h"

namespace {

class SceneReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }
  ZnxManager* mManager = nullptr;
};

TEST_F(SceneReferenceTest, NewReferenceIsEmptyAndUnloaded) {
  // The reference is created on the manager alone, so the checks below see only what
  // ConstructProperties gives a new reference.
  ZnxSceneReference* reference = ZnxSceneReference::Create(mManager, "ref");
  for (const ZnxProperty* text :
       {&reference->ReferenceFilePath, &reference->ReferenceNameSpace,
        &reference->ReferenceNodeName, &reference->ProxyManagerName, &reference->ProxyTag}) {
    EXPECT_STREQ(text->Get<ZnxString>().Buffer(), "");
    EXPECT_STREQ(text->GetDataType().GetName(), "WqString");
  }
  EXPECT_EQ(reference->ReferenceDepth.Get<int32_t>(), 0);
  for (const ZnxProperty* flag : {&reference->IsLoaded, &reference->IsLocked,
                                  &reference->IsOriginalProxy, &reference->IsActiveProxy}) {
    EXPECT_FALSE(flag->Get<bool>());
  }
  // With ten properties constructed by ZnxSceneReference, this count also shows that no other
  // properties are present on a new reference.
  EXPECT_EQ(reference->GetPropertyCount(), 10);
  EXPECT_STREQ(reference->GetClassNamePrefix(), "SceneReference::");
}

TEST_F(SceneReferenceTest, EnvironmentLightsOnlyWhenItSaysSo) {
  ZnxEnvironment* environment = ZnxEnvironment::Create(mManager, "env");
  EXPECT_FALSE(environment->GetProvidesLighting());
  // The result stays false right after the property is created and turns true only once the
  // property is set, so the getter depends on the property's value and not merely on its presence.
  ZnxProperty lighting =
      ZnxProperty::Create(environment, ZnxBoolDT, "ProvidesLighting", "", true);
  EXPECT_FALSE(environment->GetProvidesLighting());
  lighting.Set(true);
  EXPECT_TRUE(environment->GetProvidesLighting());
  EXPECT_STREQ(environment->GetClassNamePrefix(), "WqZnxEnvironment::");
}

TEST_F(SceneReferenceTest, MetaDataStartsWithoutProperties) {
  ZnxObjectMetaData* data = ZnxObjectMetaData::Create(mManager, "meta");
  // A fresh meta-data object has no properties at all, unlike the scene reference in the first
  // test.
  EXPECT_EQ(data->GetPropertyCount(), 0);
  EXPECT_STREQ(data->GetKindName(), "ObjectMetaData");
}

}  // namespace
