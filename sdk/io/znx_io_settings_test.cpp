/*
 * Tests ZnxIOSettings against a small hand-built tree in the shape of the real one. The tests
 * cover path lookup, typed getters and setters with fallbacks, enumeration editing, flags, labels
 * and UI languages, XML writing and reading, presets in the documents folder, motion timing
 * records and keeping instances apart. The fixture registers the class when the class table lacks
 * it, keeps the data types in members and fills the settings through Build. Tests call Build again
 * on second or fresh objects, so a file written from one tree can be read into an identical one.
 * TearDown destroys the manager.
 */
#include "sdk/io/znx_io_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "sdk/foundation/znx_comma_locale_test_support.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "platform/scoped_environment.h"

namespace {

// A settings object with a small tree in the shape of the real one.
class IOSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    // Until the SDK's class table lists the settings class, the test registers it.
    if (!ZnxIOSettings::ClassId.IsValid())
      mManager->RegisterClass("ZnxIOSettings", ZnxObject::ClassId, &ZnxIOSettings::Allocate,
                              nullptr, nullptr, &ZnxIOSettings::ClassId);
    // Kept in members so Build can run on objects other than the fixture's own.
    mBool = ZnxBoolDT;
    mInteger = ZnxIntegerDT;
    mNumber = ZnxNumberDT;
    mText = ZnxWqStringDT;
    mEnum = ZnxEnumDT;
    mTime = ZnxTimeDT;
    mSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
    ASSERT_NE(mSettings, nullptr);
    Build(mSettings);
  }
  void TearDown() override { mManager->Destroy(); }

  // Builds Import with IncludeGrp|Animation and an AdvOptGrp. That group holds CacheSize limited
  // to 0..1024, Scale, Name, a three-item MergeMode, Start, a Password that is not saved and a
  // hidden, not-saved Cache group.
  void Build(ZnxIOSettings* s) {
    ZnxProperty import = s->AddTopGroup("Import", mText, "Import");
    ZnxProperty include = s->AddPropertyGroup(import, "IncludeGrp", mText, "Include");
    bool on = true;
    s->AddProperty(include, "Animation", mBool, "Animation", &on);
    ZnxProperty adv = s->AddPropertyGroup(import, "AdvOptGrp", mText, "");
    int32_t cache = 8;
    double lo = 0, hi = 1024;
    s->AddPropertyWithLimits(adv, "CacheSize", mInteger, "Cache size", &cache, &lo, &hi);
    double scale = 0.1;
    s->AddProperty(adv, "Scale", mNumber, "Scale", &scale);
    ZnxString name("scene");
    s->AddProperty(adv, "Name", mText, "Name", &name);
    ZnxProperty merge = s->AddProperty(adv, "MergeMode", mEnum, "Merge");
    merge.AddEnumValue("Add");
    merge.AddEnumValue("Merge");
    merge.AddEnumValue("Update");
    int32_t one = 1;
    // Selects index 1, so MergeMode starts on "Merge".
    merge.Set(&one, 10);
    ZnxTime start(ZnxTime::kOneSecond * 2);
    s->AddProperty(adv, "Start", mTime, "Start", &start);
    ZnxString secret("hunter2");
    // The two trailing flags keep Password visible but out of any saved file; the XML tests rely
    // on its value never being written.
    s->AddProperty(adv, "Password", mText, "Password", &secret, true, false);
    // The Cache group is hidden and not saved, so its Folder child must stay out of saved files
    // too.
    ZnxProperty hidden = s->AddPropertyGroup(adv, "Cache", mText, "Cache", false, false);
    s->AddProperty(hidden, "Folder", mText, "Folder", &name);
  }

  ZnxManager* mManager = nullptr;
  ZnxIOSettings* mSettings = nullptr;
  ZnxDataType mBool, mInteger, mNumber, mText, mEnum, mTime;
};

// Lookup rules: the root's name resolves to the root, a path may begin with it, a trailing
// separator, wrong case, an unknown middle name or a null path give an invalid property, and
// FindOption resolves relative to any given property.
TEST_F(IOSettingsTest, AddressingByPath) {
  EXPECT_EQ(mManager->FindClass("ZnxIOSettings"), ZnxIOSettings::ClassId);
  EXPECT_EQ(ZnxIOSettings::ClassId.GetParent(), ZnxObject::ClassId);
  EXPECT_TRUE(mSettings->GetObjectFlag(ZnxObject::eSystem));
  ZnxProperty root = mSettings->GetRootProperty();
  EXPECT_EQ(mSettings->GetOption("IOSRoot"), root);
  ZnxProperty import = mSettings->GetOption("Import");
  ASSERT_TRUE(import.IsValid());
  EXPECT_EQ(mSettings->GetOption("IOSRoot|Import"), import);
  EXPECT_FALSE(mSettings->GetOption("IOSRoot|").IsValid());
  EXPECT_FALSE(mSettings->GetOption("import").IsValid()) << "names compare with letter case";
  EXPECT_FALSE(mSettings->GetOption("Import|Nothing|Animation").IsValid());
  EXPECT_FALSE(mSettings->GetOption(nullptr).IsValid());
  EXPECT_EQ(ZnxIOSettings::FindOption(import, "IncludeGrp|Animation"),
            mSettings->GetOption("Import|IncludeGrp|Animation"));
  EXPECT_TRUE(root.HasFlag(ZnxPropertyFlags::eUIGroup | ZnxPropertyFlags::eUIHidden));
  EXPECT_TRUE(import.HasFlag(ZnxPropertyFlags::eUIGroup));
}

// Each typed getter returns the stored value when the option exists, so each fallback is chosen to
// differ from it.
TEST_F(IOSettingsTest, TypedAccessWithDefaults) {
  EXPECT_TRUE(mSettings->GetBoolProp("Import|IncludeGrp|Animation", false));
  EXPECT_EQ(mSettings->GetIntProp("Import|AdvOptGrp|CacheSize", 0), 8);
  EXPECT_EQ(mSettings->GetDoubleProp("Import|AdvOptGrp|Scale", 0), 0.1);
  EXPECT_STREQ(mSettings->GetStringProp("Import|AdvOptGrp|Name", "").CStr(), "scene");
  EXPECT_EQ(mSettings->GetTimeProp("Import|AdvOptGrp|Start", ZnxTime()).Get(), 2 * ZnxTime::kOneSecond);
  EXPECT_EQ(mSettings->GetEnumProp("Import|AdvOptGrp|MergeMode", -1), 1);

  EXPECT_TRUE(mSettings->SetIntProp("Import|AdvOptGrp|CacheSize", 64));
  EXPECT_EQ(mSettings->GetIntProp("Import|AdvOptGrp|CacheSize", 0), 64);
  EXPECT_TRUE(mSettings->SetStringProp("Import|AdvOptGrp|Name", "other"));
  EXPECT_STREQ(mSettings->GetStringProp("Import|AdvOptGrp|Name", "").CStr(), "other");

  // Missing options: defaults, false, and nothing created.
  const char* missing = "Import|IncludeGrp|Missing";
  // Fallback true differs from the default false a wrong type or a missing option could produce,
  // so the missing option must hand back the given fallback.
  EXPECT_TRUE(mSettings->GetBoolProp(missing, true));
  EXPECT_FALSE(mSettings->SetBoolProp(missing, true));
  EXPECT_FALSE(mSettings->SetDoubleProp(missing, 1.0));
  EXPECT_FALSE(mSettings->SetFlag(missing, ZnxPropertyFlags::eUIHidden, true));
  EXPECT_EQ(mSettings->GetIntProp(missing, 77), 77);
  EXPECT_STREQ(mSettings->GetStringProp(missing, "dflt").CStr(), "dflt");
  EXPECT_FALSE(mSettings->GetOption(missing).IsValid());
}

// Enumeration lookups: SetEnumProp by name ignores case, GetEnumIndex matches case unless its
// static form is asked to ignore it, and an unmatched name leaves the selection as it was.
TEST_F(IOSettingsTest, Enumerations) {
  const char* path = "Import|AdvOptGrp|MergeMode";
  EXPECT_STREQ(mSettings->GetEnumAsString(path, "none").CStr(), "Merge");
  EXPECT_STREQ(mSettings->GetEnumAsString("Import|Missing", "none").CStr(), "none");
  mSettings->SetEnumProp(path, "UPDATE");
  EXPECT_EQ(mSettings->GetEnumProp(path, -1), 2) << "selection ignores letter case";
  EXPECT_EQ(mSettings->GetEnumIndex(path, "UPDATE"), -1) << "the index lookup does not";
  EXPECT_EQ(mSettings->GetEnumIndex(path, "Update"), 2);
  ZnxProperty option = mSettings->GetOption(path);
  EXPECT_EQ(ZnxIOSettings::GetEnumIndex(option, "update", true), 2);
  EXPECT_TRUE(ZnxIOSettings::IsEnumExist(option, "mErGe"));
  mSettings->SetEnumProp(path, "nothing");
  EXPECT_EQ(mSettings->GetEnumProp(path, -1), 2) << "no match changes nothing";

  // Removing another item keeps the index number; removing the selected one selects 0.
  mSettings->RemoveEnumPropValue(path, "add");
  EXPECT_EQ(mSettings->GetEnumProp(path, -1), 2);
  EXPECT_EQ(option.GetEnumCount(), 2);
  // Index 1 is now "Update"; removing it by a name in other case drops the selection to 0, which
  // is "Merge".
  mSettings->SetEnumProp(path, 1);
  mSettings->RemoveEnumPropValue(path, "UPDATE");
  EXPECT_EQ(mSettings->GetEnumProp(path, -1), 0);
  EXPECT_STREQ(mSettings->GetEnumAsString(path, "").CStr(), "Merge");

  // Emptying removes every item; GetEnumAsString then returns its fallback, and a missing path
  // reports false.
  EXPECT_TRUE(mSettings->EmptyEnumProp(path));
  EXPECT_EQ(option.GetEnumCount(), 0);
  EXPECT_STREQ(mSettings->GetEnumAsString(path, "none").CStr(), "none");
  EXPECT_FALSE(mSettings->EmptyEnumProp("Import|Missing"));
}

TEST_F(IOSettingsTest, FlagsLabelsAndLanguages) {
  ZnxProperty adv = mSettings->GetOption("Import|AdvOptGrp");
  ZnxProperty cache = mSettings->GetOption("Import|AdvOptGrp|CacheSize");
  // The first call sets eUIHidden on the group and its child; the second clears it on the group
  // alone, leaving CacheSize hidden.
  mSettings->SetVisible(adv, true, false);
  EXPECT_TRUE(adv.HasFlag(ZnxPropertyFlags::eUIHidden));
  EXPECT_TRUE(cache.HasFlag(ZnxPropertyFlags::eUIHidden));
  mSettings->SetVisible(adv, false, true);
  EXPECT_FALSE(adv.HasFlag(ZnxPropertyFlags::eUIHidden));
  EXPECT_TRUE(cache.HasFlag(ZnxPropertyFlags::eUIHidden));
  EXPECT_TRUE(mSettings->SetFlag("Import|AdvOptGrp|CacheSize", ZnxPropertyFlags::eUIDisabled, true));
  EXPECT_TRUE(cache.HasFlag(ZnxPropertyFlags::eUIDisabled));

  // Label 0 starts as the label, or the name when the label is empty.
  EXPECT_STREQ(mSettings->GetLocalizedLabel(cache), "Cache size");
  ZnxProperty bare = mSettings->AddPropertyGroup(adv, "Bare", mText, "");
  EXPECT_STREQ(mSettings->GetLocalizedLabel(bare), "Bare");
  // The UI info holds six labels, one per language index, picked by SetUILanguage; an empty entry
  // falls back to label 0.
  ZnxIOUIInfo* info = mSettings->GetUIInfo(cache);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->mLabels.GetCount(), 6);
  info->mLabels.SetTextAt(1, "Cachegröße");
  mSettings->SetUILanguage(1);
  EXPECT_STREQ(mSettings->GetLocalizedLabel(cache), "Cachegröße");
  mSettings->SetUILanguage(2);
  EXPECT_STREQ(mSettings->GetLocalizedLabel(cache), "Cache size") << "falls back to label 0";
  // The new label shows both through the localized label and the property's own label.
  mSettings->SetLabel(cache, "Buffer");
  EXPECT_STREQ(mSettings->GetLocalizedLabel(cache), "Buffer");
  EXPECT_STREQ(cache.GetLabel().CStr(), "Buffer");
  // The root has no UI info record.
  EXPECT_EQ(mSettings->GetUIInfo(mSettings->GetRootProperty()), nullptr);

  // LANG decides the index: English 0, German 1, French 2 (also without an encoding suffix),
  // Japanese 3, Korean 4, Simplified Chinese 5; Traditional Chinese, Portuguese and an unset LANG
  // fall back to 0 under the same key.
  struct Case {
    const char* lang;
    int32_t index;
  } cases[] = {{"en_US.UTF-8", 0}, {"de_DE.UTF-8", 1}, {"fr_CA", 2}, {"ja_JP", 3},
               {"ko_KR.UTF-8", 4}, {"zh_CN.UTF-8", 5}, {"zh_TW", 0}, {"pt_BR", 0}, {nullptr, 0}};
  for (const auto& c : cases) {
    ScopedEnvironment lang("LANG", c.lang);
    EXPECT_EQ(ZnxIOSettings::GetLanguageFromRegistry("Software\\Vendor"), c.index)
        << (c.lang ? c.lang : "(unset)");
  }
  // Descriptions exist for merge modes 0 through 2; index 3 gives nullptr.
  EXPECT_STREQ(ZnxIOSettings::GetMergeModeDescription(0), "Adds content to the scene.");
  EXPECT_STREQ(ZnxIOSettings::GetMergeModeDescription(2),
               "Updates only animation on matching objects in the scene.");
  EXPECT_EQ(ZnxIOSettings::GetMergeModeDescription(3), nullptr);
}

// Adding an existing name returns the option already there, and the hidden request is applied to
// it; an invalid parent gives an invalid property.
TEST_F(IOSettingsTest, AddingAnExistingNameReturnsTheOption) {
  ZnxProperty adv = mSettings->GetOption("Import|AdvOptGrp");
  int32_t other = 99;
  ZnxProperty again = mSettings->AddProperty(adv, "CacheSize", mInteger, "x", &other, false);
  EXPECT_EQ(again, mSettings->GetOption("Import|AdvOptGrp|CacheSize"));
  EXPECT_TRUE(again.HasFlag(ZnxPropertyFlags::eUIHidden));
  EXPECT_FALSE(mSettings->AddProperty(ZnxProperty(), "x", mInteger, "x").IsValid());
}

// Changes an option of every type, adds and selects a fourth enum item, disables Scale and changes
// Password, then writes the file and reads it into a freshly built tree.
TEST_F(IOSettingsTest, XmlRoundTripRestoresValuesFlagsAndEnumerations) {
  ZnxTestFolder dir;
  std::string path = dir.Sub("settings.xml");
  mSettings->SetBoolProp("Import|IncludeGrp|Animation", false);
  mSettings->SetIntProp("Import|AdvOptGrp|CacheSize", 512);
  const double third = 1.0 / 3.0;
  mSettings->SetDoubleProp("Import|AdvOptGrp|Scale", third);
  mSettings->SetStringProp("Import|AdvOptGrp|Name", "a \"quoted\" <name> & more");
  mSettings->SetTimeProp("Import|AdvOptGrp|Start", ZnxTime(ZnxTime::kOneSecond * 5));
  ZnxProperty merge = mSettings->GetOption("Import|AdvOptGrp|MergeMode");
  merge.AddEnumValue("Extra");
  mSettings->SetEnumProp("Import|AdvOptGrp|MergeMode", 3);
  mSettings->SetFlag("Import|AdvOptGrp|Scale", ZnxPropertyFlags::eUIDisabled, true);
  mSettings->SetStringProp("Import|AdvOptGrp|Password", "changed secret");
  ASSERT_TRUE(mSettings->WriteXMLFile(path.c_str()));

  std::string xml = dir.ReadFile(path);
  EXPECT_EQ(xml.find("secret"), std::string::npos) << "a not-saved option never reaches the file";
  EXPECT_EQ(xml.find("hunter2"), std::string::npos);
  EXPECT_EQ(xml.find("<Folder"), std::string::npos) << "nor anything below a not-saved group";
  EXPECT_NE(xml.find("<IOSRoot"), std::string::npos);
  // 1/3 is written with 17 significant digits, which is enough for the read-back double to equal
  // the original exactly.
  EXPECT_NE(xml.find("v=\"0.33333333333333331\""), std::string::npos) << "17 digits";

  ZnxIOSettings* fresh = ZnxIOSettings::Create(mManager, "IOSRoot");
  Build(fresh);
  // The fresh tree comes from Build, so every saved path has an option to land in.
  ASSERT_TRUE(fresh->ReadXMLFile(path.c_str()));
  EXPECT_FALSE(fresh->GetBoolProp("Import|IncludeGrp|Animation", true));
  EXPECT_EQ(fresh->GetIntProp("Import|AdvOptGrp|CacheSize", 0), 512);
  EXPECT_EQ(fresh->GetDoubleProp("Import|AdvOptGrp|Scale", 0), third) << "exactly";
  EXPECT_STREQ(fresh->GetStringProp("Import|AdvOptGrp|Name", "").CStr(), "a \"quoted\" <name> & more");
  EXPECT_EQ(fresh->GetTimeProp("Import|AdvOptGrp|Start", ZnxTime()).Get(), 5 * ZnxTime::kOneSecond);
  EXPECT_STREQ(fresh->GetEnumAsString("Import|AdvOptGrp|MergeMode", "").CStr(), "Extra");
  EXPECT_EQ(fresh->GetOption("Import|AdvOptGrp|MergeMode").GetEnumCount(), 4);
  EXPECT_TRUE(fresh->GetOption("Import|AdvOptGrp|Scale").HasFlag(ZnxPropertyFlags::eUIDisabled));
  // Build's Password value survives because the file carries no Password element.
  EXPECT_STREQ(fresh->GetStringProp("Import|AdvOptGrp|Password", "").CStr(), "hunter2")
      << "the not-saved option keeps its own value";
  double limit = 0;
  ZnxProperty cache = fresh->GetOption("Import|AdvOptGrp|CacheSize");
  ASSERT_TRUE(cache.HasLimit(2));
  cache.GetLimit(2, &limit, 12);
  EXPECT_EQ(limit, 1024);
}

// The file mixes known and unknown options, an out-of-range integer and a gapped enumeration list.
TEST_F(IOSettingsTest, ReadingNeverCreatesOptions) {
  ZnxTestFolder dir;
  std::string path = dir.WriteFile("s.xml",
      "<?xml version=\"1.0\"?>\n"
      "<IOSRoot lbENU=\"Root label\">\n"
      " <Import>\n"
      "  <Unknown dt=\"Bool\" v=\"1\"><Animation dt=\"Bool\" v=\"0\"/></Unknown>\n"
      "  <IncludeGrp><Animation dt=\"Bool\" v=\"0\" UIH=\"1\" lbENU=\"Anim\"/>\n"
      "   <New dt=\"WqString\" v=\"x\"/></IncludeGrp>\n"
      "  <AdvOptGrp>\n"
      "   <CacheSize dt=\"Integer\" v=\"2147483648999\" min=\"-5\"/>\n"
      "   <MergeMode dt=\"Enum\" v=\"42\" enumItem_0=\"add\" enumItem_1=\"New\" enumItem_3=\"Skipped\"/>\n"
      "   <Name v=\"untyped is text\"/>\n"
      "  </AdvOptGrp>\n"
      " </Import>\n"
      "</IOSRoot>\n");
  ASSERT_TRUE(mSettings->ReadXMLFile(path.c_str()));
  ZnxProperty animation = mSettings->GetOption("Import|IncludeGrp|Animation");
  EXPECT_FALSE(mSettings->GetBoolProp("Import|IncludeGrp|Animation", true));
  EXPECT_TRUE(animation.HasFlag(ZnxPropertyFlags::eUIHidden));
  EXPECT_STREQ(mSettings->GetLocalizedLabel(animation), "Anim");
  // The Unknown group and the Animation inside it, like New under IncludeGrp, are skipped rather
  // than created.
  EXPECT_FALSE(mSettings->GetOption("Import|Unknown").IsValid());
  EXPECT_FALSE(mSettings->GetOption("Import|IncludeGrp|New").IsValid());
  // 2147483648999 exceeds the 32-bit range, so the value is clamped to INT32_MAX.
  EXPECT_EQ(mSettings->GetIntProp("Import|AdvOptGrp|CacheSize", 0), INT32_MAX) << "saturated";
  ZnxProperty merge = mSettings->GetOption("Import|AdvOptGrp|MergeMode");
  // "add" matches the existing "Add" and "New" is appended; "Skipped" at item 3 is dropped because
  // item 2 is absent, leaving Add, Merge, Update, New.
  EXPECT_EQ(merge.GetEnumCount(), 4) << "\"add\" existed already; the list stops at the gap";
  EXPECT_EQ(mSettings->GetEnumProp("Import|AdvOptGrp|MergeMode", -1), 0)
      << "an index the items cannot hold is not taken";
  // An option without a dt attribute is read as text.
  EXPECT_STREQ(mSettings->GetStringProp("Import|AdvOptGrp|Name", "").CStr(), "untyped is text");
}

// A missing, unclosed or empty file and a null path fail; a well-formed file whose root matches
// nothing still counts as read. Writing into a folder that does not exist fails.
TEST_F(IOSettingsTest, BadFilesAndBranches) {
  ZnxTestFolder dir;
  EXPECT_FALSE(mSettings->ReadXMLFile(dir.Sub("missing.xml").c_str()));
  EXPECT_FALSE(mSettings->ReadXMLFile(dir.WriteFile("bad.xml", "<IOSRoot><Import>").c_str()));
  EXPECT_FALSE(mSettings->ReadXMLFile(dir.WriteFile("empty.xml", "").c_str()));
  EXPECT_FALSE(mSettings->ReadXMLFile(nullptr));
  EXPECT_TRUE(mSettings->ReadXMLFile(dir.WriteFile("other.xml", "<Other/>").c_str()))
      << "read, though nothing matched";
  EXPECT_FALSE(mSettings->WriteXMLFile(dir.Sub("no/such/folder/x.xml").c_str()));

  // Branch writes: an unknown path fails, a known one writes only its own subtree, and a not-saved
  // option writes nothing.
  std::string branch = dir.Sub("branch.xml");
  EXPECT_FALSE(mSettings->WriteXMLBranch(branch.c_str(), "Import|Missing"));
  ASSERT_TRUE(mSettings->WriteXMLBranch(branch.c_str(), "Import|IncludeGrp"));
  std::string xml = dir.ReadFile(branch);
  EXPECT_NE(xml.find("<IncludeGrp"), std::string::npos);
  EXPECT_EQ(xml.find("CacheSize"), std::string::npos);
  EXPECT_FALSE(mSettings->WriteXMLBranch(branch.c_str(), "Import|AdvOptGrp|Password"))
      << "a not-saved branch writes nothing";
}

TEST_F(IOSettingsTest, DocumentsFolderComesFromTheEnvironment) {
  ZnxTestFolder dir;
  // XDG_DOCUMENTS_DIR points the documents folder at the test folder; the Presets subfolder must
  // exist before writing, so the test creates it.
  ScopedEnvironment docs("XDG_DOCUMENTS_DIR", dir.Path());
  EXPECT_STREQ(ZnxIOSettings::GetDocumentsFolder().CStr(), dir.Path());
  ASSERT_EQ(mkdir(dir.Sub("Presets").c_str(), 0700), 0);
  mSettings->SetIntProp("Import|AdvOptGrp|CacheSize", 300);
  ASSERT_TRUE(mSettings->WriteXMLToDocuments("Presets", "mine.xml", "IOSRoot"));
  EXPECT_FALSE(dir.ReadFile(dir.Sub("Presets/mine.xml")).empty());
  // The value changes between writing and reading, so only reading the preset can bring back 300.
  mSettings->SetIntProp("Import|AdvOptGrp|CacheSize", 1);
  ASSERT_TRUE(mSettings->ReadXMLFromDocuments("Presets", "mine.xml"));
  EXPECT_EQ(mSettings->GetIntProp("Import|AdvOptGrp|CacheSize", 0), 300);
}

TEST_F(IOSettingsTest, MotionTimingRecords) {
  // Builds the FileFormat|Motion_Base options under Import that the import timing record reads and
  // writes: a frame rate starting at 0 and a scene-owned flag.
  ZnxProperty advanced = mSettings->GetOption("Import|AdvOptGrp");
  ZnxProperty fileFormat = mSettings->AddPropertyGroup(advanced, "FileFormat", mText, "");
  ZnxProperty base = mSettings->AddPropertyGroup(fileFormat, "Motion_Base", mText, "");
  double rate = 0;
  mSettings->AddProperty(base, "MotionFrameRate", mNumber, "", &rate);
  bool owned = true;
  mSettings->AddProperty(base, "MotionASFSceneOwned", mBool, "", &owned);

  ZnxMotionTimingInfo& timing = mSettings->GetImportTiming();
  EXPECT_EQ(timing.GetKind(), ZnxMotionTimingInfo::eImport);
  EXPECT_EQ(mSettings->GetExportTiming().GetKind(), ZnxMotionTimingInfo::eExport);
  ZnxTime period;
  // With a rate of 0 no period can be computed, so the call reports false instead of dividing.
  EXPECT_FALSE(timing.GetFramePeriod(period)) << "no rate yet: no division by zero";
  EXPECT_TRUE(timing.SetTimeMode(0, 50.0));
  EXPECT_TRUE(timing.GetFramePeriod(period));
  // At 50 frames per second the period is one fiftieth of a second.
  EXPECT_EQ(period.Get(), ZnxTime::kOneSecond / 50);

  // A held scene that counts its destructions.
  struct HeldScene : ZnxMotionASFScene {
    explicit HeldScene(int* destroyed) : mDestroyed(destroyed) {}
    void Destroy() override { ++*mDestroyed; }
    int* mDestroyed;
  };
  int destroyed = 0;
  HeldScene scene(&destroyed), other(&destroyed);
  // An unowned scene is kept by a reset; an owned one is kept by a reset that passes true.
  timing.SetASFScene(&scene, false);
  timing.ResetTiming(ZnxMotionTimingInfo::eImport);
  EXPECT_EQ(timing.GetASFScene(), &scene) << "kept while the scene is not owned";
  timing.SetASFScene(&scene, true);
  timing.ResetTiming(ZnxMotionTimingInfo::eImport, true);
  EXPECT_EQ(timing.GetASFScene(), &scene) << "kept for the AMC file of a pair";
  EXPECT_EQ(destroyed, 0);
  // A plain reset on the owned scene destroys it once, clears the pointer and returns the time
  // mode to the global one.
  timing.ResetTiming(ZnxMotionTimingInfo::eImport);
  EXPECT_EQ(timing.GetASFScene(), nullptr);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(timing.GetTimeMode(), ZnxTime::GetGlobalTimeMode());
  // The export record writes the export side's option (the motion writers' group).
  EXPECT_TRUE(mSettings->GetExportTiming().SetTimeMode(0, 24.0));
  EXPECT_EQ(mSettings->GetDoubleProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 0), 24.0);

  // A second scene replaces the first, which nothing else would release; the settings release
  // the last one with themselves.
  timing.SetASFScene(&scene, true);
  // Replacing an owned scene destroys the previous one, making 2; destroying the settings releases
  // the last, making 3.
  timing.SetASFScene(&other, true);
  EXPECT_EQ(destroyed, 2);
  mSettings->Destroy();
  // Nulled so nothing later in the fixture touches the destroyed object.
  mSettings = nullptr;
  EXPECT_EQ(destroyed, 3);
}

// A second instance with the same tree: values and labels changed on it stay off the first, and
// destroying it leaves the first's label records intact.
TEST_F(IOSettingsTest, EveryInstanceKeepsItsOwnRecordsAndValues) {
  ZnxIOSettings* second = ZnxIOSettings::Create(mManager, "second");
  Build(second);
  second->SetIntProp("Import|AdvOptGrp|CacheSize", 2);
  EXPECT_EQ(mSettings->GetIntProp("Import|AdvOptGrp|CacheSize", 0), 8);
  second->SetLabel(second->GetOption("Import|AdvOptGrp|CacheSize"), "Second");
  EXPECT_STREQ(mSettings->GetLocalizedLabel(mSettings->GetOption("Import|AdvOptGrp|CacheSize")),
               "Cache size");
  ZnxObject::Destroy(second);
  EXPECT_STREQ(mSettings->GetLocalizedLabel(mSettings->GetOption("Import|AdvOptGrp|CacheSize")),
               "Cache size");
}

// An option added after construction lives on the object's own page, where its class template
// holds nothing for it: each value set is the value read back, whichever instance holds it.
TEST_F(IOSettingsTest, AnAddedBoolOptionTakesEachValueOnEveryInstance) {
  // Each instance gets two added options, one for each initial value, and each is toggled away,
  // back and away again, reading every value set.
  ZnxIOSettings* second = ZnxIOSettings::Create(mManager, "second");
  Build(second);
  for (ZnxIOSettings* s : {mSettings, second}) {
    for (bool initial : {false, true}) {
      SCOPED_TRACE(initial);
      const std::string name = initial ? "AddedOn" : "AddedOff";
      const std::string path = "Import|IncludeGrp|" + name;
      s->AddProperty(s->GetOption("Import|IncludeGrp"), name.c_str(), mBool, name.c_str(), &initial);
      for (bool value : {!initial, initial, !initial}) {
        EXPECT_TRUE(s->SetBoolProp(path.c_str(), value));
        EXPECT_EQ(s->GetBoolProp(path.c_str(), !value), value);
      }
    }
  }
  // The same added option sits on a different page in each instance.
  EXPECT_FALSE(mSettings->GetOption("Import|IncludeGrp|AddedOn").GetPage() ==
               second->GetOption("Import|IncludeGrp|AddedOn").GetPage());
  ZnxObject::Destroy(second);
}

// Under a locale that writes decimal commas, the file must still carry "2.5" with a point and read
// back as 2.5; the test is skipped where no such locale can be set.
TEST_F(IOSettingsTest, NumbersKeepThePointUnderACommaLocale) {
  ZnxScopedCommaLocale comma;
  if (!comma.IsActive()) {
    GTEST_SKIP() << kZnxNoCommaLocale;
  }
  ZnxTestFolder dir;
  const std::string path = dir.Sub("settings.xml");
  mSettings->SetDoubleProp("Import|AdvOptGrp|Scale", 2.5);
  ASSERT_TRUE(mSettings->WriteXMLFile(path.c_str()));
  const std::string xml = dir.ReadFile(path);
  EXPECT_NE(xml.find("v=\"2.5\""), std::string::npos) << xml;

  ZnxIOSettings* fresh = ZnxIOSettings::Create(mManager, "IOSRoot");
  Build(fresh);
  ASSERT_TRUE(fresh->ReadXMLFile(path.c_str()));
  EXPECT_EQ(fresh->GetDoubleProp("Import|AdvOptGrp|Scale", 0), 2.5);
}

}  // namespace
