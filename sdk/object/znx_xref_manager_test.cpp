/*
 * Tests ZnxXRefManager inside a real ZnxManager: SetUp creates the manager and takes its reference
 * manager, and TearDown destroys it. XRefTest covers URL splitting and the project list without
 * touching the disk. XRefFilesTest writes a small tree of scene, source and project files into a
 * ZnxTestFolder, registers the project folder and builds document folders from an information
 * object, so resolution and prefix search run against real files. The table-driven cases stream
 * their input into each expectation so a failure names its case.
 */
#include "sdk/object/znx_xref_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/object/znx_data_type.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

namespace {

class XRefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    ASSERT_NE(mManager, nullptr);
    mXRef = mManager->GetXRefManager();
    ASSERT_NE(mXRef, nullptr);
  }
  void TearDown() override { mManager->Destroy(); }

  // A property holding the text, on a fresh object of the manager.
  ZnxProperty TextProperty(const char* name, const char* text, ZnxObject* owner = nullptr) {
    // Without an owner, every call creates a fresh "Holder" object that lies in no document, so
    // ResolveUrlAt on its property can resolve through the projects only.
    if (!owner) owner = ZnxObject::Create(mManager, "Holder");
    ZnxProperty property = ZnxProperty::Create(owner, ZnxDataType::FromTypeCode(18), name);
    property.Set(ZnxString(text));
    return property;
  }

  ZnxManager* mManager = nullptr;
  ZnxXRefManager* mXRef = nullptr;
};

TEST_F(XRefTest, UrlTextsSplitAtBars) {
  struct Case {
    const char* text;
    int32_t count;
    int32_t index;
    const char* url;
  };
  // Each case gives the text, its number of non-empty tokens, and an index with the cleaned URL
  // expected there, which is empty outside the tokens.
  const Case cases[] = {
      {"maps/a.png|C:\\maps\\.\\b.png", 2, 1, "C:/maps/b.png"},
      {"maps/./a.png|b.png", 2, 0, "maps/a.png"},
      {"|a.png||b.png|", 2, 1, "b.png"},
      {"a.png", 1, 1, ""},
      {"a.png", 1, -1, ""},
      {"", 0, 0, ""},
  };
  for (const Case& c : cases) {
    ZnxProperty property = TextProperty("Url", c.text);
    EXPECT_EQ(ZnxXRefManager::CountUrls(c.text), c.count) << c.text;
    EXPECT_EQ(ZnxXRefManager::CountUrls(property), c.count) << c.text;
    EXPECT_STREQ(ZnxXRefManager::GetUrlAt(property, c.index).CStr(), c.url) << c.text;
  }
  EXPECT_EQ(ZnxXRefManager::CountUrls(nullptr), 0);
  // A drive-letter path counts as not relative, just like "/abs/b.png".
  ZnxProperty mixed = TextProperty("Url", "rel/a.png|/abs/b.png|D:\\c.png");
  EXPECT_TRUE(ZnxXRefManager::IsRelativePath(mixed, 0));
  EXPECT_FALSE(ZnxXRefManager::IsRelativePath(mixed, 1));
  EXPECT_FALSE(ZnxXRefManager::IsRelativePath(mixed, 2));
}

TEST_F(XRefTest, ProjectsAreReplacedByNameAndKeepTheirOrder) {
  EXPECT_TRUE(mXRef->AddProject("One", "/data/one/"));
  EXPECT_TRUE(mXRef->AddProject("Two", "png", "/data/./two"));
  EXPECT_TRUE(mXRef->AddProject("Three", "/data/three"));
  // Re-adding "One" replaces its folder, cleaned from "/data/../newer/one" to "/newer/one", and
  // keeps the count at 3.
  EXPECT_TRUE(mXRef->AddProject("One", "/data/../newer/one"));
  ASSERT_EQ(mXRef->GetProjectCount(), 3);
  EXPECT_STREQ(mXRef->GetProjectFolder("One"), "/newer/one");
  // "Two" stays at index 1 and its folder "/data/./two" comes back cleaned.
  EXPECT_STREQ(mXRef->GetProjectFolder(1), "/data/two");
  // Project names compare case-sensitively.
  EXPECT_EQ(mXRef->GetProjectFolder("one"), nullptr);

  EXPECT_TRUE(mXRef->RemoveProject("Two"));
  // A second removal of the same name finds nothing and returns false.
  EXPECT_FALSE(mXRef->RemoveProject("Two"));
  ASSERT_EQ(mXRef->GetProjectCount(), 2);
  // Removing the middle project leaves the others in their original order.
  EXPECT_STREQ(mXRef->GetProjectName(0), "One");
  EXPECT_STREQ(mXRef->GetProjectName(1), "Three");
  EXPECT_EQ(mXRef->GetProjectName(-1), nullptr);
  EXPECT_EQ(mXRef->GetProjectName(2), nullptr);
  EXPECT_EQ(mXRef->GetProjectFolder(2), nullptr);

  EXPECT_TRUE(mXRef->RemoveAllProjects());
  EXPECT_EQ(mXRef->GetProjectCount(), 0);
}

// A scene folder with its media folder, a source scene elsewhere and one project:
//   scene/scene.znx, scene/tex/a.png, scene/scene.znm/m.png
//   project/tex/a.png, project/b.png, project/loc/Strings-EN.XLF
class XRefFilesTest : public XRefTest {
 protected:
  void SetUp() override {
    XRefTest::SetUp();
    // Only the media folder of the source scene is written, not "source.znx" itself: its folders
    // come from the URL text alone.
    for (const char* file : {"scene/scene.znx", "scene/tex/a.png", "scene/scene.znm/m.png",
                             "project/tex/a.png", "project/b.png", "project/loc/Strings-EN.XLF",
                             "source/source.znm/s.png"}) {
      mFolder.WriteFile(file, "x");
    }
    // This is the only project, so every project fallback in these tests ends under "project/".
    mXRef->AddProject("Project", mFolder.Sub("project").c_str());
    ZnxObject* information = ZnxObject::Create(mManager, "Information");
    // The information object owns both URL properties, as FromInformation expects.
    TextProperty("DocumentUrl", mFolder.Sub("scene/scene.znx").c_str(), information);
    TextProperty("SrcDocumentUrl", mFolder.Sub("source/source.znx").c_str(), information);
    mFolders = ZnxXRefDocumentFolders::FromInformation(information);
  }
  std::string At(const char* relative) const { return mFolder.Sub(relative); }

  ZnxTestFolder mFolder;
  ZnxXRefDocumentFolders mFolders;
};

TEST_F(XRefFilesTest, DocumentFoldersComeFromTheInformation) {
  EXPECT_TRUE(mFolders.mEmbedded.IsEmpty());
  // Media folders end with "/" and are named after the document with the ".znm" extension.
  EXPECT_EQ(std::string(mFolders.mDocumentMedia.CStr()), At("scene/scene.znm/"));
  EXPECT_EQ(std::string(mFolders.mSourceMedia.CStr()), At("source/source.znm/"));
  EXPECT_TRUE(ZnxXRefDocumentFolders::FromInformation(nullptr).IsEmpty());
}

TEST_F(XRefFilesTest, ResolvesAgainstTheDocumentThenTheProjects) {
  struct Case {
    std::string url;
    bool withDocument;
    bool found;
    std::string path;
  };
  // An absolute path below the scene folder that does not exist, used to reach the projects
  // through its relative part "gone/b.png".
  const std::string missing = At("scene/gone/b.png");
  // withDocument picks the scene's folders or empty ones; found and path are both checked for each
  // URL.
  const Case cases[] = {
      // Beside the document before the project.
      {"tex/a.png", true, true, At("scene/tex/a.png")},
      {"tex/a.png", false, true, At("project/tex/a.png")},
      // Media folders of the document and of its source.
      {"m.png", true, true, At("scene/scene.znm/m.png")},
      {"s.png", true, true, At("source/source.znm/s.png")},
      // Another sub-folder: found in the project by the file name.
      {"elsewhere/./b.png", true, true, At("project/b.png")},
      {"elsewhere/c.png", true, false, "elsewhere/c.png"},
      // Absolute: as it is, or by its place below the document folder.
      {At("scene/tex/a.png"), false, true, At("scene/tex/a.png")},
      {missing, true, true, At("project/b.png")},
      {missing, false, false, missing},
      // Written on another system: never probed, found by its file name.
      {"C:\\work\\scene\\scene.znm\\m.png", true, true, At("scene/scene.znm/m.png")},
      {"\\\\server\\share\\b.png", false, true, At("project/b.png")},
      {"//host/share/none.png", true, false, "//host/share/none.png"},
      {"", true, false, ""},
  };
  const ZnxXRefDocumentFolders none;
  for (const Case& c : cases) {
    // Starting from "stale" shows that path is overwritten on every outcome, including the empty
    // URL.
    ZnxString path("stale");
    EXPECT_EQ(mXRef->ResolveUrl(c.url.c_str(), c.withDocument ? mFolders : none, path), c.found)
        << c.url;
    EXPECT_EQ(std::string(path.CStr()), c.path) << c.url;
  }
}

TEST_F(XRefFilesTest, ResolvesInProjects) {
  ZnxString path;
  // "deep/er/b.png" is not under the project, so it is found through its bare name "b.png".
  EXPECT_TRUE(mXRef->ResolveUrlInProjects("deep/er/b.png", path));
  EXPECT_EQ(std::string(path.CStr()), At("project/b.png"));
  EXPECT_FALSE(mXRef->ResolveUrlInProjects("deep/./none.png", path));
  EXPECT_STREQ(path.CStr(), "deep/none.png");
  // An existing absolute path comes back cleaned, with the "./" removed.
  EXPECT_TRUE(mXRef->ResolveUrlInProjects(At("project/./b.png").c_str(), path));
  EXPECT_EQ(std::string(path.CStr()), At("project/b.png"));
  EXPECT_FALSE(mXRef->ResolveUrlInProjects(nullptr, path));

  // A property of an object outside any document resolves through the projects.
  ZnxProperty property = TextProperty("Url", "none.png|tex/a.png");
  // Index 1 resolves through the project, because the holder object lies in no document.
  EXPECT_TRUE(mXRef->ResolveUrlAt(property, 1, path));
  EXPECT_EQ(std::string(path.CStr()), At("project/tex/a.png"));
  EXPECT_FALSE(mXRef->ResolveUrlAt(property, 0, path));
}

TEST_F(XRefFilesTest, FindsTheFirstMatchingFile) {
  // A folder whose name matches both prefix and extension must be skipped, so every found case
  // ends at the same file.
  mkdir(At("project/loc/strings-folder.xlf").c_str(), 0755);
  struct Case {
    std::string prefix;
    const char* extension;
    bool found;
  };
  // "strings-" alone fails because no document folder or project root holds such a file, and the
  // foreign prefix fails without any listing.
  const Case cases[] = {
      {"loc/strings-", "xlf", true},
      {"loc/strings-", ".xlf", true},
      {"loc/STRINGS-EN", nullptr, true},
      {"loc/strings-", "xml", false},
      {"strings-", "xlf", false},
      {At("project/loc/strings-"), "XLF", true},
      {"C:\\project\\loc\\strings-", "xlf", false},
  };
  for (const Case& c : cases) {
    ZnxString path;
    EXPECT_EQ(mXRef->FindFirstMatchingFile(c.prefix.c_str(), c.extension, mFolders, path),
              c.found)
        << c.prefix;
    if (c.found) {
      EXPECT_EQ(std::string(path.CStr()), At("project/loc/Strings-EN.XLF"));
    }
  }
  ZnxString path;
  EXPECT_FALSE(mXRef->FindFirstMatchingFile(nullptr, "xlf", mFolders, path));
}

TEST_F(XRefFilesTest, FolderNamesAreNeverPatterns) {
  // "ab" holds a match, and "a*" is a real but empty folder, so a wildcard reading of "a*" or "a?"
  // would reach "ab".
  mFolder.WriteFile("project/ab/strings-1.xlf", "x");
  mkdir(At("project/a*").c_str(), 0755);
  ZnxString path;
  EXPECT_FALSE(mXRef->FindFirstMatchingFile("a*/strings-", "xlf", mFolders, path));
  EXPECT_FALSE(mXRef->FindFirstMatchingFile("a?/strings-", "xlf", mFolders, path));
  EXPECT_TRUE(mXRef->FindFirstMatchingFile("ab/strings-", "xlf", mFolders, path));
  // ResolveUrl also treats "a*" as a literal folder, so it finds nothing.
  EXPECT_FALSE(mXRef->ResolveUrl("a*/strings-1.xlf", mFolders, path));
}

}  // namespace
