/*
 * Exercises ZnxTranslationTable through XLIFF files in the test temp directory. It checks which
 * units are read, the rules for adding entries and for lookups, a write-then-read round trip, and
 * unreadable input. Tables are held by a unique_ptr whose deleter calls Destroy and then ZnxFree,
 * the two steps a handle needs.
 */
#include "sdk/foundation/znx_translation_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <libxml/tree.h>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_xml_reader.h"

namespace {

// Every file name gets the same prefix inside the test temp directory.
std::string TempPath(const char* name) { return testing::TempDir() + "znx_xlf_" + name; }

std::string WriteFile(const char* name, const std::string& text) {
  std::string path = TempPath(name);
  // The temporary stream is closed at the end of the statement, so the file is complete before its
  // path is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

struct TableDeleter {
  void operator()(ZnxTranslationTable* t) const {
    ZnxTranslationTable::Destroy(t);
    ZnxFree(t);
  }
};
using TablePtr = std::unique_ptr<ZnxTranslationTable, TableDeleter>;

// Only the third file passes the language checks. In it, the second 'open' replaces the first, the
// unit without an id is keyed by its unescaped source, the 'Nein' unit loses its German source and
// has no id, the 'lang' unit takes its fr target, and the orphan has neither id nor source, which
// leaves three entries.
const char* kMixed = R"(<?xml version="1.0" encoding="utf-8"?>
<xliff version="1.2" xmlns="urn:oasis:names:tc:xliff:document:1.2">
  <file source-language="fr" target-language="fr"><body>
    <trans-unit id="wrong-source"><source>x</source><target>never</target></trans-unit>
  </body></file>
  <file source-language="en" target-language="de"><body>
    <trans-unit id="wrong-target"><source>x</source><target>nie</target></trans-unit>
  </body></file>
  <file source-language="en"><body>
    <trans-unit id="open"><source>Open</source><target>Ouvrir</target></trans-unit>
    <trans-unit id="open"><source>Open</source><target>Ouvrir le fichier</target></trans-unit>
    <trans-unit><source>Save &amp; close</source><target>Enregistrer &amp; fermer</target></trans-unit>
    <trans-unit><source xml:lang="de">Nein</source><target>Non</target></trans-unit>
    <trans-unit id="lang"><source>Yes</source><target xml:lang="it">Si</target><target xml:lang="fr">Oui</target></trans-unit>
    <trans-unit><target>orphan</target></trans-unit>
  </body></file>
</xliff>
)";

TEST(ZnxTranslationTable, ReadsOnlyUnitsForItsLanguage) {
  TablePtr table(ZnxTranslationTable::LoadFromFile("fr", WriteFile("mixed.xlf", kMixed).c_str()));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->GetLanguage(), "fr");
  EXPECT_EQ(table->GetEntryCount(), 3);
  EXPECT_STREQ(table->Translate("open"), "Ouvrir le fichier");
  EXPECT_STREQ(table->Translate("Save & close"), "Enregistrer & fermer");
  EXPECT_STREQ(table->Translate("lang"), "Oui");
  for (const char* absent : {"wrong-source", "wrong-target", "Nein", "orphan", "x"}) {
    EXPECT_FALSE(table->HasEntry(absent)) << absent;
  }
}

TEST(ZnxTranslationTable, EntryRulesAndLookups) {
  TablePtr table(ZnxTranslationTable::Create("ja"));
  // A null target is refused.
  EXPECT_FALSE(table->AddEntry("id", "src", nullptr));
  // With both identifier and source empty, the call succeeds but adds nothing.
  EXPECT_TRUE(table->AddEntry(nullptr, "", "ignored"));
  EXPECT_EQ(table->GetEntryCount(), 0);
  EXPECT_TRUE(table->AddEntry("b", "Bee", "bi"));
  EXPECT_TRUE(table->AddEntry(nullptr, "Apple", "ringo"));
  // Replaces the 'b' entry, so its source is now empty.
  EXPECT_TRUE(table->AddEntry("b", "", "bi2"));
  EXPECT_EQ(table->GetEntryCount(), 2);

  struct Case {
    const char* text;
    const char* defaultText;
    const char* expected;
  };
  // 'Bee' is only a source, not a key, so it is returned as it is.
  const Case cases[] = {{"Apple", nullptr, "ringo"}, {"b", "d", "bi2"},   {"Bee", nullptr, "Bee"},
                        {"zzz", "d", "d"},           {"", "d", "d"},       {"", nullptr, ""},
                        {nullptr, nullptr, ""}};
  for (const Case& c : cases) {
    EXPECT_STREQ(table->Translate(c.text, c.defaultText), c.expected)
        << (c.text ? c.text : "(null)");
  }
  EXPECT_FALSE(table->HasEntry(""));

  // Key order; an entry without identifier carries its source as identifier.
  ZnxString id, source, target;
  // strcmp puts 'Apple' before 'b' because uppercase letters sort before lowercase ones.
  ASSERT_TRUE(table->GetEntryAt(0, &id, &source, &target));
  EXPECT_EQ(id, "Apple");
  EXPECT_EQ(source, "Apple");
  EXPECT_EQ(target, "ringo");
  ASSERT_TRUE(table->GetEntryAt(1, &id, &source, nullptr));
  EXPECT_EQ(id, "b");
  EXPECT_TRUE(source.IsEmpty());
  // Positions past the end and negative positions are both refused.
  EXPECT_FALSE(table->GetEntryAt(2, &id, nullptr, nullptr));
  EXPECT_FALSE(table->GetEntryAt(-1, nullptr, nullptr, nullptr));

  // Translations point into the table's own storage.
  std::string caller = "Apple";
  const char* kept = table->Translate(caller.c_str());
  // Changing the caller's string must not change the translation already handed out.
  caller = "xxxxx";
  EXPECT_STREQ(kept, "ringo");
}

TEST(ZnxTranslationTable, WritesXliffThatReadsBack) {
  TablePtr table(ZnxTranslationTable::Create("fr"));
  // The '<' and '&' in the source test that writing and reading escape and restore them.
  table->AddEntry("greet", "Hello <you> & me", "Salut");
  table->AddEntry(nullptr, "Bye", "Au revoir");
  std::string path = TempPath("written.xlf");
  ASSERT_TRUE(table->WriteXliff(path.c_str()));
  EXPECT_FALSE(table->WriteXliff(""));
  EXPECT_FALSE(table->WriteXliff(nullptr));

  xmlNode* xliff = ZnxXmlReader::ReadFile(path.c_str(), 0, nullptr);
  ASSERT_NE(xliff, nullptr);
  EXPECT_TRUE(ZnxXmlReader::IsElementNamed(xliff, "xliff"));
  EXPECT_EQ(ZnxXmlReader::GetAttribute(xliff, "version", nullptr), "1.2");
  xmlNode* file = ZnxXmlReader::FindChildElement(xliff, "file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ZnxXmlReader::GetAttribute(file, "source-language", nullptr), "en");
  EXPECT_EQ(ZnxXmlReader::GetAttribute(file, "target-language", nullptr), "fr");
  EXPECT_EQ(ZnxXmlReader::GetAttribute(file, "datatype", nullptr), "ZNX");
  xmlNode* body = ZnxXmlReader::FindChildElement(file, "body");
  ASSERT_NE(body, nullptr);
  xmlNode* unit = ZnxXmlReader::FindChildElement(body, "trans-unit");
  ASSERT_NE(unit, nullptr);
  // 'Bye' sorts before 'greet', so it is the first unit, and its id is its source.
  EXPECT_EQ(ZnxXmlReader::GetAttribute(unit, "id", nullptr), "Bye");
  EXPECT_NE(ZnxXmlReader::FindChildElement(unit, "source"), nullptr);
  EXPECT_NE(ZnxXmlReader::FindChildElement(unit, "target"), nullptr);
  ZnxXmlReader::FreeDocumentOf(xliff);

  TablePtr back(ZnxTranslationTable::LoadFromFile("fr", path.c_str()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetEntryCount(), 2);
  EXPECT_STREQ(back->Translate("greet"), "Salut");
  EXPECT_STREQ(back->Translate("Bye"), "Au revoir");
  ZnxString source;
  // Position 1 is 'greet', whose source must come back unescaped.
  ASSERT_TRUE(back->GetEntryAt(1, nullptr, &source, nullptr));
  EXPECT_EQ(source, "Hello <you> & me");
}

TEST(ZnxTranslationTable, UnreadableFilesGiveNoTable) {
  std::string missing = TempPath("missing.xlf");
  std::remove(missing.c_str());
  EXPECT_EQ(ZnxTranslationTable::LoadFromFile("fr", missing.c_str()), nullptr);
  // Keeps any parser output for the malformed file out of the test log.
  testing::internal::CaptureStdout();
  EXPECT_EQ(ZnxTranslationTable::LoadFromFile("fr", WriteFile("bad.xlf", "<xliff><file>").c_str()),
            nullptr);
  testing::internal::GetCapturedStdout();

  // A valid file with no units still gives a table, only an empty one.
  TablePtr empty(ZnxTranslationTable::LoadFromFile("fr", WriteFile("none.xlf", "<xliff/>").c_str()));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->GetEntryCount(), 0);

  // A destroyed table answers as an empty one.
  ZnxTranslationTable* handle = ZnxTranslationTable::Create("fr");
  handle->AddEntry("a", "b", "c");
  ZnxTranslationTable::Destroy(handle);
  EXPECT_EQ(handle->GetEntryCount(), 0);
  EXPECT_STREQ(handle->Translate("a"), "a");
  EXPECT_FALSE(handle->AddEntry("a", "b", "c"));
  EXPECT_FALSE(handle->ReadXliff(missing.c_str()));
  EXPECT_FALSE(handle->WriteXliff(TempPath("x.xlf").c_str()));
  // The second Destroy does nothing; the handle itself is then freed.
  ZnxTranslationTable::Destroy(handle);
  ZnxFree(handle);
}

}  // namespace
