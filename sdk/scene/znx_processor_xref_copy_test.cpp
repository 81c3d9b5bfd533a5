/*
 * Each test builds a manager with one document whose URL lies in folder src, one object with an
 * XRefUrl property "Texture", and a copier writing into folder out that reports to a recording
 * missing-URL handler. Relative references resolve against src, as the copied "tex/a.png" shows.
 * The cases cover multi-part rewriting, keeping copies inside the output folder, NeedsCopy, the
 * update and tracking options, the output folder requirement and the user-library copier's
 * acceptance rules.
 */
#include "sdk/scene/znx_processor_xref_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/scene/znx_file_test_support.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_library.h"
#include "sdk/scene/znx_processor_xref_copy_user_library.h"

namespace {

using scene_test::Exists;
using scene_test::ReadAll;

class Missing : public ZnxProcessorXRefCopy::MissingUrlHandler {
 public:
  // Records each unresolved URL in the order it is reported.
  void OnMissingUrl(const ZnxString& url, const ZnxProperty&) override {
    mUrls.push_back(url.CStr());
  }
  std::vector<std::string> mUrls;
};

class XRefCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mDocument = ZnxDocument::Create(mManager, "doc");
    mDocument->GetDocumentInfo()->DocumentUrl.Set(ZnxString(mFolder.Sub("src/scene.znx").c_str()));
    mObject = ZnxObject::Create(mManager, "obj");
    mDocument->AddMember(mObject);
    mUrl = ZnxProperty::Create(mObject, ZnxXRefUrlDT, "Texture");
    mCopier = ZnxProcessorXRefCopy::Create(mManager, "copier");
    mOut = mFolder.Sub("out");
    mCopier->OutputDirectory.Set(ZnxString(mOut.c_str()));
    // The handler is not owned; the fixture member outlives the manager, which TearDown destroys.
    mCopier->SetMissingUrlHandler(&mMissing);
  }
  void TearDown() override { mManager->Destroy(); }

  std::string Url() const { return mUrl.Get<ZnxString>().CStr(); }
  void SetUrl(const std::string& text) { mUrl.Set(ZnxString(text.c_str())); }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxDocument* mDocument = nullptr;
  ZnxObject* mObject = nullptr;
  ZnxProperty mUrl;
  ZnxProcessorXRefCopy* mCopier = nullptr;
  std::string mOut;
  Missing mMissing;
};

}  // namespace

TEST_F(XRefCopyTest, CopiesEveryPartAndRewritesTheProperty) {
  mFolder.WriteFile("src/tex/a.png", "AAA");
  const std::string absolute = mFolder.WriteFile("elsewhere/b.png", "BB");
  // A plain string property holding a path is not an XRefUrl, so it must stay untouched.
  ZnxProperty plain = ZnxProperty::Create(mObject, ZnxWqStringDT, "Note");
  plain.Set(ZnxString(absolute.c_str()));
  // The three parts are one relative file under src, one absolute file elsewhere and one that does
  // not exist.
  SetUrl("tex/a.png|" + absolute + "|gone.png");

  EXPECT_TRUE(mCopier->Process(mDocument));
  EXPECT_EQ(ReadAll(mOut + "/tex/a.png"), "AAA");
  EXPECT_EQ(ReadAll(mOut + "/b.png"), "BB");
  // The absolute part is rewritten to its bare name, and the missing part keeps its text and alone
  // reaches the handler.
  EXPECT_EQ(Url(), "tex/a.png|b.png|gone.png");
  EXPECT_EQ(mMissing.mUrls, std::vector<std::string>{"gone.png"});
  EXPECT_EQ(plain.Get<ZnxString>(), ZnxString(absolute.c_str()));
  struct stat source, copy;
  ASSERT_EQ(stat(absolute.c_str(), &source), 0);
  ASSERT_EQ(stat((mOut + "/b.png").c_str(), &copy), 0);
  // CopyFileTimes defaults to true, so the copy carries the source's modification time.
  EXPECT_EQ(source.st_mtime, copy.st_mtime);
}

TEST_F(XRefCopyTest, NothingIsWrittenOutsideTheOutputFolder) {
  mFolder.WriteFile("up.png", "UP");
  mFolder.WriteFile("src/deep/x.png", "X");
  const std::string key = mFolder.WriteFile("home/.ssh/id_key", "SECRET");
  // Both ".." parts resolve to the file up.png and, because they climb, are placed under its bare
  // name. The third part lies in a hidden folder.
  SetUrl("../up.png|deep/../../up.png|" + key);
  EXPECT_TRUE(mCopier->Process(mDocument));
  EXPECT_EQ(ReadAll(mOut + "/up.png"), "UP");
  EXPECT_FALSE(Exists(mOut + "/id_key"));
  // The refused file keeps its reference; nothing climbed out of the folder.
  EXPECT_EQ(Url(), "up.png|up.png|" + key);
  EXPECT_EQ(ReadAll(mFolder.Sub("up.png")), "UP");

  struct {
    const char* mUrl;
    const char* mTarget;
  } names[] = {{"tex/a.png", "tex/a.png"}, {"../a.png", "a.png"}, {"a/../../b.png", "b.png"},
               {"/abs/c.png", "c.png"}, {"C:/maps/d.png", "d.png"}, {"..", ""}};
  for (const auto& n : names) {
    EXPECT_STREQ(ZnxXRefTargetName(n.mUrl).CStr(), n.mTarget) << n.mUrl;
  }
}

TEST_F(XRefCopyTest, NeedsCopyFollowsForceCopyAndFileIdentity) {
  const std::string source = mFolder.WriteFile("src/a.png", "1234");
  const std::string destination = mFolder.WriteFile("out/a.png", "abcd");
  // Both files are 4 bytes long and share one time, so NeedsCopy sees no difference despite
  // different text.
  struct utimbuf times = {1000000, 1000000};
  utime(source.c_str(), &times);
  utime(destination.c_str(), &times);
  SetUrl("a.png");
  mCopier->ForceCopy.Set(false);
  EXPECT_FALSE(mCopier->NeedsCopy(destination.c_str(), source.c_str()));
  // Processing the object directly still honours NeedsCopy, so the destination keeps "abcd".
  mCopier->Process(mObject);
  EXPECT_EQ(ReadAll(destination), "abcd");
  EXPECT_EQ(Url(), "a.png");

  // With ForceCopy on, the same reference overwrites the destination.
  mCopier->ForceCopy.Set(true);
  SetUrl("a.png");
  mCopier->Process(mObject);
  EXPECT_EQ(ReadAll(destination), "1234");
  mCopier->ForceCopy.Set(false);
  // A missing destination always needs a copy.
  EXPECT_TRUE(mCopier->NeedsCopy(mFolder.Sub("out/none.png").c_str(), source.c_str()));
}

TEST_F(XRefCopyTest, UpdateAndTrackingOptions) {
  mFolder.WriteFile("src/a.png", "A");
  // The rewritten text drops the "./", so the change in the property is visible.
  SetUrl("./a.png");
  mCopier->UpdateProperties.Set(false);
  mCopier->Process(mDocument);
  EXPECT_TRUE(Exists(mOut + "/a.png"));
  // With updating off the file is copied but the property keeps "./a.png".
  EXPECT_EQ(Url(), "./a.png");

  mCopier->UpdateProperties.Set(true);
  mCopier->TrackUpdatedProperties.Set(true);
  mCopier->Process(mObject);
  EXPECT_EQ(Url(), "a.png");
  // The second run rewrites the property again, but Track keeps the first recorded value, so there
  // is one object with one property.
  SetUrl("a.png|a.png");
  mCopier->Process(mObject);
  ASSERT_EQ(mCopier->GetUpdatedProperties().GetCount(), 1);
  ASSERT_EQ(mCopier->GetUpdatedProperties()[0]->mProperties.GetCount(), 1);
  mCopier->RevertUpdatedProperties();
  // The revert restores the oldest text, not the text from the second run.
  EXPECT_EQ(Url(), "./a.png");
}

TEST_F(XRefCopyTest, CollectionProcessingNeedsAnOutputFolder) {
  mCopier->OutputDirectory.Set(ZnxString());
  // With no output folder, BeginProcess fails, so processing the document fails.
  EXPECT_FALSE(mCopier->Process(mDocument));
  ZnxProcessor* base = ZnxProcessor::Create(mManager, "base");
  // The base processor accepts a document but returns false for a lone object.
  EXPECT_TRUE(base->Process(mDocument));
  EXPECT_FALSE(base->Process(mObject));
}

// The user-library copier skips objects of a system library and skips absolute references unless
// CopyAbsoluteUrlAssets is set. With CopyExternalAssets off it takes only references that resolve
// in the document. CopyAllAssets also takes shipped objects, and an empty reference is never
// taken.
TEST_F(XRefCopyTest, UserLibraryCopierChoosesItsReferences) {
  const std::string absolute = mFolder.WriteFile("elsewhere/b.png", "B");
  mFolder.WriteFile("src/a.png", "A");
  auto* copier = ZnxProcessorXRefCopyUserLibrary::Create(mManager, "user");
  ZnxLibrary* system = ZnxLibrary::Create(mManager, "system");
  system->SetSystemLibrary(true);
  system->GetDocumentInfo()->DocumentUrl.Set(ZnxString(mFolder.Sub("src/lib.znx").c_str()));
  ZnxObject* shipped = ZnxObject::Create(mManager, "shipped");
  system->AddMember(shipped);
  ZnxProperty shippedUrl = ZnxProperty::Create(shipped, ZnxXRefUrlDT, "Texture");
  shippedUrl.Set(ZnxString("a.png"));

  SetUrl("a.png");
  EXPECT_TRUE(copier->AcceptsProperty(mObject, mUrl));
  EXPECT_FALSE(copier->AcceptsProperty(shipped, shippedUrl));
  SetUrl(absolute);
  EXPECT_FALSE(copier->AcceptsProperty(mObject, mUrl));
  copier->CopyAbsoluteUrlAssets.Set(true);
  EXPECT_TRUE(copier->AcceptsProperty(mObject, mUrl));
  // Without external assets only references that resolve in the document are taken.
  copier->CopyExternalAssets.Set(false);
  SetUrl("missing.png");
  EXPECT_FALSE(copier->AcceptsProperty(mObject, mUrl));
  SetUrl("a.png");
  EXPECT_TRUE(copier->AcceptsProperty(mObject, mUrl));
  copier->CopyAllAssets.Set(true);
  EXPECT_TRUE(copier->AcceptsProperty(shipped, shippedUrl));
  SetUrl("");
  EXPECT_FALSE(copier->AcceptsProperty(mObject, mUrl));
}
