/*
 * Tests file, layered texture and thumbnail sections written in the 6.x layout (ZNX201000). Each
 * test builds objects, exports them, and checks the written fields through ReadWrittenFile. It
 * then imports the file into a fresh document of the same manager and checks that the values come
 * back. TextureFind looks objects up by plain name, and TextureSections lists sections of one type
 * under Objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_vector2.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_thumbnail.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_layered_texture.h"

namespace {

class NativeTextureSections : public NativeWriterScene {
 protected:
  // Reads the written file into a fresh document of the same manager.
  template <typename Document>
  Document* TextureReadBack() {
    // Import failures are reported with EXPECT, so the test goes on and gets the document even
    // when reading failed.
    ZnxIOSettings* settings = ZnxIOSettings::Create(mManager, "ReadSettings");
    ZnxFillIOSettingsDefaults(settings, true);
    FillNativeFormatReaderIOSettings(settings, nullptr);
    ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
    importer->SetIOSettings(settings);
    Document* read = Document::Create(mManager, "read");
    EXPECT_TRUE(importer->Initialize(mPath.c_str(), -1, settings)) << importer->GetStatus().GetErrorString();
    EXPECT_TRUE(importer->Import(read)) << importer->GetStatus().GetErrorString();
    return read;
  }
  template <typename T>
  static T* TextureFind(ZnxDocument* document, const char* name) {
    // Compares the plain name without prefix and returns the first match or nullptr.
    for (int32_t i = 0; i < document->GetSourceObjectCount<T>(); ++i)
      if (std::string(document->GetSourceObject<T>(i)->GetName()) == name) return document->GetSourceObject<T>(i);
    return nullptr;
  }
  static std::vector<const WrittenField*> TextureSections(const WrittenField& file, const char* type) {
    const WrittenField* objects = file.Get("Objects");
    // Gives an empty list when the file has no Objects block.
    return objects ? objects->All(type) : std::vector<const WrittenField*>{};
  }
};

// The texture has no page source, so every field is written, Type included; alpha source 5 falls
// to None.
TEST_F(NativeTextureSections, SixFileTextureWritesEveryFieldAndReadsBack) {
  ZnxFileTexture* texture = ZnxFileTexture::Create(mScene, "Wood");
  texture->SetFileName("/textures/wood.png");
  texture->SetRelativeFileName("textures/wood.png");
  texture->SetMediaName("WoodClip");
  texture->SetUVTranslation(ZnxVector2(0.5, 0.25));
  texture->SetUVScaling(ZnxVector2(2.0, 3.0));
  texture->SetAlphaSource(5);  // unknown: "None"
  texture->SetCropping(1, 2, 3, 4);
  // The two dumps must match, so export leaves the scene unchanged.
  const std::string before = DumpScene(mScene);

  ASSERT_TRUE(Export("texture.znx", 3, "ZNX201000")) << ExportStatus();
  EXPECT_EQ(DumpScene(mScene), before);
  const WrittenField file = ReadWrittenFile(mPath);
  const std::vector<const WrittenField*> textures = TextureSections(file, "Texture");
  ASSERT_EQ(textures.size(), 1u);
  const WrittenField* t = textures[0];
  const struct {
    const char* field;
    const char* values;
  } fields[] = {{"Type", "TextureVideoClip"},
                {"Version", "202"},
                {"TextureName", "Texture::Wood"},
                {"Media", "Video::WoodClip"},
                {"FileName", "/textures/wood.png"},
                {"RelativeFilename", "textures/wood.png"},
                {"ModelUVTranslation", "0.5 0.25"},
                {"ModelUVScaling", "2 3"},
                {"Texture_Alpha_Source", "None"},
                {"Cropping", "1 2 3 4"}};
  // Values are compared as one space-joined text, so scaling (2.0, 3.0) reads "2 3".
  for (const auto& f : fields) EXPECT_EQ(WrittenValues(t->Get(f.field)), f.values) << f.field;
  ASSERT_NE(t->Get("Properties60"), nullptr);

  ZnxScene* read = TextureReadBack<ZnxScene>();
  ZnxFileTexture* back = TextureFind<ZnxFileTexture>(read, "Wood");
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->GetFileName(), "/textures/wood.png");
  EXPECT_EQ(back->GetUVTranslation(), ZnxVector2(0.5, 0.25));
  EXPECT_EQ(back->GetUVScaling(), ZnxVector2(2.0, 3.0));
  EXPECT_EQ(back->GetCroppingBottom(), 4);
}

// Three file inputs get blend modes 1, 2 and 3, plus alphas of 0.5 that this layout drops. The
// Icon thumbnail holds 12288 patterned bytes, while Empty, at size 0, produces no section.
TEST_F(NativeTextureSections, SixLayeredTexturesOnceWithoutAlphasAndThumbnailsAsBytes) {
  // A plain document has a layered-texture step after its textures: each is still written once.
  ZnxDocument* document = ZnxDocument::Create(mManager, "Library");
  ZnxLayeredTexture* layered = ZnxLayeredTexture::Create(document, "Stack");
  for (const char* name : {"A", "B", "C"})
    ASSERT_TRUE(layered->GetRootProperty().ConnectSource(ZnxFileTexture::Create(document, name)));
  ASSERT_EQ(layered->GetInputCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    layered->SetTextureBlendMode(i, i + 1);
    layered->SetTextureAlpha(i, 0.5);
  }
  ZnxThumbnail* thumbnail = ZnxThumbnail::Create(document, "Icon");
  thumbnail->SetDataFormat(0);
  thumbnail->SetSize(64);
  std::vector<uint8_t> pixels(thumbnail->GetSizeInBytes());
  // Bytes wrap modulo 256; for example, 37 * 7 = 259 stores 3.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(pixels.size(), 64u * 64u * 3u);
  ASSERT_TRUE(thumbnail->SetThumbnailImage(pixels.data()));
  ZnxThumbnail::Create(document, "Empty");  // size code 0: no section

  ASSERT_TRUE(Export("library.znx", 3, "ZNX201000", document)) << ExportStatus();
  const WrittenField file = ReadWrittenFile(mPath);
  const std::vector<const WrittenField*> stacks = TextureSections(file, "LayeredTexture");
  ASSERT_EQ(stacks.size(), 1u);
  // 100 is the version without Alphas.
  EXPECT_EQ(WrittenValues(stacks[0]->Get("LayeredTexture")), "100");
  EXPECT_EQ(WrittenValues(stacks[0]->Get("BlendModes")), "1 2 3");
  EXPECT_EQ(stacks[0]->Get("Alphas"), nullptr);
  // A, B and C each appear exactly once.
  EXPECT_EQ(TextureSections(file, "Texture").size(), 3u);

  const std::vector<const WrittenField*> thumbnails = TextureSections(file, "Thumbnail");
  ASSERT_EQ(thumbnails.size(), 1u);
  EXPECT_EQ(WrittenValues(thumbnails[0]->Get("Size")), "64");
  EXPECT_EQ(WrittenValues(thumbnails[0]->Get("ImageEncoding")), "0");
  ASSERT_NE(thumbnails[0]->Get("ImageData"), nullptr);
  // The 6.x layout writes one value per byte, so there are 12288 values.
  const std::vector<std::string>& bytes = thumbnails[0]->Get("ImageData")->mValues;
  ASSERT_EQ(bytes.size(), pixels.size());
  EXPECT_EQ(bytes[1], "7");
  EXPECT_EQ(bytes[37], std::to_string(static_cast<uint8_t>(37 * 7)));

  ZnxDocument* read = TextureReadBack<ZnxDocument>();
  ZnxThumbnail* back = TextureFind<ZnxThumbnail>(read, "Icon");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetSizeInBytes(), pixels.size());
  ASSERT_NE(back->GetThumbnailImage(), nullptr);
  EXPECT_EQ(std::vector<uint8_t>(back->GetThumbnailImage(), back->GetThumbnailImage() + pixels.size()), pixels);
}

}  // namespace
