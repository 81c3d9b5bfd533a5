/*
 * Exports small scenes through the NativeWriterScene fixture and checks four parts of the native
 * output. It covers how objects of nested documents are named and connected during the write and
 * restored afterwards, the Version5 settings block, the summary section of binary files, and which
 * container templates get embedded. Each test builds objects in mScene and calls Export with a
 * file name, a writer index and a version string. It then reads the result as a WrittenField tree
 * through ReadWrittenFile, or section by section through ZnxFieldStream. ConnectEntries turns the
 * Connections block into plain strings so connection lines can be searched with std::find.
 */
#include "sdk/io/native/writer/znx_native_write_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/scene/znx_container.h"
#include "sdk/scene/znx_display_layer.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_global_light_settings.h"
#include "sdk/scene/znx_global_settings.h"

namespace {

using NativeSixSections = NativeWriterScene;

// Joins each Connect field's values with single spaces, so values OD, A and B become "OD A B". The
// empty check keeps a leading space off the first value, and a file without a Connections block
// yields an empty list.
std::vector<std::string> ConnectEntries(const WrittenField& file) {
  std::vector<std::string> entries;
  if (const WrittenField* connections = file.Get("Connections")) {
    for (const WrittenField* entry : connections->All("Connect")) {
      std::string text;
      for (const std::string& value : entry->mValues) text += (text.empty() ? "" : " ") + value;
      entries.push_back(text);
    }
  }
  return entries;
}

TEST_F(NativeSixSections, SubDocumentObjectsAreLiftedForTheWriteAndPutBack) {
  // Builds Scene > Sub > Inner so the display layers sit two document levels below the exported
  // scene, which is the case the write has to lift.
  ZnxDocument* sub = ZnxDocument::Create(mManager, "Sub");
  mScene->AddMember(sub);
  ZnxDocument* inner = ZnxDocument::Create(mManager, "Inner");
  sub->AddMember(inner);
  ZnxDisplayLayer* cube = ZnxDisplayLayer::Create(static_cast<ZnxObject*>(inner), "Cube");
  ZnxDisplayLayer* other = ZnxDisplayLayer::Create(static_cast<ZnxObject*>(inner), "Other");
  // Checked before the export so the restore checks below compare against a known starting
  // document.
  ASSERT_EQ(cube->GetDocument(), inner);
  ASSERT_TRUE(Export("lift.znx", 4, "")) << ExportStatus();
  const WrittenField file = ReadWrittenFile(mPath);
  // Written under the path below the exported document, as a member of the exported one.
  const std::string lifted = std::string(cube->GetClassNamePrefix()) + "Sub::Inner::Cube";
  // Each Objects child carries the written object name as its first value.
  bool found = false;
  for (const WrittenField& object : file.Get("Objects")->mChildren) found = found || object.Value(0) == lifted;
  EXPECT_TRUE(found) << lifted;
  const std::vector<std::string> entries = ConnectEntries(file);
  // The inner document is lifted too: the entry names it by its name during the write.
  const std::string innerLifted = std::string(inner->GetClassNamePrefix()) + "Sub::Inner";
  // The cube connects to the lifted inner document, while inner connects to Sub under Sub's
  // ordinary namespaced name, Sub being a direct member of the exported scene.
  EXPECT_NE(std::find(entries.begin(), entries.end(), "OD " + lifted + " " + innerLifted), entries.end());
  EXPECT_NE(std::find(entries.begin(), entries.end(),
                      "OD " + innerLifted + " " + std::string(sub->GetNameWithNameSpacePrefix().CStr())),
            entries.end());
  // Afterwards: old names, old document, old member order.
  EXPECT_STREQ(cube->GetName(), "Cube");
  // Both the current and the initial name must come back unchanged after the write.
  EXPECT_STREQ(cube->GetInitialName(), "Cube");
  EXPECT_EQ(cube->GetDocument(), inner);
  // Checked index by index, so a restore that put cube back after other, or dropped one, would
  // fail.
  ASSERT_EQ(inner->GetMemberCount(), 2);
  EXPECT_EQ(inner->GetMember(0), cube);
  EXPECT_EQ(inner->GetMember(1), other);
  EXPECT_EQ(inner->GetDocument(), sub);
  // The lift lasts only for the write: the cube must not remain a member of the exported scene.
  EXPECT_FALSE(mScene->IsMember(cube));
}

TEST_F(NativeSixSections, VersionFiveSettings) {
  ZnxGlobalLightSettings* light = mScene->GetGlobalLightSettings();
  ASSERT_NE(light, nullptr);
  // Fog on, a fog colour with alpha 0.1 and one looping time marker give each Version5 sub-block
  // something non-default to write.
  light->SetFogEnable(true);
  light->SetFogColor(ZnxColor(0.25, 0.5, 0.75, 0.1));
  ZnxGlobalSettings* settings = mScene->GetGlobalSettings();
  settings->AddTimeMarker(ZnxTimeMarker{"Mark", ZnxTime(100), true});
  ASSERT_TRUE(Export("v5.znx", 4, "")) << ExportStatus();
  WrittenField file = ReadWrittenFile(mPath);
  const WrittenField* v5 = file.Get("Version5");
  ASSERT_NE(v5, nullptr);
  EXPECT_EQ(v5->Get("AmbientRenderSettings")->Get("Version")->Value(0), "101");
  EXPECT_EQ(v5->Get("AmbientRenderSettings")->Get("AmbientLightColor")->mValues.size(), 4u);
  const WrittenField* fog = v5->Get("FogOptions");
  EXPECT_EQ(fog->Get("FlogEnable")->Value(0), "1");
  // The fog colour always ends in 1, whatever its alpha.
  EXPECT_EQ(fog->Get("FogColor")->mValues, (std::vector<std::string>{"0.25", "0.5", "0.75", "1"}));
  // No shadow plane has been added yet, so the ShadowPlanes block is absent altogether.
  EXPECT_EQ(v5->Get("ShadowPlanes"), nullptr);
  const WrittenField* time = v5->Get("Settings");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->Get("TimeMarker")->Value(0), "Mark");
  EXPECT_EQ(time->Get("TimeMarker")->Get("Loop")->Value(0), "1");
  // Compared with the raw integer from ZnxTime::Get of the default timeline stop, which is the
  // form the field is written in.
  EXPECT_EQ(time->Get("TimeLineStopTime")->Value(0), std::to_string(settings->GetTimelineDefaultTimeSpan().GetStop().Get()));
  EXPECT_EQ(v5->Get("RendererSetting")->Get("DefaultCamera")->Value(0), settings->GetDefaultCamera().CStr());

  ZnxShadowPlane plane;
  // Only the origin is set. Its w of 9 appears nowhere in the written Plane values below, whose
  // fourth value is 0.
  plane.mOrigin = ZnxVector4(1, 2, 3, 9);
  light->AddShadowPlane(plane);
  light->SetShadowEnable(true);
  // The second export uses writer 3. ShadowPlanes now appears with one plane, and UseShadow
  // follows SetShadowEnable.
  ASSERT_TRUE(Export("v5b.znx", 3, "")) << ExportStatus();
  file = ReadWrittenFile(mPath);
  const WrittenField* planes = file.Get("Version5")->Get("ShadowPlanes");
  ASSERT_NE(planes, nullptr);
  EXPECT_EQ(planes->Get("Version")->Value(0), "108");
  EXPECT_EQ(planes->Get("Count")->Value(0), "1");
  EXPECT_EQ(planes->Get("Plane")->mValues,
            (std::vector<std::string>{"1.000000", "2.000000", "3.000000", "0.000000", "1.000000", "0.000000", "1"}));
  EXPECT_EQ(planes->Get("UseShadow")->Value(0), "1");

  // With the Global_Settings option off, the whole Version5 block is left out.
  SetOption("Global_Settings", false);
  ASSERT_TRUE(Export("nov5.znx", 4, "")) << ExportStatus();
  EXPECT_EQ(ReadWrittenFile(mPath).Get("Version5"), nullptr);
}

TEST_F(NativeSixSections, SummaryFollowsTheMainSectionOfBinaryFiles) {
  // This node is in the scene when the Summary's Model count of 2 is checked below.
  ZnxNode* marker = ZnxNode::Create(mScene, "~znxexport~");
  mScene->GetRootNode()->AddChild(marker);
  // Writer 4 gives a file with one section. Writer 3 gives two, with the summary as embedded
  // section 0.
  for (int32_t writer : {3, 4}) {
    SCOPED_TRACE(writer);
    ASSERT_TRUE(Export("summary" + std::to_string(writer) + ".znx", writer, "")) << ExportStatus();
    ZnxStatus status;
    ZnxFieldStream r(&status, false);
    ASSERT_TRUE(r.OpenFile(mPath.c_str())) << status.GetErrorString();
    if (writer == 4) {
      EXPECT_EQ(r.GetSectionCount(), 1);
      continue;
    }
    ASSERT_EQ(r.GetSectionCount(), 2);
    // Rewinds the stream before opening embedded section 0 and reading it as a block.
    r.ResetSection();
    ASSERT_TRUE(r.OpenEmbeddedSection(0)) << status.GetErrorString();
    WrittenField summary;
    ReadWrittenBlock(r, summary, 0);
    const WrittenField* s = summary.Get("Summary");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Get("Version")->Value(0), "101");
    EXPECT_EQ(s->Get("Template")->Value(0), "1");
    EXPECT_EQ(s->Get("PasswordProtection")->Value(0), "0");
    EXPECT_EQ(s->Get("ContentCount")->Get("Model")->Value(0), "2");
    EXPECT_NE(s->Get("SceneInfo"), nullptr);
    EXPECT_NE(s->Get("Takes"), nullptr);
    // The export leaves the Template option set in the settings, matching the Template value of 1
    // in the Summary.
    EXPECT_TRUE(mSettings->GetBoolProp("Export|AdvOptGrp|Znx|Template", false));
  }
}

TEST_F(NativeSixSections, ContainersEmbedOnlyFilesBesideTheOutput) {
  // Three containers: Near's template lies inside the output folder, Far's is an absolute path
  // elsewhere, and Sneaky's starts in the folder but leaves it through .. segments. Only Near's
  // file is embedded.
  const std::string inside = mFolder.WriteFile("templates/box.xml", "<box/>");
  ZnxContainer* near = ZnxContainer::Create(mScene, "Near");
  near->TemplatePath.Set<ZnxString>(ZnxString(inside.c_str()));
  ZnxContainer* far = ZnxContainer::Create(mScene, "Far");
  far->TemplatePath.Set<ZnxString>(ZnxString("/etc/hostname"));
  ZnxContainer* sneaky = ZnxContainer::Create(mScene, "Sneaky");
  sneaky->TemplatePath.Set<ZnxString>(ZnxString((std::string(mFolder.Path()) + "/templates/../../../etc/hostname").c_str()));
  // EMBEDDED must be on for writer 3 to embed anything.
  SetOption("EMBEDDED", true);
  ASSERT_TRUE(Export("containers.znx", 3, "")) << ExportStatus();
  const WrittenField file = ReadWrittenFile(mPath);
  std::vector<std::string> contents;
  for (const WrittenField* container : file.Get("Objects")->All("Container")) {
    ASSERT_NE(container->Get("Content"), nullptr) << container->Value(0);
    // Every container gets a Content field, and its value count shows whether the file was
    // embedded. For example, Container::Near:1 has one value while Far and Sneaky have none.
    contents.push_back(container->Value(0) + ":" + std::to_string(container->Get("Content")->mValues.size()));
  }
  EXPECT_EQ(contents, (std::vector<std::string>{"Container::Near:1", "Container::Far:0", "Container::Sneaky:0"}));
  // ASCII files and the option off embed nothing.
  ASSERT_TRUE(Export("containers.txt.znx", 4, "")) << ExportStatus();
  const WrittenField ascii = ReadWrittenFile(mPath);
  for (const WrittenField* container : ascii.Get("Objects")->All("Container"))
    EXPECT_EQ(container->Get("Content"), nullptr);
}

}  // namespace
