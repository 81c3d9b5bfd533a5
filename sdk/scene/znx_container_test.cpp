/*
 * Tests the container and its template against files written to a temporary test folder. The Parse
 * helper writes XML to one file, parses it into a fresh list and turns the results into strings
 * for comparison. The tests cover property defaults, the extends order in documents, containment
 * of the XML reader, bounded list access, storage of embedded templates and the resolution of
 * extends paths.
 */
#include "sdk/scene/znx_container.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_container_template.h"

namespace {

class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mContainer = ZnxContainer::Create(mManager, "box");
    mTemplate = mContainer->GetTemplate();
  }
  void TearDown() override { mManager->Destroy(); }

  // Each call overwrites t.template. The list it parses into belongs to the caller, so the helper
  // deletes the strings after copying them out.
  std::vector<std::string> Parse(const std::string& xml) {
    const std::string path = mFolder.WriteFile("t.template", xml);
    ZnxArray<ZnxString*> list;
    mTemplate->ParseTemplate(path.c_str(), list);
    std::vector<std::string> out;
    for (ZnxString* item : list) out.push_back(item->CStr());
    list.DeleteAndClear();
    return out;
  }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxContainer* mContainer = nullptr;
  ZnxContainerTemplate* mTemplate = nullptr;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(ContainerTest, NewContainerHasANamedTemplateAndEmptyTexts) {
  ASSERT_NE(mTemplate, nullptr);
  EXPECT_STREQ(mTemplate->GetName(), "box");
  // The container holds its template by pointer only, not as a connected member.
  EXPECT_FALSE(mContainer->GetRootProperty().IsConnectedSource(mTemplate));
  for (ZnxProperty* p : {&mContainer->TemplateName, &mContainer->TemplatePath,
                         &mContainer->TemplateVersion, &mContainer->ViewName,
                         &mTemplate->ContainerTemplateName, &mTemplate->ContainerTemplatePath,
                         &mTemplate->ContainerTemplatePackageName,
                         &mTemplate->ContainerTemplateVersion}) {
    EXPECT_TRUE(p->Get<ZnxString>().IsEmpty()) << p->GetName();
  }
  ZnxProperty made = mContainer->CreateProperty("extra", ZnxIntegerDT, "Extra");
  EXPECT_TRUE(made.IsValid());
  // A second request for "extra" must return the same property, not a duplicate.
  EXPECT_EQ(mContainer->CreateProperty("extra", ZnxIntegerDT, "Extra"), made);
  // The template lives on after its container.
  mContainer->Destroy();
  // The template still answers after its container is destroyed, because the manager owns it.
  EXPECT_STREQ(mTemplate->GetName(), "box");
}

// The first case mixes in a comment, a text node, a non-extends element, an extends element with
// no attribute (giving "") and extends inside a non-template element, which are skipped. The other
// cases have the wrong root, malformed XML and an empty file.
TEST_F(ContainerTest, ParsesExtendsInDocumentOrder) {
  const struct {
    const char* mXml;
    Names mExpected;
  } cases[] = {
      {"<templates><template><extends template='a'/><!--c--><extends template='b'/>"
       "<other template='x'/></template>text<template><extends template='c'/><extends/>"
       "</template><skip><extends template='no'/></skip></templates>",
       {"a", "b", "c", ""}},
      {"<template><extends template='a'/></template>", {}},
      {"<templates><template><extends template='a'/>", {}},  // malformed
      {"", {}},
  };
  // SCOPED_TRACE labels any failure with the XML that caused it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mXml);
    EXPECT_EQ(Parse(c.mXml), c.mExpected);
  }
  ZnxArray<ZnxString*> list;
  // A missing file still releases the previous document, so HasDocument goes false.
  mTemplate->ParseTemplate((std::string(mFolder.Path()) + "/missing").c_str(), list);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_FALSE(mTemplate->HasDocument());
}

// An external entity points at a local file, and the parse must not pull its text into any result.
TEST_F(ContainerTest, TemplateXmlReachesNothingOutside) {
  const std::string secret = mFolder.WriteFile("secret.txt", "hidden");
  const std::string xml = "<!DOCTYPE templates [<!ENTITY x SYSTEM 'file://" + secret +
                          "'>]><templates><template><extends template='&x;'/></template>"
                          "</templates>";
  const Names got = Parse(xml);
  for (const std::string& name : got) EXPECT_EQ(name.find("hidden"), std::string::npos);
  // Oversized files are not parsed.
  std::string big = "<templates><template><extends template='a'/></template>";
  // The padding alone fills the limit, so the closing tags push the file over it and nothing is
  // parsed.
  big += std::string(ZnxContainerTemplate::kMaxTemplateBytes, ' ');
  big += "</templates>";
  EXPECT_EQ(Parse(big), Names{});
}

// A null path is stored as "", and indexes past either end give "" too.
TEST_F(ContainerTest, ExtendsListAccessIsBounded) {
  mTemplate->AddExtendTemplatePath("a.template");
  mTemplate->AddExtendTemplatePath(nullptr);
  EXPECT_EQ(mTemplate->GetExtendTemplateCount(), 2);
  EXPECT_STREQ(mTemplate->GetExtendTemplatePathAt(0), "a.template");
  EXPECT_STREQ(mTemplate->GetExtendTemplatePathAt(1), "");
  EXPECT_STREQ(mTemplate->GetExtendTemplatePathAt(2), "");
  EXPECT_STREQ(mTemplate->GetExtendTemplatePathAt(-1), "");
  // Parsing fills the caller's list, not the template's own.
  EXPECT_EQ(Parse("<templates><template><extends template='z'/></template></templates>"),
            Names{"z"});
  // A successful parse leaves a document held, while the template's own two paths stay untouched.
  EXPECT_TRUE(mTemplate->HasDocument());
  EXPECT_EQ(mTemplate->GetExtendTemplateCount(), 2);
  mTemplate->ClearExtendTemplatePath();
  EXPECT_EQ(mTemplate->GetExtendTemplateCount(), 0);
}

// Redirecting the temp folder places the mkdtemp folder under the test folder, where its location
// and permissions can be checked.
TEST_F(ContainerTest, EmbeddedTemplatesLiveInAPrivateFolder) {
  ZnxPathUtils::SetTempFolder(mFolder.Path());
  const std::string xml = "<templates><template><extends template='base.template'/>"
                          "</template></templates>";
  // The relative parts are dropped, so only "box" names the file.
  const ZnxString path = mTemplate->StoreEmbeddedTemplate("../../x/box", xml.c_str(),
                                                          static_cast<int64_t>(xml.size()));
  ASSERT_FALSE(path.IsEmpty());
  const std::string stored = path.CStr();
  EXPECT_EQ(stored.find(mFolder.Path()), 0u);
  // "/box.template" is 13 characters, so this compares the end of the path.
  EXPECT_EQ(stored.substr(stored.size() - 13), "/box.template");
  struct stat info;
  ASSERT_EQ(stat(ZnxPathUtils::GetFolderName(path.CStr()).CStr(), &info), 0);
  // No group or other permission bits may be set on the private folder.
  EXPECT_EQ(info.st_mode & 077, 0u);
  ZnxArray<ZnxString*> list;
  mTemplate->ParseTemplate(path.CStr(), list);
  ASSERT_EQ(list.GetCount(), 1);
  list.DeleteAndClear();
  // One byte over the limit is refused before anything is written.
  EXPECT_TRUE(mTemplate->StoreEmbeddedTemplate("big", xml.c_str(),
                                               ZnxContainerTemplate::kMaxTemplateBytes + 1)
                  .IsEmpty());
  mTemplate->Destroy();
  // Destroying the template deletes its folder, so the stored file is gone. The temp folder is
  // then reset for later tests.
  EXPECT_NE(stat(stored.c_str(), &info), 0);
  ZnxPathUtils::SetTempFolder(nullptr);

  const struct {
    const char* mExtends;
    const char* mExpected;
  } cases[] = {{"base.template", "/t/lib/base.template"},
               {"sub/../b.template", "/t/lib/b.template"},
               {"../up.template", ""},
               {"/etc/passwd", ""},
               {"", ""}};
  // Only in-folder relative paths resolve; climbing out, absolute paths and empty input all give
  // "".
  for (const auto& c : cases) {
    EXPECT_STREQ(
        ZnxContainerTemplate::ResolveExtendPath("/t/lib/box.template", c.mExtends).CStr(),
        c.mExpected)
        << c.mExtends;
  }
}
