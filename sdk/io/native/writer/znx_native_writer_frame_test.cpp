/*
 * Exercises the frame shared by both native writer layouts through the exporter and the plug-in
 * registry: version names mapping to file versions and modes, the open/close/write order of calls,
 * hidden properties, the number locale, the password option and the default write options. The
 * writer ids are the fixture's: 0 to 2 the 7.x writer (binary, ASCII, encrypted), 3 to 5 the 6.x
 * writer. Each case writes a file of its own in the test folder and reads it back as a field tree,
 * so one case's output never hides another's. The later tests check that an export leaves the
 * scene unchanged, that plain documents are written and that a cancelled progress stops the write.
 */
#include "sdk/io/native/writer/znx_native_writer_a.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_progress.h"
#include "sdk/scene/znx_document.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_global_settings.h"

namespace {

using NativeWriterFrame = NativeWriterScene;

TEST_F(NativeWriterFrame, VersionNamesGiveFileVersionsAndModes) {
  struct Case {
    int32_t writer;
    const char* version;
    bool written;
    int32_t fileVersion;
    bool binary;
  };
  // The binary column follows the writer id, not the version: ids 0, 2, 3 and 5 are binary, 1 and
  // 4 ASCII.
  const Case cases[] = {
      {0, "ZNX201100", true, 7100, true},  {1, "ZNX201200", true, 7200, false},
      {0, "ZNX201300", true, 7300, true},  {1, "ZNX201400", true, 7400, false},
      {2, "ZNX201600", true, 7500, true},  {0, "", true, 7500, true},
      {4, "", true, 6100, false},          {3, "ZNX201000", true, 6100, true},
      {4, "ZNX200900", true, 6100, false}, {5, "ZNX200611", true, 6100, true},
      {4, "ZNX200900v7", true, 6100, false},
      // Names outside a writer's layout are refused, not written under another version.
      {0, "ZNX201000", false, 0, false},   {1, "ZNX2099", false, 0, false},
      {3, "ZNX201600", false, 0, false},   {4, "ZNX201100", false, 0, false},
  };
  int32_t index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " writer " + std::to_string(c.writer));
    // A distinct file per case, e.g. the first case writes "v0.znx", so a refused case cannot be
    // mistaken for an earlier file.
    const std::string name = "v" + std::to_string(index++) + ".znx";
    const bool written = Export(name, c.writer, c.version);
    EXPECT_EQ(written, c.written) << ExportStatus();
    if (!c.written) {
      // A refusal names the exact version string it was given, including a malformed one such as
      // "ZNX2099".
      EXPECT_EQ(ExportStatus(), std::string("Unsupported file version ") + c.version);
      continue;
    }
    int32_t version = 0;
    bool binary = false;
    const WrittenField file = ReadWrittenFile(mPath, &version, &binary);
    EXPECT_EQ(version, c.fileVersion);
    EXPECT_EQ(binary, c.binary);
    // "Connections" is written after the objects, so finding it shows the body was written to its
    // end.
    EXPECT_NE(file.Get("Connections"), nullptr);
  }
}

class NativeWriterDirect : public NativeWriterScene {
 protected:
  // The IO settings go to the exporter before the registry builds the writer, because the writer
  // reads its default options when it is made; the test owns the returned writer and frees it with
  // ZnxDelete.
  ZnxFormatWriter* Create(int32_t id) {
    mExporter->SetIOSettings(mSettings);
    ZnxFormatWriter* writer = mManager->GetIOPluginRegistry()->CreateWriterForId(mManager, mExporter, id);
    EXPECT_NE(writer, nullptr);
    return writer;
  }
  ZnxStatus& Status() { return mExporter->GetStatus(); }
};

TEST_F(NativeWriterDirect, ClosingTwiceAndWritingWithoutOutputFail) {
  // Id 0 is the 7.x writer and id 4 the 6.x writer, so both layouts must give the same three error
  // messages.
  for (int32_t id : {0, 4}) {
    SCOPED_TRACE(id);
    Status().Clear();
    ZnxFormatWriter* writer = Create(id);
    EXPECT_FALSE(writer->IsFileOpen());
    // The status is cleared between steps, so each expected message comes from that step alone: a
    // null document, a write before FileCreate, then a second FileClose.
    EXPECT_FALSE(writer->Write(nullptr));
    EXPECT_STREQ(Status().GetErrorString(), "Invalid document handle");
    Status().Clear();
    EXPECT_FALSE(writer->Write(mScene));
    EXPECT_STREQ(Status().GetErrorString(), "File not created");
    Status().Clear();
    ASSERT_TRUE(writer->FileCreate(mFolder.Sub("close" + std::to_string(id) + ".znx").c_str()));
    EXPECT_TRUE(writer->IsFileOpen());
    EXPECT_TRUE(writer->FileClose());
    EXPECT_FALSE(writer->IsFileOpen());
    EXPECT_FALSE(writer->FileClose());
    EXPECT_STREQ(Status().GetErrorString(), "File not opened");
    ZnxDelete(writer);
  }
}

// An error already in the status makes Write fail before anything reaches the file, and the
// earlier message is kept rather than replaced.
TEST_F(NativeWriterDirect, CurrentWriterWithAnEarlierFailureWritesNothing) {
  ZnxFormatWriter* writer = Create(1);
  const std::string path = mFolder.Sub("prior.znx");
  ASSERT_TRUE(writer->FileCreate(path.c_str()));
  Status().SetCodeFormatted(ZnxStatus::UnknownError, "earlier failure");
  EXPECT_FALSE(writer->Write(mScene));
  EXPECT_STREQ(Status().GetErrorString(), "earlier failure");
  Status().Clear();
  EXPECT_TRUE(writer->FileClose());
  // Nothing but the created file: no header, no section.
  EXPECT_EQ(mFolder.ReadFile(path), "");
  ZnxDelete(writer);
}

TEST_F(NativeWriterDirect, HiddenPropertiesAreRestoredAndPreviouslyHiddenOnesStay) {
  ZnxProperty shown = ZnxProperty::Create(mCube, ZnxNumberDT, "ShownOnce");
  ZnxProperty hidden = ZnxProperty::Create(mCube, ZnxNumberDT, "AlwaysHidden");
  hidden.SetFlag(ZnxPropertyFlags::eNotSavable, true);
  for (int32_t id : {1, 4}) {
    SCOPED_TRACE(id);
    ZnxFormatWriter* writer = Create(id);
    auto* a = dynamic_cast<ZnxNativeWriterA*>(writer);
    auto* b = dynamic_cast<ZnxNativeWriterB*>(writer);
    // Hiding a property that is already not savable still answers true but is not listed, so only
    // "ShownOnce" counts and the count is 1.
    EXPECT_TRUE(a ? a->HideProperty(mCube, "ShownOnce") : b->HideProperty(mCube, "ShownOnce"));
    EXPECT_TRUE(a ? a->HideProperty(mCube, "AlwaysHidden") : b->HideProperty(mCube, "AlwaysHidden"));
    EXPECT_EQ(a ? a->GetHiddenPropertyCount() : b->GetHiddenPropertyCount(), 1);
    EXPECT_TRUE(shown.HasFlag(ZnxPropertyFlags::eNotSavable));
    ASSERT_TRUE(writer->FileCreate(mFolder.Sub("hidden" + std::to_string(id) + ".znx").c_str()));
    EXPECT_TRUE(writer->Write(mScene)) << Status().GetErrorString();
    // After the write, only the property the writer hid gets its flag back; the one that was
    // hidden beforehand stays hidden and the list is emptied.
    EXPECT_FALSE(shown.HasFlag(ZnxPropertyFlags::eNotSavable));
    EXPECT_TRUE(hidden.HasFlag(ZnxPropertyFlags::eNotSavable));
    EXPECT_EQ(a ? a->GetHiddenPropertyCount() : b->GetHiddenPropertyCount(), 0);
    ZnxDelete(writer);
  }
}

TEST_F(NativeWriterFrame, NumbersUseAPointAndTheThreadLocaleComesBack) {
  ZnxProperty half = ZnxProperty::Create(mScene->GetGlobalSettings(), ZnxNumberDT, "Half");
  half.Set(0.5);
  half.SetFlag(ZnxPropertyFlags::eUserDefined, true);
  // uselocale with a zero argument only queries the thread's locale, so the value can be compared
  // after each export.
  const locale_t before = uselocale(static_cast<locale_t>(0));
  ASSERT_TRUE(Export("point7.znx", 1, "")) << ExportStatus();
  EXPECT_EQ(uselocale(static_cast<locale_t>(0)), before);
  // The 7.x ASCII line carries the extra "Number" type name that the 6.x line lacks; both must
  // print the value with a point.
  EXPECT_NE(mFolder.ReadFile(mPath).find("\"Half\", \"double\", \"Number\", \"U\",0.5"), std::string::npos);
  ASSERT_TRUE(Export("point6.znx", 4, "")) << ExportStatus();
  EXPECT_NE(mFolder.ReadFile(mPath).find("\"Half\", \"double\", \"U\",0.5"), std::string::npos);
  // A failed write gives the locale back too.
  EXPECT_FALSE(Export("refused.znx", 0, "bogus"));
  EXPECT_EQ(uselocale(static_cast<locale_t>(0)), before);
}

TEST_F(NativeWriterFrame, PasswordIsAppliedFirstAndNotKept) {
  const std::string enable = "Export|AdvOptGrp|Znx|Password_Enable";
  const std::string password = "Export|AdvOptGrp|Znx|Password";
  struct Case {
    int32_t writer;
    bool enabled;
    const char* text;
    bool protectedFile;
  };
  // An enabled option with an empty text protects nothing, and neither does a disabled option with
  // a text.
  const Case cases[] = {{2, true, "sesame", true}, {5, true, "sesame", true}, {2, true, "", false},
                        {2, false, "sesame", false}, {0, true, "sesame", true}, {3, true, "sesame", true}};
  int32_t index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index);
    SetOption("Password_Enable", c.enabled);
    mSettings->SetStringProp(password.c_str(), c.text);
    ASSERT_TRUE(Export("pw" + std::to_string(index++) + ".znx", c.writer, "")) << ExportStatus();
    // The secret does not outlive the export.
    EXPECT_STREQ(mSettings->GetStringProp(password.c_str(), "-").CStr(), "");
    ZnxStatus status;
    // The 7.x files (ids below 3) are opened in the wide, version-7 mode of the field stream, the
    // 6.x files without it.
    ZnxFieldStream r(&status, c.writer < 3);
    r.SetVersion7Mode(c.writer < 3);
    ASSERT_TRUE(r.OpenFile(mPath.c_str())) << status.GetErrorString();
    EXPECT_EQ(r.HasPassword(), c.protectedFile);
    if (c.protectedFile) {
      EXPECT_TRUE(r.CheckPassword("sesame"));
    }
    const std::string bytes = mFolder.ReadFile(mPath);
    EXPECT_EQ(bytes.find("sesame"), std::string::npos);
    // In a plain binary file the record names can be seen: the password record comes before
    // the first section of the body.
    if (c.protectedFile && (c.writer == 0 || c.writer == 3)) {
      ASSERT_NE(bytes.find("NodeId"), std::string::npos);
      EXPECT_LT(bytes.find("NodeId"), bytes.find(c.writer == 0 ? "Documents" : "Document"));
    }
  }
}

TEST_F(NativeWriterFrame, DefaultWriteOptionsOfTheCurrentWriter) {
  // Both options are switched off first, so finding them on afterwards shows the writer set them
  // itself when it read its options.
  SetOption("EMBEDDED", false);
  SetOption("Compress_Arrays", false);
  mExporter->Initialize(mFolder.Sub("options.znx").c_str(), 0, mSettings);
  ASSERT_TRUE(mExporter->GetExportOptions());
  for (const char* name : {"EMBEDDED", "COLLAPSE EXTERNALS", "Compress_Arrays"})
    EXPECT_TRUE(mSettings->GetBoolProp((std::string("Export|AdvOptGrp|Znx|") + name).c_str(), false)) << name;
  // The skipped-property list must hold exactly these three entries; the check on "#3" below shows
  // no fourth entry is left from before.
  const char* expected[] = {"thumbnail", "DescAbsoluteURL", "DescRelativeURL"};
  for (int32_t i = 0; i < 3; ++i) {
    const std::string path = "Export|AdvOptGrp|Znx|Embedded_Skipped_Properties|#" + std::to_string(i);
    EXPECT_STREQ(mSettings->GetStringProp(path.c_str(), "").CStr(), expected[i]);
  }
  EXPECT_FALSE(mSettings->GetOption("Export|AdvOptGrp|Znx|Embedded_Skipped_Properties|#3").IsValid());
}

}  // namespace

namespace {

// The parts of a scene an export could change for the file's sake, as text.
std::string SceneDump(ZnxScene* scene) {
  std::string text;
  // A member moved into another document changes the last column of its line, and a changed flag
  // or limit on any property changes that property's line.
  for (int32_t i = 0; i < scene->GetMemberCount(); ++i) {
    ZnxObject* object = scene->GetMember(i);
    text += std::string(object->GetName()) + "|" + object->GetInitialName() + "|" +
            std::to_string(object->GetFlagWord()) + "|" + std::to_string(object->GetDocument() == scene) + "\n";
    for (ZnxProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p)) {
      text += "  " + std::string(p.GetHierarchicalName().CStr()) + " " + std::to_string(p.GetFlags()) + " " +
              std::to_string(p.HasMinLimit()) + std::to_string(p.HasMaxLimit()) + "\n";
    }
  }
  return text;
}

TEST_F(NativeWriterFrame, ExportLeavesTheSceneAsItWas) {
  ZnxProperty weight = ZnxProperty::Create(mCube, ZnxNumberDT, "Weight");
  weight.SetFlag(ZnxPropertyFlags::eAnimatable | ZnxPropertyFlags::eUserDefined, true);
  ZnxDocument* sub = ZnxDocument::Create(mManager, "Sub");
  mScene->AddMember(sub);
  // The sub-document with a member of its own covers objects that are not direct scene members.
  ZnxObject::Create(static_cast<ZnxObject*>(sub), "Inside");
  const std::string before = SceneDump(mScene);
  const struct {
    int32_t writer;
    const char* version;
  } cases[] = {{0, "ZNX201100"}, {1, "ZNX201200"}, {0, "ZNX201300"}, {1, "ZNX201400"}, {2, "ZNX201600"},
               {3, "ZNX201000"}, {4, "ZNX200900"}, {4, "ZNX200900v7"}, {5, "ZNX200611"}};
  int32_t index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    ASSERT_TRUE(Export("same" + std::to_string(index++) + ".znx", c.writer, c.version)) << ExportStatus();
    EXPECT_EQ(SceneDump(mScene), before);
  }
}

TEST_F(NativeWriterFrame, PlainDocumentsAreWrittenToo) {
  ZnxDocument* document = ZnxDocument::Create(mManager, "Plain");
  ZnxObject::Create(static_cast<ZnxObject*>(document), "Member");
  for (int32_t writer : {1, 4}) {
    SCOPED_TRACE(writer);
    // The document passed in is written instead of the fixture's scene; writers 1 and 4 are the
    // ASCII ids of the two layouts.
    ASSERT_TRUE(Export("plain" + std::to_string(writer) + ".znx", writer, "", document)) << ExportStatus();
    const WrittenField file = ReadWrittenFile(mPath);
    EXPECT_NE(file.Get("Definitions"), nullptr);
    EXPECT_NE(file.Get("Connections"), nullptr);
    // A plain document gets definitions and connections but no "Version5" section, which the
    // registered-options test finds only for a scene.
    EXPECT_EQ(file.Get("Version5"), nullptr);
  }
}

TEST_F(NativeWriterDirect, CancelledProgressEndsTheCurrentWrite) {
  ZnxObject::Create(static_cast<ZnxObject*>(mScene), "Generic");
  ZnxProgress progress;
  // The progress is cancelled before the write begins, so the first progress check inside the
  // objects pass stops it.
  progress.Cancel();
  ZnxFormatWriter* writer = Create(1);
  writer->SetProgress(&progress);
  const std::string path = mFolder.Sub("cancel.znx");
  ASSERT_TRUE(writer->FileCreate(path.c_str()));
  EXPECT_FALSE(writer->Write(mScene));
  EXPECT_FALSE(Status().Error());  // a cancel is no failure of the file
  EXPECT_TRUE(writer->FileClose());
  const WrittenField file = ReadWrittenFile(path);
  // The "Objects" section is opened but left empty, and nothing after it is written, so
  // "Connections" is missing.
  ASSERT_NE(file.Get("Objects"), nullptr);
  EXPECT_TRUE(file.Get("Objects")->mChildren.empty());
  EXPECT_EQ(file.Get("Connections"), nullptr);
  ZnxDelete(writer);
}

}  // namespace
