/*
 * Checks the object routines against a fresh manager per test: template application, the choice
 * between a class named by the file and the requested type, reference cloning, and the sharing and
 * capping of run-time classes. Each test records every class name it causes to be registered so
 * that teardown can unregister it. Template objects are destroyed before the manager that made
 * them. Names are made unique with the fixture's address so that tests do not see each other's
 * classes.
 */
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
    // Templates go first, while the manager that created their objects still exists.
    mTemplates.DestroyTemplates();
    // Names whose lookup fails are skipped, so a name recorded for a class the test never got
    // registered does no harm.
    for (const std::string& name : mRegistered) {
      const ZnxClassId id = mManager->FindClass(name.c_str());
      if (id.IsValid()) mManager->UnregisterClass(id);
    }
    mManager->Destroy();
  }
  // A class name no other test uses.
  std::string Unique(const char* base) {
    // Example: base "Gizmo" with the fixture at address 4096 gives "Gizmo4096".
    return std::string(base) + std::to_string(reinterpret_cast<uintptr_t>(this));
  }
  ZnxClassId Register(const std::string& name, const ZnxClassId& parent, ZnxObjectAllocator allocator) {
    // Recorded before registering, so teardown unregisters it even if a later assertion stops the
    // test.
    mRegistered.push_back(name);
    return mManager->RegisterClass(name.c_str(), parent, allocator);
  }

  ZnxManager* mManager = nullptr;
  ZnxNativePropertyTemplates mTemplates;
  std::vector<std::string> mRegistered;
};

}  // namespace

TEST_F(ObjectRoutinesTest, NewObjectTakesTheTemplateOfItsClass) {
  // Built the way ReadNativeDefinitions builds a template: created through the manager, then
  // unregistered and inserted under its class.
  ZnxNode* templ = ZnxNode::Create(mManager, "ZnxNode_TemplateObject");
  templ->FindProperty("Visibility").Set(0.25);
  // A property only the template has, to show that the template adds properties and does not only
  // copy values.
  ZnxProperty extra = ZnxProperty::Create(templ, ZnxNumberDT, "TemplateOnly", "");
  extra.Set(3.0);
  mManager->UnregisterObject(templ);
  mTemplates.Insert(ZnxNode::ClassId, templ);

  // No reference and an empty class name take the T::Create path, after which the ZnxNode template
  // applies.
  ZnxNode* node = GetOrCreateObject<ZnxNode>(mManager, "Arm", nullptr,
                                                                      mTemplates, "");
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->GetName(), "Arm");
  EXPECT_EQ(node->FindProperty("Visibility").Get<double>(), 0.25);
  EXPECT_EQ(node->FindProperty("TemplateOnly").Get<double>(), 3.0);
}

TEST_F(ObjectRoutinesTest, ClassNameChoosesTheClassWhenItFits) {
  const char* name = "wood";
  const std::string textureName = Unique("TextureDefinition");
  // Not registered: a plain file texture.
  ZnxFileTexture* plain = GetOrCreateObject<ZnxFileTexture>(
      mManager, name, nullptr, mTemplates, textureName.c_str());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetClassId(), ZnxFileTexture::ClassId);

  // Once the name names a class derived from ZnxFileTexture, CreateObjectOfClass makes the object
  // through it.
  const ZnxClassId derived = Register(textureName, ZnxFileTexture::ClassId, &ZnxFileTexture::Allocate);
  ZnxFileTexture* special = GetOrCreateObject<ZnxFileTexture>(
      mManager, name, nullptr, mTemplates, textureName.c_str());
  ASSERT_NE(special, nullptr);
  EXPECT_EQ(special->GetCreationClass(), derived);

  const std::string foreignName = Unique("NotATexture");
  Register(foreignName, ZnxNode::ClassId, &ZnxNode::Allocate);
  // Counted before the call, to show that the node created through the misfit class is destroyed
  // when the cast to ZnxFileTexture fails.
  const int32_t objects = mManager->GetObjectCount();
  EXPECT_EQ(GetOrCreateObject<ZnxFileTexture>(
                mManager, name, nullptr, mTemplates, foreignName.c_str()),
            nullptr);
  EXPECT_EQ(mManager->GetObjectCount(), objects);  // the misfit is not left behind
}

TEST_F(ObjectRoutinesTest, ReferencedObjectIsClonedUnderTheRecordName) {
  ZnxNode* referenced = ZnxNode::Create(mManager, "Original");
  referenced->FindProperty("Visibility").Set(0.5);
  ZnxNode* clone = GetOrCreateObject<ZnxNode>(
      mManager, "Instance", referenced, mTemplates, "");
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, referenced);
  EXPECT_STREQ(clone->GetName(), "Instance");
  EXPECT_STREQ(clone->GetInitialName(), "Instance");
  // The clone carries the original's value, not the class default.
  EXPECT_EQ(clone->FindProperty("Visibility").Get<double>(), 0.5);

  // A referenced object that is not a node is not cloned; a fresh node is made under the record's
  // name.
  ZnxFileTexture* other = ZnxFileTexture::Create(mManager, "tex");
  ZnxNode* fresh = GetOrCreateObject<ZnxNode>(mManager, "Fresh", other,
                                                                       mTemplates, "");
  ASSERT_NE(fresh, nullptr);
  EXPECT_STREQ(fresh->GetName(), "Fresh");
}

TEST_F(ObjectRoutinesTest, UnknownNodeAttributesShareOneRuntimeClass) {
  const ZnxString type("NodeAttribute");
  const ZnxString subType(Unique("Gizmo").c_str());
  // Pushed before the calls, so teardown removes the class even if an assertion fails.
  mRegistered.push_back(std::string(type.CStr()) + "_" + subType.CStr());
  const ZnxClassId first = FindOrRegisterNodeAttributeClassV7(mManager, subType.CStr());
  // The second call finds the class the first registered, so no second class is added and the
  // counter is not raised again.
  const ZnxClassId second = FindOrRegisterNodeAttributeClassV7(mManager, subType.CStr());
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
  EXPECT_EQ(FindOrRegisterNodeAttributeClassV7(mManager, "Null"),
            mManager->FindClass("ZnxNull"));
  // The type is unknown, but the sub-type names a node attribute class, so the sub-type step
  // answers.
  EXPECT_EQ(FindOrRegisterObjectClass<ZnxNodeAttribute>("Whatever", "ZnxLight", mManager),
            mManager->FindClass("ZnxLight"));
  // A legacy type without its class registered falls through to the later steps.
  const ZnxClassId legacy = FindOrRegisterObjectClass<ZnxObject>(
      "WqZnxEnvironment", "", mManager);
  mRegistered.push_back("WqZnxEnvironment_");
  EXPECT_EQ(legacy, mManager->FindClassByFileType("WqZnxEnvironment", ""));
  // Classes that are no scene content are never chosen by a file's text: a type named after
  // the importer class gets a run-time class of its own.
  const ZnxClassId notImporter = FindOrRegisterObjectClass<ZnxObject>("ZnxImporter", "", mManager);
  mRegistered.push_back("ZnxImporter_");
  ASSERT_TRUE(notImporter.IsValid());
  EXPECT_FALSE(notImporter.Is(mManager->FindClass("ZnxImporter")));
  // A class of the wrong base is not taken either.
  EXPECT_EQ(FindOrRegisterObjectClass<ZnxNodeAttribute>("NodeAttribute", "ZnxFileTexture", mManager),
            FindOrRegisterNodeAttributeClassV7(mManager, "ZnxFileTexture"));
  mRegistered.push_back("NodeAttribute_ZnxFileTexture");
  EXPECT_TRUE(FindOrRegisterNodeAttributeClassV7(mManager, "ZnxFileTexture").Is(ZnxNodeAttribute::ClassId));
}

TEST_F(ObjectRoutinesTest, RuntimeClassesAreLimited) {
  const int32_t limit = GetNativeRuntimeClassLimit();
  // With limit 0 the first fetch_add already reaches the cap.
  SetNativeRuntimeClassLimit(0);
  const ZnxString subType(Unique("Flood").c_str());
  const ZnxClassId id = FindOrRegisterNodeAttributeClassV7(mManager, subType.CStr());
  // Restored right after the call, so later tests run under the usual limit.
  SetNativeRuntimeClassLimit(limit);
  EXPECT_EQ(id, ZnxNodeAttribute::ClassId);
  // Nothing was registered, so no name is recorded for teardown.
  EXPECT_FALSE(mManager->FindClass((std::string("NodeAttribute_") + subType.CStr()).c_str()).IsValid());
}
