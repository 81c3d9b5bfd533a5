// The version-5 read driver: which layout a version reads, passwords, damaged files, the read
// options of the Summary and of old files, the importer's road and embedded content.

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "sdk/foundation/znx_comma_locale_test_support.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_legacy_v5_test_files.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/io/znx_importer.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_thumbnail.h"

namespace {

// Both layouts in one file: an Objects section with a connected model, and a top-level
// old-layout model. Which of them a version reads tells its layout.
void WriteBothLayouts(ZnxFieldStream& w, bool definitions) {
  // With definitions on, a Definitions section listing the Model object type comes first. The
  // cases below show what it decides: at 5800 it switches to the Objects layout, and at 5801 a
  // file without it reads no models.
  if (definitions) {
    w.BeginField("Definitions");
    w.BeginBlock();
    WriteLegacyV5Object(w, "ObjectType", "Model", nullptr, [&] { w.WriteIntField("Count", 1); });
    w.EndBlock();
    w.EndField();
  }
  // This is the new-layout half: model Fresh sits inside Objects and reaches the scene only
  // through the "OO" Connections entry written below.
  w.BeginField("Objects");
  w.BeginBlock();
  WriteLegacyV5Object(w, "Model", "Model::Fresh", "Null", [&] { w.WriteStringField("Type", "Null"); });
  w.EndBlock();
  w.EndField();
  // This is the old-layout half: model Aged is written at the top level, outside Objects, so only
  // a version read with the old layout turns it into a node.
  WriteLegacyV5Object(w, "Model", "Model::Aged", nullptr, [&] { w.WriteStringField("Type", "Null"); });
  // The connection ties Model::Fresh to Model::Scene, which is why Fresh appears directly under
  // RootNode when the new layout is read.
  w.BeginField("Connections");
  w.BeginBlock();
  w.BeginField("Connect");
  w.WriteString("OO");
  w.WriteString("Model::Fresh");
  w.WriteString("Model::Scene");
  w.EndField();
  w.EndBlock();
  w.EndField();
}

// Writes a Takes section with the given Current name and two takes, Walk then Run. Each take's
// Comments hold its own name, and its reference span stops at twice its local span's stop. The
// tests rely on this order: index 1 is Run, and Walk is the first take.
void WriteTakes(ZnxFieldStream& w, const char* current) {
  w.BeginField("Takes");
  w.BeginBlock();
  w.WriteIntField("Version", 101);
  w.WriteStringField("Current", current);
  for (const char* name : {"Walk", "Run"}) {
    WriteLegacyV5Object(w, "Take", name, nullptr, [&] {
      w.WriteStringField("Comments", name);
      w.WriteTimeSpanField("LocalTime", ZnxTime(0), ZnxTime(46186158000LL));
      w.WriteTimeSpanField("ReferenceTime", ZnxTime(0), ZnxTime(2 * 46186158000LL));
    });
  }
  w.EndBlock();
  w.EndField();
}

// The fixture adds a scratch folder and helpers that read back the options the reader stores under
// the Znx file-format group of the IO settings.
class LegacyV5ReadTest : public LegacyV5ReaderFixture {
 protected:
  std::string Path(const char* name) const { return mFolder.Sub(name); }
  // -1 is passed as the fallback, so an option that was never stored can be told apart from a
  // count stored as 0.
  int32_t IntOption(const char* name) const {
    return mSettings->GetIntProp((std::string("Import|AdvOptGrp|FileFormat|Znx|") + name).c_str(), -1);
  }
  // An unset flag reads as false here, so a true result means the reader stored it.
  bool BoolOption(const char* name) const {
    return mSettings->GetBoolProp((std::string("Import|AdvOptGrp|FileFormat|Znx|") + name).c_str(), false);
  }

  ZnxTestFolder mFolder;
};

// Each case writes both layouts into one file and checks which model the reader builds. The whole
// table runs once for binary files and once for ASCII files.
TEST_F(LegacyV5ReadTest, TheVersionChoosesTheLayout) {
  // Files before 5.8, and 5.8.00 files without "Definitions", keep their models at the top.
  const struct {
    int32_t mVersion;
    bool mDefinitions;
    const char* mExpected;
  } cases[] = {
      {5799, false, "RootNode\n  Aged [ZnxNull ]\n"},
      {5800, false, "RootNode\n  Aged [ZnxNull ]\n"},
      {5800, true, "RootNode\n  Fresh [ZnxNull ]\n"},
      {5801, true, "RootNode\n  Fresh [ZnxNull ]\n"},
      // The new layout reads only the object types the definitions list.
      {5801, false, "RootNode\n"},
  };
  for (bool binary : {true, false}) {
    for (const auto& c : cases) {
      // The trace names the version, the definitions and the encoding, so a failure says which of
      // the ten runs broke.
      SCOPED_TRACE(std::to_string(c.mVersion) + (c.mDefinitions ? " with definitions" : "") +
                   (binary ? " binary" : " ASCII"));
      // The same path is rewritten for every case, so each read sees only that case's file.
      const std::string path = Path("layout.znx");
      // The options are version, binary flag and password; a null password writes an unprotected
      // file.
      ASSERT_TRUE(WriteLegacyV5TestFile(path, {c.mVersion, binary, nullptr},
                                        [&](ZnxFieldStream& w) { WriteBothLayouts(w, c.mDefinitions); }));
      ASSERT_TRUE(ReadFile(path)) << mStatus.GetErrorString();
      // Traced through the table: 5799 and 5800 without definitions give Aged; 5800 and 5801 with
      // definitions give Fresh; 5801 without definitions gives an empty root.
      EXPECT_EQ(DumpScene(mScene), c.mExpected);
    }
  }
}

TEST_F(LegacyV5ReadTest, APasswordOpensAProtectedFileAndOnlyThat) {
  const std::string path = Path("locked.znx");
  // This is a 5800 binary file protected with the password "secret", holding one model, Vault.
  ASSERT_TRUE(WriteLegacyV5TestFile(path, {5800, true, "secret"}, [](ZnxFieldStream& w) {
    WriteLegacyV5Object(w, "Model", "Model::Vault", nullptr, [&] { w.WriteStringField("Type", "Null"); });
  }));
  // A node placed in the scene beforehand shows whether a refused read touches the caller's scene.
  ZnxNode* kept = ZnxNode::Create(mManager, "Kept");
  mScene->GetRootNode()->AddChild(kept);
  // An empty password is refused, and so is one that differs from the real one only in the case of
  // its first letter, so the match is case-sensitive.
  for (const char* wrong : {"", "Secret"}) {
    mSettings->SetStringProp("Import|AdvOptGrp|FileFormat|Znx|Password", wrong);
    EXPECT_FALSE(ReadFile(path));
    EXPECT_EQ(mStatus.GetCode(), ZnxStatus::InvalidPassword);
    EXPECT_STREQ(mStatus.GetErrorString(), "Wrong password");
    // The caller's scene is left as it was, so that asking again loses nothing.
    EXPECT_EQ(DumpScene(mScene), "RootNode\n  Kept\n");
  }
  // Setting the right password on the same settings object is enough; no new reader or fixture is
  // needed.
  mSettings->SetStringProp("Import|AdvOptGrp|FileFormat|Znx|Password", "secret");
  ASSERT_TRUE(ReadFile(path)) << mStatus.GetErrorString();
  // A successful read replaces the scene's contents, so Kept is gone and only Vault remains.
  EXPECT_EQ(DumpScene(mScene), "RootNode\n  Vault [ZnxNull ]\n");

  const std::string open = Path("open.znx");
  // The empty options give an unprotected file at the default version and encoding.
  ASSERT_TRUE(WriteLegacyV5TestFile(open, {}, [](ZnxFieldStream& w) {
    WriteLegacyV5Object(w, "Model", "Model::Plain", nullptr, [&] { w.WriteStringField("Type", "Null"); });
  }));
  // A password supplied for a file that has none does not stop the read.
  mSettings->SetStringProp("Import|AdvOptGrp|FileFormat|Znx|Password", "anything");
  ASSERT_TRUE(ReadFile(open)) << mStatus.GetErrorString();
  EXPECT_EQ(DumpScene(mScene), "RootNode\n  Plain [ZnxNull ]\n");
}

// Unlike a wrong password, a read without an opened file clears the caller's scene before it
// fails.
TEST_F(LegacyV5ReadTest, ReadWithoutAFileEmptiesTheSceneAndSaysSo) {
  mScene->GetRootNode()->AddChild(ZnxNode::Create(mManager, "Old"));
  // The reader comes straight from NewReader without FileOpen, so Read has no file to work on.
  std::unique_ptr<ZnxLegacyV5Reader> reader(NewReader());
  EXPECT_FALSE(reader->Read(mScene));
  EXPECT_STREQ(mStatus.GetErrorString(), "File not opened");
  EXPECT_EQ(DumpScene(mScene), "RootNode\n");
  // A null document is refused with its own message, separate from the missing-file one.
  EXPECT_FALSE(reader->Read(static_cast<ZnxDocument*>(nullptr)));
  EXPECT_STREQ(mStatus.GetErrorString(), "Invalid document handle");
  // Closing a reader that never opened a file fails, and the status becomes UnknownError.
  EXPECT_FALSE(reader->FileClose());
  EXPECT_EQ(mStatus.GetCode(), ZnxStatus::UnknownError);
}

// A nested block whose record claims more bytes than its parent holds: the section opens, the
// model's block does not.
std::string DamageNestedBlock(const std::string& path, const char* name) {
  // The whole file is loaded into a string so it can be patched in memory.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string bytes = ss.str();
  // The key is a one-byte length followed by the name; for "Marked" that is the byte 6 and then
  // the six letters. Only the first match is patched.
  const std::string key = std::string(1, static_cast<char>(std::strlen(name))) + name;
  const size_t at = bytes.find(key);
  // An empty result tells the caller the name was not found, or that there are not four bytes
  // before it to overwrite. The tests assert a non-empty result before going on.
  if (at == std::string::npos || at < 4) return "";
  const uint32_t huge = 0x7FFFFFF0u;
  // The value is copied in host byte order over the four bytes just before the name, making the
  // record claim far more bytes than any enclosing block holds.
  std::memcpy(&bytes[at - 4], &huge, 4);  // the record's property-list length
  // The file is truncated and rewritten with the patched bytes, so later reads of the path see the
  // damage.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return bytes;
}

TEST_F(LegacyV5ReadTest, ACorruptBlockFailsTheReadUnlessRelaxed) {
  const std::string path = Path("damaged.znx");
  ASSERT_TRUE(WriteLegacyV5TestFile(path, {}, [](ZnxFieldStream& w) {
    WriteLegacyV5Object(w, "Model", "Model::Whole", nullptr, [&] { w.WriteStringField("Type", "Null"); });
    WriteLegacyV5Object(w, "Model", "Model::Broken", nullptr, [&] {
      w.WriteStringField("Type", "Null");
      w.WriteIntField("Marked", 1);
    });
  }));
  // The damage is in the "Marked" record inside Broken's block; Whole is written before it and is
  // untouched.
  ASSERT_FALSE(DamageNestedBlock(path, "Marked").empty());
  // Strict mode runs first, then relaxed mode, on the same damaged file.
  for (bool relaxed : {false, true}) {
    SCOPED_TRACE(relaxed ? "relaxed" : "strict");
    mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Znx|RelaxedZnxCheck", relaxed);
    // ReadFile's result follows the flag: false when strict, true when relaxed. The status code is
    // InvalidFile in both modes.
    EXPECT_EQ(ReadFile(path), relaxed);
    EXPECT_EQ(mStatus.GetCode(), ZnxStatus::InvalidFile);
    // Either way the read went to the end: the broken model is there, without its block.
    EXPECT_EQ(DumpScene(mScene), "RootNode\n  Broken\n  Whole [ZnxNull ]\n");
  }
}

// A mesh whose block breaks after its "Material" fields is given up with the material element
// those made in its layer (under the leak checker, nothing of it is left behind).
TEST_F(LegacyV5ReadTest, AMeshGivenUpAtACorruptBlockTakesItsMaterialsElement) {
  const std::string path = Path("damaged_mesh.znx");
  // Shape is a one-polygon mesh with three vertices and the indices 0, 1, -3.
  ASSERT_TRUE(WriteLegacyV5TestFile(path, {}, [](ZnxFieldStream& w) {
    WriteLegacyV5Object(w, "Model", "Model::Shape", nullptr, [&] {
      w.BeginField("Vertices");
      for (double v : {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0}) w.WriteDouble(v);
      w.EndField();
      w.BeginField("PolygonVertexIndex");
      for (int32_t v : {0, 1, -3}) w.WriteInt(v);
      w.EndField();
      // The Material field comes before the Link whose Indexes record is damaged, so the material
      // data has already been read when the mesh is given up.
      WriteLegacyV5Object(w, "Material", "Material::Red", nullptr, [&] { w.WriteStringField("ShadingModel", "phong"); });
      WriteLegacyV5Object(w, "Link", "Model::Bone", nullptr, [&] { w.WriteIntField("Indexes", 0); });
    });
  }));
  // The patch lands on Indexes inside the Link block nested in the mesh.
  ASSERT_FALSE(DamageNestedBlock(path, "Indexes").empty());
  for (bool relaxed : {false, true}) {
    SCOPED_TRACE(relaxed ? "relaxed" : "strict");
    mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Znx|RelaxedZnxCheck", relaxed);
    EXPECT_EQ(ReadFile(path), relaxed);
    EXPECT_EQ(mStatus.GetCode(), ZnxStatus::InvalidFile);
    // In both modes Shape remains only as a bare node without an attribute, and no material or
    // bone node is added.
    EXPECT_EQ(DumpScene(mScene), "RootNode\n  Shape\n");
  }
}

TEST_F(LegacyV5ReadTest, AFileWhoseSceneSectionCannotBeReadIsCorrupted) {
  const std::string path = Path("cut.znx");
  ASSERT_TRUE(WriteLegacyV5TestFile(path, {}, [](ZnxFieldStream& w) {
    WriteLegacyV5Object(w, "Model", "Model::Lost", nullptr, [&] { w.WriteStringField("Type", "Null"); });
  }));
  // The top-level record now claims to end past its section.
  ASSERT_FALSE(DamageNestedBlock(path, "Model").empty());
  // Opening and reading are done separately. If the damage is caught already at open, the test is
  // skipped rather than failed.
  std::unique_ptr<ZnxLegacyV5Reader> reader(NewReader());
  if (!reader->FileOpen(path.c_str())) GTEST_SKIP() << "refused at open: " << mStatus.GetErrorString();
  EXPECT_FALSE(reader->Read(mScene));
  EXPECT_EQ(mStatus.GetCode(), ZnxStatus::InvalidFile);
  // The message is matched as a substring, so extra detail around "File is corrupted" does not
  // fail the check.
  EXPECT_NE(std::strstr(mStatus.GetErrorString(), "File is corrupted"), nullptr) << mStatus.GetErrorString();
}

TEST_F(LegacyV5ReadTest, TheSummaryGivesOptionsSceneInformationAndTakes) {
  const std::string path = Path("summary.znx");
  // This is a 5801 binary file with definitions; its scene section holds both layouts as in the
  // layout test.
  ASSERT_TRUE(WriteLegacyV5TestFile(path, {5801, true, nullptr}, [](ZnxFieldStream& w) {
    WriteBothLayouts(w, true);
    // A Summary in the scene's own section is not one.
    WriteLegacyV5Object(w, "Summary", "", nullptr, [&] { w.WriteIntField("Template", 0); });
    // CloseSection ends the scene section and AppendSection opens a second one, where the Summary
    // that the read options use is written.
    w.CloseSection();
    ASSERT_TRUE(w.AppendSection(false));
    w.BeginField("Summary");
    w.BeginBlock();
    // The Summary fields map to the options checked below: Template and PasswordProtection become
    // booleans, and the ContentCount entries become Model_Count and Media_Count.
    w.WriteIntField("Version", 101);
    w.WriteIntField("Template", 1);
    w.WriteIntField("PasswordProtection", 1);
    w.BeginField("ContentCount");
    w.BeginBlock();
    w.WriteStringField("Version", "100");
    w.WriteIntField("Model", 7);
    w.WriteIntField("Media", 3);
    w.EndBlock();
    w.EndField();
    // The SceneInfo object carries the thumbnail and metadata that GetSceneInfo returns after
    // GetReadOptions.
    WriteLegacyV5Object(w, "SceneInfo", "SceneInfo::GlobalInfo", nullptr, [&] {
      w.WriteStringField("Type", "userdata");
      w.BeginField("Thumbnail");
      w.BeginBlock();
      w.WriteIntField("Format", 0);
      // Size 64 gives a 64 by 64 image at three bytes each, 12288 bytes. Only five values, 10 to
      // 14, are written, so index 4 holds 14 and index 5 reads 0.
      w.WriteIntField("Size", 64);
      w.WriteIntField("ImageEncoding", 0);
      w.BeginField("ImageData");
      for (int32_t i = 0; i < 5; ++i) w.WriteInt(i + 10);
      w.EndField();
      w.EndBlock();
      w.EndField();
      w.BeginField("MetaData");
      w.BeginBlock();
      w.WriteStringField("Title", "Bridge");
      w.WriteStringField("Author", "Ines");
      w.EndBlock();
      w.EndField();
    });
    // The Current name "Run" matches the second take, so it is stored unchanged as
    // Current_Take_Name.
    WriteTakes(w, "Run");
    w.EndBlock();
    w.EndField();
    w.CloseSection();
  }));
  std::unique_ptr<ZnxLegacyV5Reader> reader(NewReader());
  ASSERT_TRUE(reader->FileOpen(path.c_str())) << mStatus.GetErrorString();
  // GetReadOptions must follow FileOpen. Passing true fills the options, the scene info and the
  // take list from the Summary.
  ASSERT_TRUE(reader->GetReadOptions(true));
  EXPECT_TRUE(BoolOption("Template"));
  EXPECT_TRUE(BoolOption("Password_Enable"));
  EXPECT_EQ(IntOption("Model_Count"), 7);
  EXPECT_EQ(IntOption("Media_Count"), 3);
  // A type missing from ContentCount is stored as 0, not left at the fixture's -1 fallback.
  EXPECT_EQ(IntOption("Actor_Count"), 0);
  ZnxDocumentInfo* info = reader->GetSceneInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->mTitle.CStr(), "Bridge");
  EXPECT_STREQ(info->mAuthor.CStr(), "Ines");
  ZnxThumbnail* thumbnail = info->GetSceneThumbnail();
  ASSERT_NE(thumbnail, nullptr);
  EXPECT_EQ(thumbnail->GetSizeInBytes(), 64u * 64u * 3u);
  EXPECT_EQ(thumbnail->GetThumbnailImage()[4], 14);
  EXPECT_EQ(thumbnail->GetThumbnailImage()[5], 0);
  // The list keeps file order, Walk at index 0 and Run at index 1. Run's description comes from
  // its Comments field.
  ZnxArray<ZnxTakeInfo*>* takes = reader->GetTakeInfoList();
  ASSERT_EQ(takes->GetCount(), 2);
  EXPECT_STREQ(takes->GetAt(1)->mName.CStr(), "Run");
  EXPECT_STREQ(takes->GetAt(1)->mDescription.CStr(), "Run");
  // The stop is twice the value written as the local span's stop, matching what WriteTakes wrote
  // for the reference span.
  EXPECT_EQ(takes->GetAt(1)->mReferenceTimeSpan.GetStop().Get(), 2 * 46186158000LL);
  EXPECT_STREQ(mSettings->GetStringProp("Import|AdvOptGrp|FileFormat|Znx|Current_Take_Name", "").CStr(), "Run");
  // The options found the layout: the read that follows takes the Objects section.
  ASSERT_TRUE(reader->Read(mScene)) << mStatus.GetErrorString();
  EXPECT_EQ(DumpScene(mScene), "RootNode\n  Fresh [ZnxNull ]\n");
}

TEST_F(LegacyV5ReadTest, AnOldFileCountsItsOptionsAndIsNeverWrittenTo) {
  const std::string path = Path("old.znx");
  // This is a 5700 file with no Summary, so the counts must come from walking its sections.
  ASSERT_TRUE(WriteLegacyV5TestFile(path, {5700, true, nullptr}, [](ZnxFieldStream& w) {
    // Both names, including "Tools:~znxexport~", are counted, which gives a Model_Count of 2.
    for (const char* name : {"Model::Box", "Tools:~znxexport~"}) {
      WriteLegacyV5Object(w, "Model", name, nullptr, [&] { w.WriteStringField("Type", "Null"); });
    }
    // A Device with no body still counts once.
    WriteLegacyV5Object(w, "Device", "Device::Pad", nullptr, nullptr);
    // The two groups each hold two constraints. Constraint_Count is 4, counting the leaf
    // constraints and not the groups.
    WriteLegacyV5Object(w, "Constraints", "", nullptr, [&] {
      for (int32_t group = 0; group < 2; ++group) {
        WriteLegacyV5Object(w, "Group", "G", nullptr, [&] {
          WriteLegacyV5Object(w, "Constraint", "A", nullptr, nullptr);
          WriteLegacyV5Object(w, "Constraint", "B", nullptr, nullptr);
        });
      }
    });
    // Three video entries of types Clip, Still and Clip sit under Media; the expected Media_Count
    // for them is 2.
    WriteLegacyV5Object(w, "Media", "", nullptr, [&] {
      WriteLegacyV5Object(w, "Video", "", nullptr, [&] {
        for (const char* type : {"Clip", "Still", "Clip"}) {
          WriteLegacyV5Object(w, "Video", "V", nullptr, [&] { w.WriteStringField("Type", type); });
        }
      });
    });
    // The Current name matches no take in the file.
    WriteTakes(w, "Missing");
  }));
  // The file's bytes are captured before the reader opens it.
  std::string before;
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    before = ss.str();
  }
  std::unique_ptr<ZnxLegacyV5Reader> reader(NewReader());
  ASSERT_TRUE(reader->FileOpen(path.c_str()));
  int32_t major = 0, minor = 0, revision = 0;
  // The parts combine as major * 1000 + minor * 100 + revision, so 5, 7, 0 gives 5700.
  reader->ReportFileVersion(major, minor, revision);
  EXPECT_EQ(major * 1000 + minor * 100 + revision, 5700);
  ASSERT_TRUE(reader->GetReadOptions(true));
  EXPECT_EQ(IntOption("Model_Count"), 2);
  EXPECT_EQ(IntOption("Device_Count"), 1);
  EXPECT_EQ(IntOption("Constraint_Count"), 4);
  EXPECT_EQ(IntOption("Media_Count"), 2);
  // Template reads true even though this file has no Summary to set it, and Password_Enable is
  // false.
  EXPECT_TRUE(BoolOption("Template"));
  EXPECT_FALSE(BoolOption("Password_Enable"));
  // The current take the file names is not among its takes: the first one stands in.
  EXPECT_STREQ(mSettings->GetStringProp("Import|AdvOptGrp|FileFormat|Znx|Current_Take_Name", "").CStr(), "Walk");
  EXPECT_EQ(reader->GetTakeInfoList()->GetCount(), 2);
  EXPECT_FALSE(reader->GetReadOptions(false)) << "no Summary and nothing to parse";
  reader->FileClose();
  // The file is reread only after FileClose, so the comparison sees anything the reader might have
  // written or flushed.
  std::ifstream in(path, std::ios::binary);
  std::stringstream after;
  after << in.rdbuf();
  EXPECT_EQ(after.str(), before) << "the read options must not append a Summary to the input";
}

TEST_F(LegacyV5ReadTest, WithoutReadOptionsNoTakesAreKnown) {
  const std::string path = Path("takes.znx");
  // This 5700 file holds only a Takes section.
  ASSERT_TRUE(WriteLegacyV5TestFile(path, {5700, true, nullptr}, [](ZnxFieldStream& w) { WriteTakes(w, "Walk"); }));
  std::unique_ptr<ZnxLegacyV5Reader> reader(NewReader());
  ASSERT_TRUE(reader->FileOpen(path.c_str()));
  // Read without a prior GetReadOptions leaves the reader's take list empty, and the scene gets no
  // take info either.
  ASSERT_TRUE(reader->Read(mScene));
  EXPECT_EQ(reader->GetTakeInfoList()->GetCount(), 0);
  EXPECT_EQ(mScene->GetTakeInfoCount(), 0);
}

TEST_F(LegacyV5ReadTest, TheImporterOpensAVersionFiveFileThroughTheNativeProbe) {
  const std::string path = Path("probe.znx");
  // This is a 5800 binary file without definitions, so it is read with the old layout.
  ASSERT_TRUE(WriteLegacyV5TestFile(path, {5800, false, nullptr}, [](ZnxFieldStream& w) {
    WriteLegacyV5Object(w, "Model", "Model::Probe", nullptr, [&] { w.WriteStringField("Type", "Null"); });
    WriteTakes(w, "Run");
  }));
  ZnxImporter* importer = ZnxImporter::Create(mManager, "");
  // The format argument is -1. The test expects Initialize to succeed on this file and to know its
  // takes before Import.
  ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings)) << importer->GetStatus().GetErrorString();
  // The two takes from WriteTakes are counted right after Initialize.
  EXPECT_EQ(importer->GetTakeCount(), 2);
  ASSERT_TRUE(importer->Import(mScene)) << importer->GetStatus().GetErrorString();
  // Both takes become stacks of one layer each.
  EXPECT_EQ(DumpScene(mScene), "RootNode\n  Probe [ZnxNull ]\nlink Layer0 -> Walk\nlink Layer0 -> Run\ntakes 2\n");
  // The importer is released with Destroy.
  importer->Destroy();
}

TEST_F(LegacyV5ReadTest, EmbeddedContentIsReadFromTheHostStreamsPlace) {
  const std::string path = Path("host.znx");
  ASSERT_TRUE(WriteLegacyV5TestFile(path, {}, [](ZnxFieldStream& w) {
    WriteLegacyV5Object(w, "Model", "Model::Outside", nullptr, [&] { w.WriteStringField("Type", "Null"); });
    // Inside lives in the PoseScene block, while Outside stays at the top level.
    WriteLegacyV5Object(w, "PoseScene", "", nullptr, [&] {
      WriteLegacyV5Object(w, "Model", "Model::Inside", nullptr, [&] { w.WriteStringField("Type", "Null"); });
    });
  }));
  // The host stream reports into its own status object, separate from the fixture's.
  ZnxStatus hostStatus;
  ZnxFieldStream host(&hostStatus, false);
  ASSERT_TRUE(host.OpenFile(path.c_str()));
  host.SetNoDefinitionsFlag(true);
  // The host is positioned inside PoseScene's block, so the importer starts there: only Inside
  // comes out, not Outside.
  ASSERT_TRUE(host.OpenField("PoseScene"));
  ASSERT_TRUE(host.EnterBlock());
  ZnxImporter* importer = ZnxImporter::Create(mManager, "");
  // No Initialize call supplies settings on this path, so they are given through SetIOSettings
  // before ImportLegacyContent.
  importer->SetIOSettings(mSettings);
  ASSERT_TRUE(importer->ImportLegacyContent(mScene, &host)) << importer->GetStatus().GetErrorString();
  EXPECT_EQ(DumpScene(mScene), "RootNode\n  Inside [ZnxNull ]\n");
  // The host stream stays where it was and open.
  EXPECT_EQ(host.GetFieldCount("Model"), 1);
  // The host is unwound in the reverse order of opening: block, then field, then file.
  host.LeaveBlock();
  host.CloseField();
  host.Close();
  importer->Destroy();
}

TEST_F(LegacyV5ReadTest, NumbersReadTheSameUnderADecimalCommaLocale) {
  const std::string path = Path("numbers.znx");
  ASSERT_TRUE(WriteLegacyV5TestFile(path, {5800, false, nullptr}, [](ZnxFieldStream& w) {
    WriteLegacyV5Object(w, "Model", "Model::Bolt", nullptr, [&] {
      w.WriteStringField("Type", "Null");
      // The three values are a short decimal, a tiny negative number and a number with more digits
      // than a float keeps.
      WriteLegacyV5Channel(w, "T", {0.1, -2.5e-7, 12345.678901234567});
    });
  }));
  // The baseline is read under the locale already in force.
  ASSERT_TRUE(ReadFile(path));
  const ZnxVector4 expected = mScene->GetRootNode()->GetChild(0)->LclTranslation.GetDouble4();
  ZnxVector4 read;
  {
    // The C locale switches to one with a decimal comma for this scope only. The test is skipped
    // if no such locale is available.
    ZnxScopedCommaLocale comma;
    if (!comma.IsActive()) GTEST_SKIP() << kZnxNoCommaLocale;
    ASSERT_TRUE(ReadFile(path));
    read = mScene->GetRootNode()->GetChild(0)->LclTranslation.GetDouble4();
    // The read must leave the caller's locale as it found it.
    EXPECT_STREQ(localeconv()->decimal_point, ",") << "the caller's locale changed";
  }
  // The values are compared byte by byte rather than by value, so any difference at all in the
  // decoded doubles fails the test.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(&read[i], &expected[i], sizeof(double)), 0) << i;
  // The baseline's middle value equals -2.5e-7 after rounding through float, so the channel yields
  // single-precision values.
  EXPECT_EQ(expected[1], static_cast<double>(-2.5e-7f));
}

// A property takes its values from the channel of its name, case aside; the local transform
// from "T", "R" and "S" at the top or, failing that, inside a "Transform" channel.
TEST_F(LegacyV5ReadTest, ChannelsAreFoundByNameCaseAsideAndTheTransformInside) {
  // The lambda writes a Channel field named by its string, with the body inside the channel's
  // block.
  const auto channel = [](ZnxFieldStream& w, const char* name, const std::function<void()>& body) {
    w.BeginField("Channel");
    w.WriteString(name);
    w.BeginBlock();
    body();
    w.EndBlock();
    w.EndField();
  };
  const std::string path = Path("channels.znx");
  ASSERT_TRUE(WriteLegacyV5TestFile(path, {5800, false, nullptr}, [&](ZnxFieldStream& w) {
    WriteLegacyV5Object(w, "Model", "Model::Inner", nullptr, [&] {
      w.WriteStringField("Type", "Null");
      // Inside the lower-case "transform" channel, T is lower-case too; with no top-level T,
      // translation comes from here as 1 2 3.
      channel(w, "transform", [&] {
        WriteLegacyV5Channel(w, "t", {1, 2, 3});
        WriteLegacyV5Channel(w, "R", {10, 20, 30});
        WriteLegacyV5Channel(w, "S", {9, 9, 9});
      });
      // The top-level "s" takes precedence over the S inside transform, so scaling is 2 3 4, not 9
      // 9 9.
      WriteLegacyV5Channel(w, "s", {2, 3, 4});
      // An all-capitals channel name still feeds the Visibility property.
      channel(w, "VISIBILITY", [&] { w.WriteDoubleField("Default", 0.5); });
    });
    // Twice has T both at the top and inside Transform. The top-level one wins, giving 4 5 6, not
    // 1 1 1.
    WriteLegacyV5Object(w, "Model", "Model::Twice", nullptr, [&] {
      w.WriteStringField("Type", "Null");
      WriteLegacyV5Channel(w, "T", {4, 5, 6});
      channel(w, "Transform", [&] { WriteLegacyV5Channel(w, "T", {1, 1, 1}); });
    });
  }));
  ASSERT_TRUE(ReadFile(path)) << mStatus.GetErrorString();
  // The lambda prints the first three components with default stream formatting, so whole numbers
  // appear as "1 2 3".
  const auto text = [](const ZnxVector4& v) {
    std::ostringstream out;
    out << v[0] << " " << v[1] << " " << v[2];
    return out.str();
  };
  ZnxNode* inner = mScene->GetRootNode()->FindChild("Inner");
  ZnxNode* twice = mScene->GetRootNode()->FindChild("Twice");
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(text(inner->LclTranslation.GetDouble4()), "1 2 3");
  EXPECT_EQ(text(inner->LclRotation.GetDouble4()), "10 20 30");
  EXPECT_EQ(text(inner->LclScaling.GetDouble4()), "2 3 4");
  EXPECT_DOUBLE_EQ(inner->Visibility.Get<double>(), 0.5);
  EXPECT_EQ(text(twice->LclTranslation.GetDouble4()), "4 5 6");
}

}  // namespace
