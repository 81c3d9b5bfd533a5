/*
 * Exercises a manager's lifetime and services through its public calls: set-up and release shared
 * by several managers, the three system libraries, the order of the object and document lists as
 * objects go, message emitters, translations, scene references, class registration and name
 * prefixes. Most tests use the ManagerTest fixture, which builds a fresh manager before each test
 * and destroys it afterwards. The ManagerPeriods tests make and destroy their own managers because
 * they check what happens as the first or last one comes and goes. ManagedTwin and its subclass
 * model objects whose destruction takes a partner along.
 */
#include "sdk/object/znx_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "sdk/foundation/znx_localization_manager.h"
#include "sdk/foundation/znx_log_listener.h"
#include "sdk/foundation/znx_message.h"
#include "sdk/foundation/znx_message_emitter.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_translation_table.h"
#include "sdk/object/znx_object.h"
#include "sdk/scene/znx_library.h"
#include "sdk/scene/znx_scene.h"

// An object that takes its partner down with it, as ownership rules can: a pass that
// destroys a collected set must notice that the partner is gone already.
class ManagedTwin : public ZnxObject {
  ZNX_OBJECT_DECLARE(ManagedTwin);

 public:
  ManagedTwin* mPartner = nullptr;
  // Both links are cleared before the partner is destroyed, so the partner's own Destruct finds
  // mPartner null and does not destroy this object back; without that, each twin would keep
  // destroying the other.
  void Destruct(bool recursive) override {
    ManagedTwin* partner = mPartner;
    mPartner = nullptr;
    if (partner) {
      partner->mPartner = nullptr;
      ZnxObject::Destroy(partner, false);
    }
    ZnxObject::Destruct(recursive);
  }

 protected:
  ManagedTwin(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
ZNX_OBJECT_IMPLEMENT(ManagedTwin)

class ManagedTwinChild : public ManagedTwin {
  ZNX_OBJECT_DECLARE(ManagedTwinChild);

 protected:
  ManagedTwinChild(ZnxManager* manager, const char* name) : ManagedTwin(manager, name) {}
};
ZNX_OBJECT_IMPLEMENT(ManagedTwinChild)

namespace {

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    ASSERT_NE(mManager, nullptr);
  }
  void TearDown() override {
    if (mManager) mManager->Destroy();
  }

  // Names in the manager's list order, read by index, so comparing them checks order as well as
  // membership.
  std::vector<std::string> ObjectNames() const {
    std::vector<std::string> names;
    for (int32_t i = 0; i < mManager->GetObjectCount(); ++i) {
      names.push_back(mManager->GetObject(i)->GetName());
    }
    return names;
  }

  ZnxManager* mManager = nullptr;
};

// Collects the raw text of each message it receives, in arrival order.
class Recorder : public ZnxMessageListener {
 public:
  void HandleMessage(ZnxMessage* message) override {
    ZnxString raw;
    message->GetString(ZnxLogMsg::kRawMessage, raw);
    mSeen.push_back(raw.CStr());
  }
  std::vector<std::string> mSeen;
};

}  // namespace

// A warning made while a manager lives reports its level as WARNING. Once the last manager is
// gone, the default manager is null, ZnxScene's class id turns invalid and the same warning reads
// LOG. A new manager restores all three.
TEST(ManagerPeriods, FirstManagerSetsUpAndLastReleases) {
  EXPECT_EQ(ZnxManager::GetDefaultManager(), nullptr);
  ZnxManager* first = ZnxManager::Create();
  ZnxManager* second = ZnxManager::Create();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(ZnxManager::GetDefaultManager(), first);
  EXPECT_TRUE(second->FindClass("ZnxScene").IsValid());
  EXPECT_EQ(second->FindClassByFileType("Scene", nullptr), ZnxScene::ClassId);
  ZnxLogMsg* warning = ZnxLogMsg::CreateWarning("w");
  EXPECT_STREQ(warning->GetLevelName(), "WARNING");

  first->Destroy();
  EXPECT_TRUE(second->FindClass("ZnxScene").IsValid());  // the registries live on
  second->Destroy();
  EXPECT_EQ(ZnxManager::GetDefaultManager(), nullptr);
  EXPECT_STREQ(warning->GetLevelName(), "LOG");
  EXPECT_FALSE(ZnxScene::ClassId.IsValid());

  ZnxManager* third = ZnxManager::Create();
  EXPECT_EQ(ZnxManager::GetDefaultManager(), third);
  EXPECT_EQ(third->FindClass("ZnxScene"), ZnxScene::ClassId);
  EXPECT_TRUE(ZnxScene::ClassId.IsValid());
  EXPECT_STREQ(warning->GetLevelName(), "WARNING");
  warning->Destroy();
  third->Destroy();
}

// The three libraries are system objects. Root is the parent of the other two and has none of its
// own, and they are the only documents of a new manager.
TEST_F(ManagerTest, VersionsAndLibraries) {
  EXPECT_STREQ(ZnxManager::GetVersion(false), "2017.1");
  EXPECT_STREQ(ZnxManager::GetVersion(true), "2017.1 Release (244961)");
  int32_t major = 0, minor = 0, revision = -1;
  ZnxManager::GetFileFormatVersion(major, minor, revision);
  EXPECT_EQ(major * 100 + minor * 10 + revision, 750);

  ZnxLibrary* root = mManager->GetRootLibrary();
  ZnxLibrary* system = mManager->GetSystemLibrary();
  ZnxLibrary* user = mManager->GetUserLibrary();
  ASSERT_TRUE(root && system && user);
  EXPECT_STREQ(root->GetName(), "Znx Libraries");
  EXPECT_STREQ(system->GetName(), "Znx System Libraries");
  EXPECT_STREQ(user->GetName(), "Znx User   Libraries");
  for (ZnxLibrary* library : {root, system, user}) {
    EXPECT_TRUE(library->GetObjectFlag(ZnxObject::eSystem));
  }
  EXPECT_EQ(system->GetParentLibrary(), root);
  EXPECT_EQ(user->GetParentLibrary(), root);
  EXPECT_EQ(root->GetParentLibrary(), nullptr);
  EXPECT_EQ(mManager->GetDocumentCount(), 3);
}

// A destroyed object leaves the manager's list wherever it stood; the others keep their order.
TEST_F(ManagerTest, DestroyedObjectsLeaveTheListWhereverTheyStand) {
  // Destroying front to back, back to front and in mixed order tests removal at the head, the tail
  // and the middle. Each round makes four fresh objects, and the previous round destroyed all of
  // its own, so the list starts empty.
  const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {3, 2, 1, 0}, {2, 0, 3, 1}};
  for (const std::vector<int>& order : orders) {
    ZnxObject* objects[4];
    std::vector<std::string> left;
    for (int i = 0; i < 4; ++i) {
      left.push_back(std::string(1, char('a' + i)));
      objects[i] = ZnxObject::Create(mManager, left.back().c_str());
    }
    // The expected list loses just the destroyed name: with order {2, 0, 3, 1} it goes a b d, then
    // b d, then b, then empty.
    for (int i : order) {
      objects[i]->Destroy();
      left.erase(std::find(left.begin(), left.end(), std::string(1, char('a' + i))));
      EXPECT_EQ(ObjectNames(), left);
    }
  }
}

// Of five plain objects, b and d are flagged system and are the only ones expected to survive
// DestroyNonSystemObjects.
TEST_F(ManagerTest, DestroyNonSystemObjectsKeepsSystemOnesReversed) {
  ZnxObject* objects[5];
  for (int i = 0; i < 5; ++i) {
    objects[i] = ZnxObject::Create(mManager, std::string(1, char('a' + i)).c_str());
  }
  objects[1]->SetObjectFlag(ZnxObject::eSystem, true);
  objects[3]->SetObjectFlag(ZnxObject::eSystem, true);
  // A system object that a doomed scene owns goes down with the scene.
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  ZnxObject* held = ZnxObject::Create(scene, "held");
  held->SetObjectFlag(ZnxObject::eSystem, true);

  mManager->DestroyNonSystemObjects();
  // The scene's teardown is a batch, which leaves both lists in address order; reversed, the
  // kept objects and libraries run from the highest address down, wherever the heap put them.
  auto highestFirst = [](std::vector<ZnxObject*> kept) {
    std::sort(kept.begin(), kept.end(), std::greater<ZnxObject*>());
    return kept;
  };
  // Only the two system objects are expected, so the list must hold exactly two names, the higher
  // address first.
  const std::vector<ZnxObject*> objectsKept = highestFirst({objects[1], objects[3]});
  EXPECT_EQ(ObjectNames(), (std::vector<std::string>{objectsKept[0]->GetName(),
                                                     objectsKept[1]->GetName()}));
  // The libraries stay, in reverse order.
  ASSERT_EQ(mManager->GetDocumentCount(), 3);
  const std::vector<ZnxObject*> librariesKept = highestFirst(
      {mManager->GetRootLibrary(), mManager->GetSystemLibrary(), mManager->GetUserLibrary()});
  EXPECT_EQ(mManager->GetDocument(0), librariesKept[0]);
  EXPECT_EQ(mManager->GetDocument(2), librariesKept[2]);
}

// Setting null swaps in a new emitter that takes over the old one's listeners in their order.
// Setting a caller's emitter moves them again, and setting the current one a second time leaves
// its two listeners as they are.
TEST_F(ManagerTest, ReplacingTheEmitterCarriesItsListeners) {
  Recorder a, b;
  ZnxMessageEmitter& first = *mManager->GetMessageEmitter();
  EXPECT_EQ(mManager->GetMessageEmitter(), &first);
  first.AddListener(&a);
  first.AddListener(&b);
  EXPECT_TRUE(mManager->SetMessageEmitter(nullptr));
  ZnxMessageEmitter& second = *mManager->GetMessageEmitter();
  ASSERT_EQ(second.GetListenerCount(), 2);
  EXPECT_EQ(second.GetListener(0), &a);
  EXPECT_EQ(second.GetListener(1), &b);

  auto* mine = ZnxNew<ZnxMessageEmitter>();
  EXPECT_TRUE(mManager->SetMessageEmitter(mine));
  EXPECT_EQ(mManager->GetMessageEmitter(), mine);
  EXPECT_TRUE(mManager->SetMessageEmitter(mine));  // the current one: nothing happens
  EXPECT_EQ(mine->GetListenerCount(), 2);

  ZnxObject* object = ZnxObject::Create(mManager, "o");
  // Both recorders must see the object's message, which travels through the emitter set last.
  object->EmitMessage(ZnxLogMsg::CreateInfo("hello"));
  EXPECT_EQ(a.mSeen, std::vector<std::string>{"hello"});
  EXPECT_EQ(b.mSeen, std::vector<std::string>{"hello"});
}

// Without tables, TranslateText returns the default text, or the id itself when the default is
// null, and no language can be set.
TEST_F(ManagerTest, TranslatesThroughRegisteredLocalizations) {
  EXPECT_STREQ(mManager->TranslateText("id", "default"), "default");
  EXPECT_STREQ(mManager->TranslateText("id", nullptr), "id");
  EXPECT_FALSE(mManager->SetLanguage("fr"));

  ZnxTestFolder folder;
  ZnxTranslationTable* table = ZnxTranslationTable::Create("fr");
  ASSERT_TRUE(table->AddEntry("greeting", "Hello", "Bonjour"));
  // Named from the prefix APP and the language fr, the two that let the french localization below
  // find this table in the folder.
  ASSERT_TRUE(table->WriteXliff(folder.Sub("APP-fr.xlf").c_str()));
  ZnxTranslationTable::Destroy(table);
  ZnxFree(table);

  ZnxLocalizationManager* french = ZnxLocalizationManager::Create();
  french->SetFolder(folder.Path());
  french->SetPrefix("APP");
  ZnxLocalizationManager* empty = ZnxLocalizationManager::Create();
  // Registration returns each table's position: 0 for the first, 1 for the second.
  EXPECT_EQ(mManager->AddTranslationTable(empty), 0);
  EXPECT_EQ(mManager->AddTranslationTable(french), 1);
  EXPECT_FALSE(mManager->SetLanguage("fr"));  // the empty one cannot switch
  mManager->RemoveTranslationTable(empty);
  EXPECT_TRUE(mManager->SetLanguage("fr"));
  EXPECT_STREQ(mManager->TranslateText("greeting", "x"), "Bonjour");
  EXPECT_STREQ(mManager->TranslateText("unknown", "x"), "x");
  mManager->RemoveTranslationTable(french);
  // With no table left, lookup falls back to the id because the default is null.
  EXPECT_STREQ(mManager->TranslateText("greeting", nullptr), "greeting");
  ZnxLocalizationManager::Destroy(french);
  ZnxLocalizationManager::Destroy(empty);
}

// Keeping a scene reference flags the object system, so DestroyNonSystemObjects spares it.
// Releasing clears the flag, removing succeeds only once, and a position past the end gives null.
TEST_F(ManagerTest, SceneReferencesAreSystemObjectsWhileKept) {
  ZnxObject* reference = ZnxObject::Create(mManager, "ref");
  EXPECT_EQ(mManager->AddSceneReference(reference), 0);
  EXPECT_TRUE(reference->GetObjectFlag(ZnxObject::eSystem));
  EXPECT_EQ(mManager->GetSceneReferenceCount(), 1);
  EXPECT_EQ(mManager->GetSceneReference(0), reference);
  mManager->DestroyNonSystemObjects();
  EXPECT_EQ(ObjectNames(), std::vector<std::string>{"ref"});
  EXPECT_TRUE(mManager->ReleaseSceneReference(reference));
  EXPECT_FALSE(reference->GetObjectFlag(ZnxObject::eSystem));
  EXPECT_TRUE(mManager->RemoveSceneReference(reference));
  EXPECT_FALSE(mManager->RemoveSceneReference(reference));
  EXPECT_EQ(mManager->GetSceneReference(0), nullptr);
}

TEST_F(ManagerTest, UnregisteringAClassDestroysItsObjectsOnce) {
  mManager->RegisterClass("Twin", ZnxObject::ClassId, &ManagedTwin::Allocate, nullptr,
                          nullptr, &ManagedTwin::ClassId);
  mManager->RegisterClass("TwinChild", ManagedTwin::ClassId, &ManagedTwinChild::Allocate, "Twin",
                          "Child", &ManagedTwinChild::ClassId);
  ZnxObject* bystander = ZnxObject::Create(mManager, "bystander");
  ManagedTwin* a = ManagedTwin::Create(mManager, "a");
  ManagedTwinChild* b = ManagedTwinChild::Create(mManager, "b");
  ManagedTwin* c = ManagedTwin::Create(mManager, "c");
  a->mPartner = b;
  b->mPartner = a;
  ASSERT_EQ(mManager->GetObjectCount(), 4);
  const int32_t classes = mManager->GetRegisteredClassCount();

  // Both twins are collected; destroying the first takes the second with it.
  mManager->UnregisterClass(ManagedTwin::ClassId);
  // Unregistering Twin destroys a, b and c but not the bystander. b, already destroyed along with
  // its partner a, must not be destroyed again, and only the one class leaves the registry.
  EXPECT_EQ(ObjectNames(), std::vector<std::string>{"bystander"});
  EXPECT_FALSE(mManager->FindClass("Twin").IsValid());
  EXPECT_EQ(mManager->GetRegisteredClassCount(), classes - 1);
  EXPECT_FALSE(ManagedTwin::ClassId.IsValid());
  (void)c;
  (void)bystander;
  // TwinChild stays registered until here, as the count dropping by one shows; unregistering it
  // also drops its file type.
  mManager->UnregisterClass(ManagedTwinChild::ClassId);
  EXPECT_FALSE(mManager->FindClassByFileType("Twin", "Child").IsValid());
}

// GetNextClass from an invalid id starts the walk, and the guard caps it at 1000 steps so a cycle
// cannot hang the test.
TEST_F(ManagerTest, ClassesWalkInNameOrder) {
  std::vector<std::string> names;
  int32_t guard = 0;
  for (ZnxClassId id = mManager->GetNextClass(ZnxClassId()); id.IsValid() && guard++ < 1000;
       id = mManager->GetNextClass(id)) {
    names.push_back(id.GetName());
  }
  ASSERT_EQ(static_cast<int32_t>(names.size()), mManager->GetRegisteredClassCount());
  // Strictly increasing names show name order and that no class appears twice.
  for (size_t i = 1; i < names.size(); ++i) EXPECT_LT(names[i - 1], names[i]);

  // A record that is not the registered one of its name has no successor.
  ZnxClassId stray("ZnxScene", ZnxClassId(), nullptr, nullptr, nullptr);
  EXPECT_FALSE(mManager->GetNextClass(stray).IsValid());
  stray.Destroy();
  // A record entered under its name a second time is found, and freed once at the end.
  ZnxClassId extra("ZzExtra", ZnxObject::ClassId, nullptr, "Extra", nullptr);
  EXPECT_TRUE(mManager->AddClassToRegistry(extra));
  // An invalid id is refused.
  EXPECT_FALSE(mManager->AddClassToRegistry(ZnxClassId()));
  EXPECT_EQ(mManager->FindClass("ZzExtra"), extra);
  // Entering a record in the registry makes it findable by name but not by its file type.
  EXPECT_FALSE(mManager->FindClassByFileType("Extra", nullptr).IsValid());
}

// A class registered without an allocator cannot make objects. Giving it ManagedTwin's allocator
// returns the same id, and the object it makes reports that id, not ManagedTwin's, as its creation
// class.
TEST_F(ManagerTest, OverridingAnAllocatorKeepsTheClass) {
  const ZnxClassId id = mManager->RegisterClass("Plain", ZnxObject::ClassId, nullptr);
  EXPECT_EQ(mManager->CreateObjectOfClass(id, "none", nullptr, nullptr), nullptr);
  EXPECT_EQ(mManager->OverrideClassAllocator(id, &ManagedTwin::Allocate), id);
  ZnxObject* made = mManager->CreateObjectOfClass(id, "made", nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetCreationClass(), id);
}

// The prefix replaces the text up to and including the first ::, or is added when there is none. A
// null or empty prefix only strips, and a null name, or a name that is only a prefix, yields empty
// text. out starts as stale to show that each call overwrites it.
TEST(ZnxPrefixObjectName, ReplacesTheFirstPrefix) {
  const struct {
    const char* prefix;
    const char* name;
    const char* expected;
  } cases[] = {
      {"Model::", "Old::Cube", "Model::Cube"}, {"Model::", "Cube", "Model::Cube"},
      {"", "Old::Cube", "Cube"},               {nullptr, "Cube", "Cube"},
      {"Model::", "Old::", ""},                {"Model::", "a::b::c", "Model::b::c"},
      {"Model::", nullptr, ""},
  };
  for (const auto& c : cases) {
    ZnxString out("stale");
    ZnxPrefixObjectName(out, c.prefix, c.name);
    EXPECT_STREQ(out.CStr(), c.expected) << (c.name ? c.name : "(null)");
  }
}

TEST(ManagerPeriods, CreateReportsAManagerThatCouldNotBeBuilt) {
  ZnxManager* first = ZnxManager::Create();
  ASSERT_NE(first, nullptr);
  // Without a library allocator a second manager cannot make its libraries: it is taken
  // down again and the caller learns of it.
  first->OverrideClassAllocator(ZnxLibrary::ClassId, nullptr);
  EXPECT_EQ(ZnxManager::Create(), nullptr);
  // Restoring the allocator lets the next manager build its libraries.
  first->OverrideClassAllocator(ZnxLibrary::ClassId, &ZnxLibrary::Allocate);
  ZnxManager* second = ZnxManager::Create();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->GetUserLibrary(), nullptr);
  second->Destroy();
  first->Destroy();
  EXPECT_EQ(ZnxManager::GetDefaultManager(), nullptr);
}
