/*
 * GoogleTest checks of the native container. Pure helpers are tested directly: version
 * normalisation, header lines, Mix/Unmix and password round trips, and creation-time text.
 * ZnxFieldStream is used to test how written files reopen under the width and version-7 settings,
 * plus ASCII headers, several and appended sections, footer codes and markers, passwords and
 * encryption. Most file tests start from WriteFile, which writes a one-section binary file and
 * returns its bytes. Cases then damage copies and reopen them with OpenMemory. Each case uses a
 * fresh ZnxStatus and stream, so codes and messages do not carry over between cases.
 */
#include "sdk/io/native/znx_native_container.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_field_stream.h"

namespace {

namespace NC = ZnxNativeContainer;

std::string ReadContainerFile(const std::string& path) {
  // Reads the whole file as binary; a file that cannot be opened yields an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ZnxNativeContainerTest, VersionsNormaliseAndSplit) {
  // Pairs of input and expected result, covering kept versions, both aliases to 7100, and three
  // values that fall to 7500.
  const int32_t cases[][2] = {{5800, 5800}, {6100, 6100}, {7100, 7100}, {7400, 7400}, {7500, 7500},
                              {7000, 7100}, {7099, 7100}, {6000, 7500}, {7600, 7500}, {0, 7500}};
  for (const auto& c : cases) {
    EXPECT_EQ(NC::NormalizeVersion(c[0]), c[1]) << c[0];
  }
  int32_t major, minor, revision;
  // The revision takes two digits and the minor one, so 7512 splits into 7, 5 and 12.
  NC::SplitVersionNumber(7512, &major, &minor, &revision);
  EXPECT_EQ(major, 7);
  EXPECT_EQ(minor, 5);
  EXPECT_EQ(revision, 12);
}

TEST(ZnxNativeContainerTest, AsciiHeaderLines) {
  struct Case {
    const char* line;
    int32_t version;
  };
  // Covers a Dornell table hit and a miss that uses the formula (4.6 gives 4600), and another
  // product. It also covers case-insensitive words, a three-part Dornell line that skips the table
  // (4500, not 4050), a wrong trailing word, and unrelated and empty lines.
  const Case cases[] = {
      {"; ZNX 7.5.0 project file", 7500},
      {"; Dornell 4.5 project file", 4050},
      {"; Dornell 4.6 project file", 4600},
      {"; Dornell 1.5 project file", 1000},
      {"; Dornell 2.7 Project File", 2001},
      {"; Other 4.5 project file", 4500},
      {"; Dornell 4.5.0 project file", 4500},
      {"; ZNX 6.1 project file", 6100},
      {"; ZNX 7.5.0 scene file", 0},
      {"Model: 1", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NC::ParseAsciiHeaderLine(c.line), c.version) << c.line;
  }
  // Round trip: the generated header line parses back to its version.
  EXPECT_EQ(NC::ParseAsciiHeaderLine(NC::AsciiHeaderLine(7500).CStr()), 7500);
}

TEST(ZnxNativeContainerTest, MixingAndPasswordScramblingAreReversible) {
  uint8_t value[16], text[16], mixed[16], back[16];
  // i*37 wraps modulo 256; the text is the digits 0-9 repeating.
  for (int i = 0; i < 16; ++i) value[i] = static_cast<uint8_t>(i * 37), text[i] = static_cast<uint8_t>('0' + i % 10);
  NC::Mix(value, text, mixed);
  NC::Unmix(mixed, text, back);
  EXPECT_EQ(std::memcmp(value, back, 16), 0);
  // Also checks that Mix really changes the bytes, not only that Unmix undoes it.
  EXPECT_NE(std::memcmp(value, mixed, 16), 0);
  // The empty password checks that a zero-length record round-trips.
  for (const char* password : {"", "a", "secret", "a much longer pass phrase"}) {
    ZnxBytes stored = NC::ScramblePassword(password);
    ZnxBytes plain = NC::UnscramblePassword(stored.data(), static_cast<int64_t>(stored.size()));
    EXPECT_EQ(std::string(plain.begin(), plain.end()), password);
  }
}

TEST(ZnxNativeContainerTest, CreationTimeTextRoundTrips) {
  ZnxCreationTime t;
  t.year = 2026, t.month = 2, t.day = 3, t.hour = 4, t.minute = 5, t.second = 6, t.millisecond = 78;
  ZnxString text = NC::FormatCreationTime(t);
  // The millisecond is padded to three digits.
  EXPECT_STREQ(text.CStr(), "2026-02-03 04:05:06:078");
  ZnxCreationTime back;
  ASSERT_TRUE(NC::ParseCreationTime(text.CStr(), &back));
  EXPECT_EQ(back.millisecond, 78);
  EXPECT_EQ(back.year, 2026);
}

// Writes a small binary file and hands back its bytes.
std::string WriteFile(const ZnxTestFolder& folder, const char* name, int32_t version, bool wide,
                      const char* password = nullptr, bool encrypted = false) {
  std::string path = folder.Sub(name);
  ZnxStatus status;
  // The width flag given here must match the reader's, as VersionRulesOnOpening shows.
  ZnxFieldStream w(&status, wide);
  w.SetVersion7Mode(true);
  // Calls run in a fixed order: create, finish, header extension begin/write/end, first section,
  // optional password, fields, close. The fields land in the first section.
  EXPECT_TRUE(w.CreateFile(path.c_str(), nullptr, version, true, encrypted));
  EXPECT_TRUE(w.FinishCreate());
  EXPECT_TRUE(w.BeginHeaderExtension());
  EXPECT_TRUE(w.WriteHeaderExtension(nullptr));
  EXPECT_TRUE(w.EndHeaderExtension());
  EXPECT_TRUE(w.StartFirstSection());
  if (password) {
    EXPECT_TRUE(w.WritePassword(password));
  }
  w.WriteStringField("Name", "Model::Cube");
  w.WriteIntField("Section", 0);
  EXPECT_TRUE(w.Close());
  EXPECT_FALSE(status.Error()) << status.GetErrorString();
  // Read only after Close, so the returned bytes include the footer.
  return ReadContainerFile(path);
}

TEST(ZnxNativeContainerTest, VersionRulesOnOpening) {
  ZnxTestFolder folder;
  WriteFile(folder, "v7500.znx", 7500, true);
  WriteFile(folder, "v7400.znx", 7400, false);
  WriteFile(folder, "v7000.znx", 7000, false);
  WriteFile(folder, "v5800.znx", 5800, false);
  WriteFile(folder, "v6000.znx", 6000, true);
  struct Case {
    const char* file;
    bool wide;
    bool v7;
    bool opens;
    int32_t code;
    int32_t version;
  };
  // A 7500 file opens only with a wide reader, and a narrow one fails with code 0. 7400 opens only
  // narrow and, outside version-7 mode, fails with UnsupportedFileVersion. 7000 reports 7100 and
  // 6000 reports 7500, as NormalizeVersion maps them. 5800 opens only with a narrow, non-version-7
  // reader.
  const Case cases[] = {
      {"v7500.znx", true, true, true, 0, 7500},
      {"v7500.znx", false, true, false, 0, 0},  // the width test fails without a message
      {"v7400.znx", true, true, false, 0, 0},
      {"v7400.znx", false, true, true, 0, 7400},
      {"v7400.znx", false, false, false, ZnxStatus::UnsupportedFileVersion, 0},
      {"v7000.znx", false, true, true, 0, 7100},
      {"v6000.znx", true, true, true, 0, 7500},
      // 5800 carries 3000 in its magic and its true version in the header extension.
      {"v5800.znx", false, false, true, 0, 5800},
      {"v5800.znx", true, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.wide ? " wide" : " narrow") + (c.v7 ? " v7" : ""));
    ZnxStatus status;
    ZnxFieldStream r(&status, c.wide);
    r.SetVersion7Mode(c.v7);
    EXPECT_EQ(r.OpenFile(folder.Sub(c.file).c_str()), c.opens) << status.GetErrorString();
    EXPECT_EQ(status.GetCode(), c.code);
    if (c.opens) {
      EXPECT_EQ(r.GetFileVersion(), c.version);
    }
  }
  std::string v5800 = ReadContainerFile(folder.Sub("v5800.znx"));
  uint32_t magicVersion;
  // The four bytes at offset 23, read in host order, hold 3000 in a 5800 file.
  std::memcpy(&magicVersion, v5800.data() + 23, 4);
  EXPECT_EQ(magicVersion, 3000u);
  ZnxStatus status;
  ZnxFieldStream r(&status, false);
  r.OpenFile(folder.Sub("v7400.znx").c_str());
  // A reader with default settings refuses 7400, and the message prints the version as 7.4.0.
  EXPECT_STREQ(status.GetErrorString(), "ZNX file version 7.4.0 is not supported in this product");
}

TEST(ZnxNativeContainerTest, AsciiHeaderVersionsAndLenientOpening) {
  ZnxTestFolder folder;
  struct Case {
    const char* text;
    bool lenient;
    bool opens;
    int32_t version;
  };
  // A Dornell table hit and miss, and another product, open with the header's version. A file with
  // no header line fails strict opening but opens leniently as version 1000.
  const Case cases[] = {
      {"; Dornell 4.5 project file\nA: 1\n", false, true, 4050},
      {"; Dornell 4.6 project file\nA: 1\n", false, true, 4600},
      {"; Other 4.5 project file\nA: 1\n", false, true, 4500},
      {"A: 1\n", false, false, 0},
      {"A: 1\n", true, true, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string path = folder.WriteFile("a.znx", c.text);
    ZnxStatus status;
    ZnxFieldStream r(&status, false);
    bool ok = c.lenient ? r.OpenFileLenient(path.c_str()) : r.OpenFile(path.c_str());
    ASSERT_EQ(ok, c.opens) << status.GetErrorString();
    if (!ok) {
      // A refused text file reports UnknownError with "File is corrupted" in the message.
      EXPECT_EQ(status.GetCode(), ZnxStatus::UnknownError);
      EXPECT_NE(status.GetMessage().Find("File is corrupted"), -1);
      continue;
    }
    EXPECT_FALSE(r.IsBinary());
    EXPECT_EQ(r.GetFileVersion(), c.version);
    EXPECT_EQ(r.ReadIntField("A"), 1);
  }
}

TEST(ZnxNativeContainerTest, ThreeSectionsAreListedInFileOrder) {
  ZnxTestFolder folder;
  std::string path = folder.Sub("three.znx");
  {
    ZnxStatus status;
    ZnxFieldStream w(&status, true);
    w.SetVersion7Mode(true);
    // Writes the header and first section in one call. Each later section first closes the current
    // one, then appends.
    ASSERT_TRUE(w.CreateFileWithHeader(path.c_str(), nullptr, true, false, nullptr));
    w.WriteIntField("Section", 0);
    for (int i = 1; i <= 2; ++i) {
      ASSERT_TRUE(w.CloseSection());
      ASSERT_TRUE(w.AppendSection(false)) << status.GetErrorString();
      w.WriteIntField("Section", i);
    }
    ASSERT_TRUE(w.Close());
  }
  ZnxStatus status;
  ZnxFieldStream r(&status, true);
  r.SetVersion7Mode(true);
  ASSERT_TRUE(r.OpenFile(path.c_str())) << status.GetErrorString();
  ASSERT_EQ(r.GetSectionCount(), 3);
  // Of the three sections, the first is not counted as embedded; the other two are.
  EXPECT_EQ(r.GetEmbeddedSectionCount(), 2);
  EXPECT_LT(r.GetSectionStart(0), r.GetSectionStart(1));
  EXPECT_LT(r.GetSectionStart(1), r.GetSectionStart(2));
  EXPECT_EQ(r.ReadIntField("Section", -1), 0);
  // Section 0 is still open, so opening another fails quietly until ResetSection.
  EXPECT_FALSE(r.OpenSection(1));  // one at a time, without a message
  EXPECT_FALSE(status.Error());
  r.ResetSection();
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(r.OpenEmbeddedSection(i)) << status.GetErrorString();
    EXPECT_EQ(r.ReadIntField("Section", -1), i + 1);
    EXPECT_EQ(r.GetEmbeddedVersion(i), 7500);
    r.ResetSection();
  }
  ASSERT_TRUE(r.OpenFirstSection());
  EXPECT_EQ(r.ReadIntField("Section", -1), 0);
  r.ResetSection();
  // Index 3 is past the last section and fails with UnknownError, unlike the quiet refusal above.
  EXPECT_FALSE(r.OpenSection(3));
  EXPECT_EQ(status.GetCode(), ZnxStatus::UnknownError);
}

TEST(ZnxNativeContainerTest, FooterCodesAndMarkers) {
  ZnxTestFolder folder;
  std::string good = WriteFile(folder, "good.znx", 7500, true);
  // File layout at the end: null record, 16-byte code, padding, 128-byte block, 16-byte marker.
  ASSERT_EQ(good.size() % 16, 0u);
  uint32_t back;
  // 144 is the 128-byte block plus the 16-byte marker, so these four bytes start the block.
  std::memcpy(&back, good.data() + good.size() - 144, 4);
  EXPECT_EQ(back, 0u);  // the first section's footer
  EXPECT_EQ(std::memcmp(good.data() + good.size() - 16, NC::kFooterMarker, 16), 0);

  struct Case {
    const char* label;
    std::string bytes;
    bool opens;
    int32_t sections;
  };
  std::string wrongCode = good;
  // The footer code sits right after the top-level null record, before the padding.
  size_t codeAt = good.rfind(std::string(25, '\0'), good.size() - 144 - 16) + 25;
  // Flipping one code byte is enough to make opening fail with InvalidFile.
  wrongCode[codeAt] ^= 0x55;
  std::string noMarker = good;
  noMarker[noMarker.size() - 1] ^= 1;
  // A damaged code or a code cut to 8 bytes refuses the file. A damaged marker or a cut-off footer
  // still opens one readable section.
  Case cases[] = {
      {"intact", good, true, 1},
      {"wrong footer code", wrongCode, false, 0},
      // Without a marker the walk finds no footer: one section, and the code check still runs.
      {"marker damaged", noMarker, true, 1},
      {"footer cut off", good.substr(0, good.size() - 144), true, 1},
      {"code cut to 8 bytes", good.substr(0, codeAt + 8), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ZnxStatus status;
    ZnxFieldStream r(&status, true);
    r.SetVersion7Mode(true);
    // Opens the bytes from memory, so damaged copies need no file on disk.
    bool ok = r.OpenMemory(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    EXPECT_EQ(ok, c.opens) << status.GetErrorString();
    if (ok) {
      EXPECT_EQ(r.GetSectionCount(), c.sections);
      EXPECT_STREQ(r.ReadStringField("Name"), "Model::Cube");
    } else {
      EXPECT_EQ(status.GetCode(), ZnxStatus::InvalidFile);
    }
  }
}

TEST(ZnxNativeContainerTest, PasswordRecord) {
  ZnxTestFolder folder;
  WriteFile(folder, "locked.znx", 7500, true, "open sesame");
  WriteFile(folder, "plain.znx", 7500, true);
  ZnxStatus status;
  ZnxFieldStream r(&status, true);
  r.SetVersion7Mode(true);
  ASSERT_TRUE(r.OpenFile(folder.Sub("locked.znx").c_str()));
  EXPECT_TRUE(r.HasPassword());
  // Both a prefix and a longer string are refused, so only an exact match passes.
  EXPECT_FALSE(r.CheckPassword("open"));
  EXPECT_FALSE(r.CheckPassword("open sesame!"));
  EXPECT_TRUE(r.CheckPassword("open sesame"));
  // After a successful check, the file no longer reports a password.
  EXPECT_FALSE(r.HasPassword());
  ASSERT_TRUE(r.OpenFile(folder.Sub("plain.znx").c_str()));
  EXPECT_FALSE(r.HasPassword());
  // A file without a password accepts any password.
  EXPECT_TRUE(r.CheckPassword("anything"));
  // The password is never in the file as written.
  EXPECT_EQ(ReadContainerFile(folder.Sub("locked.znx")).find("open sesame"), std::string::npos);
}

TEST(ZnxNativeContainerTest, EncryptedFilesHideTheirRecords) {
  ZnxTestFolder folder;
  std::string a = WriteFile(folder, "enc1.znx", 7500, true, nullptr, true);
  std::string b = WriteFile(folder, "enc2.znx", 7500, true, nullptr, true);
  // "Model" is absent from the encrypted bytes, while the header extension text is still visible.
  EXPECT_EQ(a.find("Model"), std::string::npos);
  EXPECT_NE(a.find("EncryptionType"), std::string::npos);  // the header extension stays plain
  // Each file gets its own random key block.
  EXPECT_NE(a.substr(a.size() - 64), b.substr(b.size() - 64));
  ZnxStatus status;
  ZnxFieldStream r(&status, true);
  r.SetVersion7Mode(true);
  ASSERT_TRUE(r.OpenFile(folder.Sub("enc1.znx").c_str())) << status.GetErrorString();
  // The reader decrypts transparently, so the field reads as written.
  EXPECT_TRUE(r.IsEncrypted());
  EXPECT_STREQ(r.ReadStringField("Name"), "Model::Cube");
}

TEST(ZnxNativeContainerTest, UnsupportedEncryptionTypeIsRefused) {
  ZnxTestFolder folder;
  std::string bytes = WriteFile(folder, "enc.znx", 7500, true);
  size_t at = bytes.find("EncryptionType");
  ASSERT_NE(at, std::string::npos);
  // Sets the type value to 2 in an unencrypted file's header extension.
  bytes[at + 15] = 2;  // the int after the type byte
  ZnxStatus status;
  ZnxFieldStream r(&status, true);
  r.SetVersion7Mode(true);
  EXPECT_FALSE(r.OpenMemory(bytes.data(), static_cast<int64_t>(bytes.size())));
  // The file is refused with this exact message.
  EXPECT_STREQ(status.GetErrorString(), "Encryption type is not supported");
}

}  // namespace

#include "sdk/foundation/znx_file.h"

namespace {

TEST(ZnxNativeContainerTest, SectionsAppendToAnExistingFile) {
  ZnxTestFolder folder;
  std::string path = folder.Sub("grow.znx");
  WriteFile(folder, "grow.znx", 7500, true);
  // The test opens the file read-write itself and hands it over with OpenZnxFile. ResetSection
  // comes before AppendSection, and replaceLast chooses between adding a section and rewriting the
  // last one.
  auto append = [&](bool replaceLast, int32_t value) {
    ZnxFile file;
    ASSERT_TRUE(file.Open(path.c_str(), ZnxFile::kReadWrite, true));
    ZnxStatus status;
    ZnxFieldStream s(&status, true);
    s.SetVersion7Mode(true);
    ASSERT_TRUE(s.OpenZnxFile(&file)) << status.GetErrorString();
    s.ResetSection();
    ASSERT_TRUE(s.AppendSection(replaceLast)) << status.GetErrorString();
    s.WriteIntField("Section", value);
    ASSERT_TRUE(s.Close());
    EXPECT_TRUE(file.IsOpen());  // the caller's file stays the caller's
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
  };
  auto sections = [&]() {
    std::vector<int32_t> values;
    ZnxStatus status;
    ZnxFieldStream r(&status, true);
    r.SetVersion7Mode(true);
    EXPECT_TRUE(r.OpenFile(path.c_str(), nullptr, false, false)) << status.GetErrorString();
    // Each section is opened by index and reset before the next, since only one may be open at a
    // time.
    for (int32_t i = 0; i < r.GetSectionCount(); ++i) {
      EXPECT_TRUE(r.OpenSection(i)) << status.GetErrorString();
      values.push_back(r.ReadIntField("Section", -1));
      r.ResetSection();
    }
    return values;
  };
  append(false, 1);
  append(false, 2);
  EXPECT_EQ(sections(), (std::vector<int32_t>{0, 1, 2}));
  // Rewriting the last section replaces 2 with 7 and keeps the section count at three.
  append(true, 7);  // the last section is cut away and written again
  EXPECT_EQ(sections(), (std::vector<int32_t>{0, 1, 7}));
}

}  // namespace
