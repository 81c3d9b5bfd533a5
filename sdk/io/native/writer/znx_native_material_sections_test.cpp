/*
 * These tests check the shading sections of a written file by creating shading objects in the test
 * scene, exporting it, and reading the file back as a tree of written fields. The fixture finds a
 * section under "Objects" by kind and by name with its class prefix removed. It can also pull the
 * values of one "P" property entry and list a section's child field names. Each export goes to a
 * new numbered file and replaces `mFile`. The tests also inspect the scene objects after the
 * export to see what the write left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_thumbnail.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_binding_table_entry.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_layered_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

class NativeShadingSections : public NativeWriterScene {
 protected:
  const WrittenField* Section(const char* kind, const std::string& name) {
    const WrittenField* objects = mFile.Get("Objects");
    if (!objects) return nullptr;
    // Names go out with their class prefix ("Model::Cube").
    for (const WrittenField* field : objects->All(kind)) {
      const std::string written = field->Value(1);
      const size_t separator = written.find("::");
      // A name without "::" is compared whole.
      if ((separator == std::string::npos ? written : written.substr(separator + 2)) == name) return field;
    }
    return nullptr;
  }
  // The values of a "P" entry of the section's properties block, from the first value on.
  static std::vector<std::string> PropertyValues(const WrittenField* section, const std::string& name) {
    const WrittenField* block = section ? section->Get("Properties70") : nullptr;
    if (!block) return {};
    for (const WrittenField* entry : block->All("P"))
      if (entry->Value(0) == name) return std::vector<std::string>(entry->mValues.begin() + 4, entry->mValues.end());
    return {};
  }
  static std::vector<std::string> Names(const WrittenField* section) {
    std::vector<std::string> names;
    if (section)
      for (const WrittenField& child : section->mChildren) names.push_back(child.mName);
    return names;
  }
  void ExportAndRead(const char* version = "ZNX201600") {
    // The counter gives each call a distinct file name, shading0.znx, shading1.znx and so on. A
    // failed export returns at the ASSERT, and `mFile` keeps the previous read.
    ASSERT_TRUE(Export(std::string("shading") + std::to_string(mFiles++) + ".znx", 1, version)) << ExportStatus();
    mFile = ReadWrittenFile(mPath);
  }
  WrittenField mFile;
  int32_t mFiles = 0;
};

TEST_F(NativeShadingSections, LegacyColoursAreWrittenAndGoneAfterwards) {
  ZnxSurfaceLambert* lambert = ZnxSurfaceLambert::Create(mScene, "Matte");
  lambert->TransparentColor.Set(ZnxVector3(0.5, 0.5, 0.5));
  lambert->TransparencyFactor.Set(1.0);
  lambert->DiffuseColor.Set(ZnxVector3(0.2, 0.4, 0.8));
  lambert->DiffuseFactor.Set(0.5);
  ZnxSurfacePhong* phong = ZnxSurfacePhong::Create(mScene, "Shiny");
  phong->ReflectionColor.Set(ZnxVector3(1.0, 1.0, 1.0));
  phong->ReflectionFactor.Set(0.5);
  phong->ShininessExponent.Set(12.0);
  // A property of the same name that the material had before keeps its value.
  ZnxProperty own = ZnxProperty::Create(phong, ZnxNumberDT, "Opacity", "");
  own.Set(0.75);
  ExportAndRead();

  const WrittenField* matte = Section("Material", "Matte");
  ASSERT_NE(matte, nullptr);
  EXPECT_EQ(matte->Get("Version")->Value(0), "102");
  EXPECT_EQ(matte->Get("ShadingModel")->Value(0), "lambert");
  EXPECT_EQ(matte->Get("MultiLayer")->Value(0), "0");
  // The transparency colour has mean 0.5 and factor 1, so Opacity is 1 - 0.5 × 1 = 0.5.
  EXPECT_EQ(PropertyValues(matte, "Opacity"), (std::vector<std::string>{"0.5"}));
  // The diffuse colour is scaled by its factor: (0.2, 0.4, 0.8) × 0.5 = (0.1, 0.2, 0.4).
  EXPECT_EQ(PropertyValues(matte, "Diffuse"), (std::vector<std::string>{"0.1", "0.2", "0.4"}));
  // A lambert that is not a phong writes none of the phong-only rows.
  for (const char* phongOnly : {"Specular", "Shininess", "Reflectivity"})
    EXPECT_TRUE(PropertyValues(matte, phongOnly).empty()) << phongOnly;

  const WrittenField* shiny = Section("Material", "Shiny");
  ASSERT_NE(shiny, nullptr);
  EXPECT_EQ(shiny->Get("ShadingModel")->Value(0), "phong");
  // The mean reflection colour scaled by its factor once.
  EXPECT_EQ(PropertyValues(shiny, "Reflectivity"), (std::vector<std::string>{"0.5"}));
  EXPECT_EQ(PropertyValues(shiny, "Shininess"), (std::vector<std::string>{"12"}));
  // The written Opacity is 1, computed from the material's transparency, not the 0.75 its own
  // property holds.
  EXPECT_EQ(PropertyValues(shiny, "Opacity"), (std::vector<std::string>{"1"}));

  // After the export, every legacy property created for the write is gone again.
  for (const char* name : {"Emissive", "Ambient", "Diffuse", "Specular", "Shininess", "Opacity", "Reflectivity"})
    EXPECT_FALSE(lambert->FindProperty(name).IsValid()) << name;
  ASSERT_TRUE(phong->FindProperty("Opacity").IsValid());
  // The property the phong already had is restored to its value from before the write.
  EXPECT_EQ(phong->FindProperty("Opacity").Get<double>(), 0.75);
  EXPECT_FALSE(phong->FindProperty("Reflectivity").IsValid());
}

TEST_F(NativeShadingSections, ImplementationsAndBindingTablesCarryTheirEntries) {
  ZnxImplementation::Create(mScene, "Impl");
  ZnxBindingTable* table = ZnxBindingTable::Create(mScene, "Table");
  ZnxBindingTableEntry& entry = table->AddNewEntry();
  entry.SetSource("maya|color");
  entry.SetEntryType("ZnxPropertyEntryView", true);
  entry.SetDestination("color");
  entry.SetEntryType("ZnxSemanticEntryView", false);
  table->AddNewEntry();
  ZnxBindingTable::Create(mScene, "Empty");
  ExportAndRead();
  const WrittenField* impl = Section("Implementation", "Impl");
  ASSERT_NE(impl, nullptr);
  EXPECT_EQ(impl->Get("Version")->Value(0), "100");
  const WrittenField* written = Section("BindingTable", "Table");
  ASSERT_NE(written, nullptr);
  // Both entries are written, including the one left at its defaults.
  ASSERT_EQ(written->All("Entry").size(), 2u);
  // Each Entry holds source, source type, destination and destination type, in that order.
  EXPECT_EQ(written->Get("Entry", 0)->mValues,
            (std::vector<std::string>{"maya|color", "ZnxPropertyEntryView", "color", "ZnxSemanticEntryView"}));
  // An entry with nothing set writes empty names and ZnxUnknownEntry for both types.
  EXPECT_EQ(written->Get("Entry", 1)->mValues, (std::vector<std::string>{"", "ZnxUnknownEntry", "", "ZnxUnknownEntry"}));
  // A table with no entries still writes its section.
  const WrittenField* empty = Section("BindingTable", "Empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->All("Entry").empty());
}

TEST_F(NativeShadingSections, FileTexturesWriteEveryFieldAndTheVideoPrefix) {
  struct Case {
    const char* name;
    const char* media;
    int32_t alpha;
    const char* mediaText;
    const char* alphaText;
  };
  // The cases check the media prefix, which comes out as "Video::" whether the name was bare or
  // carried "Clip::", and an empty media name that stays empty. They also check that alpha source
  // 1 writes "RGB_Intensity", while 0 and 5 both write "None".
  const Case cases[] = {{"Plain", "Wood", 0, "Video::Wood", "None"},
                        {"Prefixed", "Clip::Wood", 1, "Video::Wood", "RGB_Intensity"},
                        {"NoMedia", "", 5, "", "None"}};
  for (const Case& c : cases) {
    ZnxFileTexture* texture = ZnxFileTexture::Create(mScene, c.name);
    texture->SetMediaName(c.media);
    texture->SetAlphaSource(c.alpha);
    texture->SetCropping(1, 2, 3, 4);
  }
  ExportAndRead();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WrittenField* texture = Section("Texture", c.name);
    ASSERT_NE(texture, nullptr);
    // The reader gives the names sorted; the properties block is left out at its defaults.
    EXPECT_EQ(Names(texture), (std::vector<std::string>{"Cropping", "FileName", "Media", "ModelUVScaling",
                                                        "ModelUVTranslation", "RelativeFilename",
                                                        "Texture_Alpha_Source", "TextureName", "Type", "Version"}));
    EXPECT_EQ(texture->Get("Type")->Value(0), "TextureVideoClip");
    EXPECT_EQ(texture->Get("Version")->Value(0), "202");
    EXPECT_EQ(texture->Get("Media")->Value(0), c.mediaText);
    EXPECT_EQ(texture->Get("Texture_Alpha_Source")->Value(0), c.alphaText);
    EXPECT_EQ(texture->Get("Cropping")->mValues, (std::vector<std::string>{"1", "2", "3", "4"}));
  }
}

TEST_F(NativeShadingSections, TextureInstancesWriteOnlyWhatDiffersFromTheirTemplate) {
  ZnxDocument* library = ZnxDocument::Create(mManager, "Lib");
  ZnxDocumentInfo* info = ZnxDocumentInfo::Create(mManager, "LibInfo");
  library->SetDocumentInfo(info);
  info->SrcDocumentUrl.Set(ZnxString(mFolder.Sub("lib.znx").c_str()));
  ZnxFileTexture* wood = ZnxFileTexture::Create(library, "Wood");
  wood->SetMediaName("Wood");
  wood->SetCropping(1, 2, 3, 4);
  // The clone lives in the scene while the original stays in the library document, which is saved
  // under its own URL.
  auto* instance = static_cast<ZnxFileTexture*>(wood->Clone(1, mScene));
  ASSERT_NE(instance, nullptr);
  instance->SetName("Oak");
  instance->SetCropping(1, 2, 3, 4);  // the copy of a template leaves the cropping behind
  instance->SetFileName(mFolder.Sub("oak.png").c_str());
  instance->SetRelativeFileName("oak.png");
  ExportAndRead();
  const WrittenField* oak = Section("Texture", "Oak");
  ASSERT_NE(oak, nullptr);
  std::vector<std::string> names = Names(oak);
  // Properties70 is removed before comparing, so the test does not depend on whether a properties
  // block is written.
  names.erase(std::remove(names.begin(), names.end(), "Properties70"), names.end());
  // Fields equal to the template's, such as Media and Cropping, are left out; only the fields set
  // differently on the instance remain.
  EXPECT_EQ(names, (std::vector<std::string>{"FileName", "RelativeFilename", "TextureName", "Version"}));
}

TEST_F(NativeShadingSections, LayeredTexturesGainAlphasAfterTheFirstVersion) {
  ZnxLayeredTexture* layered = ZnxLayeredTexture::Create(mScene, "Layers");
  for (int32_t i = 0; i < 3; ++i) {
    ZnxFileTexture* layer = ZnxFileTexture::Create(mScene, ("L" + std::to_string(i)).c_str());
    ASSERT_TRUE(layered->GetRootProperty().ConnectSource(layer));
    layered->SetTextureBlendMode(i, i + 1);
    layered->SetTextureAlpha(i, 0.25 * i);
  }
  ZnxThumbnail* thumbnail = ZnxThumbnail::Create(mScene, "Picture");
  thumbnail->SetSize(0);
  struct Case {
    const char* version;
    const char* layeredVersion;
    bool alphas;
  };
  // The older target writes LayeredTexture version 100 without Alphas; the newer one writes 101
  // with them.
  for (const Case& c : {Case{"ZNX201100", "100", false}, Case{"ZNX201600", "101", true}}) {
    SCOPED_TRACE(c.version);
    ExportAndRead(c.version);
    const WrittenField* written = Section("LayeredTexture", "Layers");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->Get("LayeredTexture")->Value(0), c.layeredVersion);
    // Blend modes are i + 1 for layers 0 to 2, giving 1, 2, 3, and the alphas are 0.25 × i, giving
    // 0, 0.25, 0.5.
    EXPECT_EQ(written->Get("BlendModes")->mValues, (std::vector<std::string>{"1", "2", "3"}));
    if (c.alphas) {
      ASSERT_NE(written->Get("Alphas"), nullptr);
      EXPECT_EQ(written->Get("Alphas")->mValues, (std::vector<std::string>{"0", "0.25", "0.5"}));
    } else {
      EXPECT_EQ(written->Get("Alphas"), nullptr);
    }
    // A thumbnail without a picture writes no section.
    EXPECT_EQ(Section("Thumbnail", "Picture"), nullptr);
  }
}

}  // namespace
