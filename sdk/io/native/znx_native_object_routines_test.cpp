#include "sdk/io/native/znx_native_object_routines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/shading/znx_file_texture.h"

namespace {

class ObjectRoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override {
    for (const std::string& name : mRegistered) {
      const ZnxClassId id = mManager->FindClass(name.c_str());
      if (id.IsValid()) mManager->UnregisterClass(id);
    }
    mManager->Destroy();
  }
  // A class name no other test uses.
  std::string Unique(const char* base) {
    return std::string(base) + std::to_string(reinterpret_cast<uintptr_t>(this));
  }
  ZnxClassId Register(const std::string& name, const ZnxClassId& parent, ZnxObjectAllocator allocator) {
    mRegistered.push_back(name);
    return mManager->RegisterClass(name.c_str(), parent, allocator);
  }

  ZnxManager* mManager = nullptr;
  ZnxNativeTemplateMap mTemplates;
  std::vector<std::string> mRegistered;
};

}  // namespace

TEST_F(ObjectRoutinesTest, NewObjectTakesTheTemplateOfItsClass) {
  ZnxNode* templ = ZnxNode::Create(mManager, "ZnxNode_TemplateObject");
  templ->FindProperty("Visibility").Set(0.25);
  ZnxProperty extra = ZnxProperty::Create(templ, ZnxNumberDT, "TemplateOnly", "");
  extra.Set(3.0);
  mTemplates.Insert(ZnxNode::ClassId.GetRecord(), templ);

  ZnxNode* node = ZnxNativeObjectRoutines::GetOrCreateObject<ZnxNode>(mManager, "Arm", nullptr,
                                                                      mTemplates, "");
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->GetName(), "Arm");
  EXPECT_EQ(node->FindProperty("Visibility").Get<double>(), 0.25);
  EXPECT_EQ(node->FindProperty("TemplateOnly").Get<double>(), 3.0);
  mTemplates.Clear();
}

TEST_F(ObjectRoutinesTest, ClassNameChoosesTheClassWhenItFits) {
  const ZnxString name("wood");
  const std::string textureName = Unique("TextureDefinition");
  // Not registered: a plain file texture.
  ZnxFileTexture* plain = ZnxNativeObjectRoutines::GetOrCreateObject<ZnxFileTexture>(
      mManager, name, nullptr, mTemplates, textureName.c_str());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetClassId(), ZnxFileTexture::ClassId);

  const ZnxClassId derived = Register(textureName, ZnxFileTexture::ClassId, &ZnxFileTexture::Allocate);
  ZnxFileTexture* special = ZnxNativeObjectRoutines::GetOrCreateObject<ZnxFileTexture>(
      mManager, name, nullptr, mTemplates, textureName.c_str());
  ASSERT_NE(special, nullptr);
  EXPECT_EQ(special->GetCreationClass(), derived);

  const std::string foreignName = Unique("NotATexture");
  Register(foreignName, ZnxNode::ClassId, &ZnxNode::Allocate);
  const int32_t objects = mManager->GetObjectCount();
  EXPECT_EQ(ZnxNativeObjectRoutines::GetOrCreateObject<ZnxFileTexture>(
                mManager, name, nullptr, mTemplates, foreignName.c_str()),
            nullptr);
  EXPECT_EQ(mManager->GetObjectCount(), objects);  // the misfit is not left behind
}

TEST_F(ObjectRoutinesTest, ReferencedObjectIsClonedUnderTheRecordName) {
  ZnxNode* referenced = ZnxNode::Create(mManager, "Original");
  referenced->FindProperty("Visibility").Set(0.5);
  ZnxNode* clone = ZnxNativeObjectRoutines::GetOrCreateObject<ZnxNode>(
      mManager, "Instance", referenced, mTemplates, "");
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, referenced);
  EXPECT_STREQ(clone->GetName(), "Instance");
  EXPECT_STREQ(clone->GetInitialName(), "Instance");
  EXPECT_EQ(clone->FindProperty("Visibility").Get<double>(), 0.5);

  ZnxFileTexture* other = ZnxFileTexture::Create(mManager, "tex");
  ZnxNode* fresh = ZnxNativeObjectRoutines::GetOrCreateObject<ZnxNode>(mManager, "Fresh", other,
                                                                       mTemplates, "");
  ASSERT_NE(fresh, nullptr);
  EXPECT_STREQ(fresh->GetName(), "Fresh");
}

TEST_F(ObjectRoutinesTest, UnknownNodeAttributesShareOneRuntimeClass) {
  const ZnxString type("NodeAttribute");
  const ZnxString subType(Unique("Gizmo").c_str());
  mRegistered.push_back(std::string(type.CStr()) + "_" + subType.CStr());
  const ZnxClassId first = ZnxNativeObjectRoutines::ResolveNodeAttributeClass(type, subType, mManager);
  const ZnxClassId second = ZnxNativeObjectRoutines::ResolveNodeAttributeClass(type, subType, mManager);
  ASSERT_TRUE(first.IsValid());
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::string(first.GetName()), mRegistered.back());
  EXPECT_TRUE(first.Is(ZnxNodeAttribute::ClassId));
  ZnxObject* a = mManager->CreateObjectOfClass(first, "a", nullptr, nullptr);
  ZnxObject* b = mManager->CreateObjectOfClass(first, "b", nullptr, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->GetClassId(), b->GetClassId());

  // Known pairs and class names answer without registering anything.
  EXPECT_EQ(ZnxNativeObjectRoutines::ResolveNodeAttributeClass(type, "Null", mManager),
            mManager->FindClass("ZnxNull"));
  EXPECT_EQ(ZnxNativeObjectRoutines::ResolveNodeAttributeClass("Whatever", "ZnxLight", mManager),
            mManager->FindClass("ZnxLight"));
  // A legacy type without its class registered falls through to the later steps.
  const ZnxClassId legacy = ZnxNativeObjectRoutines::ResolveNodeAttributeClass(
      "WqZnxEnvironment", "", mManager);
  EXPECT_EQ(legacy, mManager->FindClassByFileType("WqZnxEnvironment", ""));
}

TEST_F(ObjectRoutinesTest, RuntimeClassesAreLimited) {
  const int32_t limit = ZnxNativeObjectRoutines::GetRuntimeClassLimit();
  ZnxNativeObjectRoutines::SetRuntimeClassLimit(0);
  const ZnxString subType(Unique("Flood").c_str());
  const ZnxClassId id = ZnxNativeObjectRoutines::ResolveNodeAttributeClass("NodeAttribute", subType, mManager);
  ZnxNativeObjectRoutines::SetRuntimeClassLimit(limit);
  EXPECT_EQ(id, ZnxNodeAttribute::ClassId);
  EXPECT_FALSE(mManager->FindClass((std::string("NodeAttribute_") + subType.CStr()).c_str()).IsValid());
}
