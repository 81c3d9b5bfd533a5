/*
 * Tests the localization manager against a fresh temporary folder per test. Each test writes XLIFF
 * files under the prefix ZNXLOG. The tests cover scanning, on-demand loading, switching, retried
 * failed loads and keeping to the named folder.
 */
#include "sdk/foundation/znx_localization_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_translation_table.h"

namespace {

namespace fs = std::filesystem;

// Builds a minimal XLIFF 1.2 document with one unit, id "hello", translated to target.
std::string Unit(const char* language, const char* target) {
  return std::string("<xliff version=\"1.2\"><file source-language=\"en\" target-language=\"") +
         language + "\"><body><trans-unit id=\"hello\"><source>Hello</source><target>" + target +
         "</target></trans-unit></body></file></xliff>";
}

class LocalizationFolder : public testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the test so tests share no files, and it is emptied first in case
    // an earlier run left some.
    mFolder = fs::path(testing::TempDir()) /
              ("znx_l10n_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(mFolder);
    fs::create_directories(mFolder);
    mManager = ZnxLocalizationManager::Create();
    mManager->SetFolder(mFolder.c_str());
    mManager->SetPrefix("ZNXLOG");
  }
  void TearDown() override {
    ZnxLocalizationManager::Destroy(mManager);
    fs::remove_all(mFolder);
  }
  void Put(const char* name, const std::string& text) {
    std::ofstream(mFolder / name, std::ios::binary) << text;
  }
  std::vector<std::string> Languages() {
    std::vector<std::string> out;
    // Lists languages in map order through the public index calls.
    for (int32_t i = 0; i < mManager->GetLanguageCount(); ++i) {
      out.push_back(mManager->GetLanguageAt(i).CStr());
    }
    return out;
  }

  fs::path mFolder;
  ZnxLocalizationManager* mManager = nullptr;
};

TEST_F(LocalizationFolder, ScanMatchesPrefixLooselyAndExtensionExactly) {
  Put("ZNXLOG-de.xlf", Unit("de", "Hallo"));
  Put("ZNXLOG-fr.XLF", Unit("fr", "Bonjour"));
  Put("znxlog-es.xlf", Unit("es", "Hola"));
  // Rejected: too short to hold a language, a wrong prefix, and an extension that is not last.
  Put("ZNXLOG.xlf", Unit("", "x"));
  Put("ZNXLOG-.xlf", Unit("", "x"));
  Put("other-it.xlf", Unit("it", "Ciao"));
  Put("ZNXLOG-pt.xlf.bak", Unit("pt", "Ola"));
  // fr is lost to its upper-case extension; es stays because the prefix matches without case.
  const std::vector<std::string> expected = {"de", "es"};
  EXPECT_EQ(Languages(), expected);
  // Index 2 is past the two languages.
  EXPECT_EQ(mManager->GetLanguageAt(2), "");
  EXPECT_EQ(mManager->GetLanguageAt(-1), "");
  // No English file: no current table.
  EXPECT_EQ(mManager->GetCurrentTable(), nullptr);

  // The file found with another letter case loads under its own name.
  ZnxTranslationTable* es = mManager->GetTable("ES");
  ASSERT_NE(es, nullptr);
  EXPECT_STREQ(es->Translate("hello"), "Hola");
  // Any letter case finds the one loaded table.
  EXPECT_EQ(mManager->GetTable("es"), es);
}

TEST_F(LocalizationFolder, EnglishBecomesCurrentAndLanguagesSwitch) {
  Put("ZNXLOG-en.xlf", Unit("en", "Hello!"));
  Put("ZNXLOG-fr.xlf", Unit("fr", "Bonjour"));
  // The first call scans and makes English current.
  ZnxTranslationTable* en = mManager->GetCurrentTable();
  ASSERT_NE(en, nullptr);
  EXPECT_EQ(en->GetLanguage(), "en");

  EXPECT_TRUE(mManager->SetLanguage("fr"));
  ZnxTranslationTable* fr = mManager->GetCurrentTable();
  ASSERT_NE(fr, nullptr);
  EXPECT_STREQ(fr->Translate("hello"), "Bonjour");
  // Same language in another case: nothing is loaded, the table stays.
  fs::remove(mFolder / "ZNXLOG-fr.xlf");
  EXPECT_TRUE(mManager->SetLanguage("FR"));
  EXPECT_EQ(mManager->GetCurrentTable(), fr);
  // A failed switch keeps the current table.
  EXPECT_FALSE(mManager->SetLanguage("ja"));
  EXPECT_EQ(mManager->GetCurrentTable(), fr);
  EXPECT_FALSE(mManager->SetLanguage(""));
  EXPECT_FALSE(mManager->SetLanguage(nullptr));
}

TEST_F(LocalizationFolder, LanguagesOutsideTheScanLoadByNameAndFailuresAreRetried) {
  Put("ZNXLOG-de.xlf", Unit("de", "Hallo"));
  // This call scans, with de the only file.
  EXPECT_EQ(mManager->GetLanguageCount(), 1);
  // Written after the scan, so it is found only by its built name and is kept once it loads.
  Put("ZNXLOG-nl.xlf", Unit("nl", "Hallo!"));
  ASSERT_NE(mManager->GetTable("nl"), nullptr);
  EXPECT_EQ(mManager->GetLanguageCount(), 2);
  EXPECT_EQ(mManager->GetTable("sv"), nullptr);
  EXPECT_EQ(mManager->GetLanguageCount(), 2);

  // A scanned file that cannot be read stays known without a table until it can.
  Put("ZNXLOG-it.xlf", "<xliff><broken>");
  // Reset forgets the scan, so the next call scans again and sees de, nl and it.
  mManager->Reset();
  // Swallows whatever the failed load prints.
  testing::internal::CaptureStdout();
  EXPECT_EQ(mManager->GetTable("it"), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(mManager->GetLanguageCount(), 3);
  Put("ZNXLOG-it.xlf", Unit("it", "Ciao"));
  ZnxTranslationTable* it = mManager->GetTable("it");
  ASSERT_NE(it, nullptr);
  EXPECT_STREQ(it->Translate("hello"), "Ciao");
}

TEST_F(LocalizationFolder, OnlyTheNamedFolderIsEverRead) {
  Put("ZNXLOG-de.xlf", Unit("de", "Hallo"));
  // The separator makes GetFileName answer empty, so nothing is loaded.
  EXPECT_EQ(mManager->GetTable("../ZNXLOG-de"), nullptr);
  EXPECT_EQ(mManager->GetTable("x/../de"), nullptr);
  EXPECT_TRUE(mManager->GetFileName("a/b").IsEmpty());
  EXPECT_EQ(mManager->GetFileName("de"), (mFolder / "ZNXLOG-de.xlf").c_str());

  // Without a folder nothing is looked for, not even in the working folder.
  ZnxLocalizationManager* unset = ZnxLocalizationManager::Create();
  unset->SetPrefix("ZNXLOG");
  fs::path previous = fs::current_path();
  // The working folder now holds a matching file, yet the manager with no folder still finds
  // nothing.
  fs::current_path(mFolder);
  EXPECT_EQ(unset->GetLanguageCount(), 0);
  EXPECT_EQ(unset->GetTable("de"), nullptr);
  EXPECT_TRUE(unset->GetFileName("de").IsEmpty());
  fs::current_path(previous);
  // Empty and null leave the folder unset and the prefix as it was.
  unset->SetFolder("");
  unset->SetPrefix(nullptr);
  EXPECT_TRUE(unset->GetFolder().IsEmpty());
  EXPECT_EQ(unset->GetPrefix(), "ZNXLOG");
  ZnxLocalizationManager::Destroy(unset);
}

}  // namespace
