/*
 * Checks that a document's media folder follows its URL, that relative names resolve there, and
 * that a null document gives nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_xref_manager.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_xref_document.h"

namespace {

TEST(XRefDocument, DocumentsGiveTheFoldersOfTheirInformation) {
  ZnxTestFolder folder;
  // Places a file inside the media folder next to scene.znx, so that ResolveUrl below has
  // something to find.
  folder.WriteFile("scene/scene.znm/m.png", "x");
  ZnxManager* manager = ZnxManager::Create();
  ZnxXRefManager* xref = manager->GetXRefManager();
  ZnxDocument* document = ZnxDocument::Create(manager, "document");
  ASSERT_NE(document->GetDocumentInfo(), nullptr);
  document->GetDocumentInfo()->DocumentUrl.Set<ZnxString>(
      ZnxString(folder.Sub("scene/scene.znx").c_str()));
  const ZnxXRefDocumentFolders folders = ZnxXRefDocumentFolders::FromDocument(document);
  EXPECT_EQ(std::string(folders.mDocumentMedia.CStr()), folder.Sub("scene/scene.znm/"));
  ZnxString path;
  // A bare file name resolves against the document's media folder.
  EXPECT_TRUE(xref->ResolveUrl("m.png", document, path));
  EXPECT_EQ(std::string(path.CStr()), folder.Sub("scene/scene.znm/m.png"));
  // A null document gives empty folders, and adding it as a project fails.
  EXPECT_TRUE(ZnxXRefDocumentFolders::FromDocument(nullptr).IsEmpty());
  EXPECT_EQ(std::string(ZnxDocumentFolders(document).mDocumentMedia.CStr()), folder.Sub("scene/scene.znm/"));
  EXPECT_FALSE(ZnxAddDocumentProject(xref, nullptr));
  manager->Destroy();
}

}  // namespace
