/*
 * Exercises the texture classes against a fresh manager per test. The tests cover the defaults and
 * property order of a new file texture, the two value tables for mapping and use, the transform
 * setters and cropping, equality and copying. They also cover file names kept in step with a
 * connected video, the per-input records of a layered texture and the procedural blob. Several
 * tests write a property directly, as a reader would, and then check what PropertyNotify or the
 * getters derive from it. The layered tests show that input records follow the connected textures
 * rather than their positions.
 */
#include "sdk/shading/znx_texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_layered_texture.h"
#include "sdk/shading/znx_procedural_texture.h"

namespace {

// Each test gets its own manager from SetUp, destroyed in TearDown; the objects the tests create
// are made with it and are never destroyed one by one.
class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }
  ZnxManager* mManager = nullptr;
};

// Collects a property's value texts in index order, so a whole list can be compared at once.
std::vector<std::string> EnumTexts(const ZnxProperty& p) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < p.GetEnumCount(); ++i) texts.push_back(p.GetEnumValue(i));
  return texts;
}

}  // namespace

TEST_F(TextureTest, NewFileTextureDefaultsAndPropertyOrder) {
  ZnxFileTexture* t = ZnxFileTexture::Create(mManager, "tex");
  EXPECT_EQ(t->TextureTypeUse.Get<int32_t>(), 0);
  EXPECT_EQ(t->GetTextureTypeUse(), ZnxTexture::eStandard);
  EXPECT_EQ(t->GetTextureAlpha(), 1.0);
  EXPECT_EQ(t->CurrentMappingType.Get<int32_t>(), 0);
  EXPECT_EQ(t->GetMappingType(), ZnxTexture::eUV);
  EXPECT_EQ(t->GetPlanarMappingNormal(), ZnxTexture::ePlanarNormalX);
  EXPECT_EQ(t->GetWrapModeU(), 0);
  EXPECT_EQ(t->GetWrapModeV(), 0);
  EXPECT_FALSE(t->GetUVSwap());
  EXPECT_TRUE(t->GetPremultiplyAlpha());
  EXPECT_EQ(t->Scaling.Get<ZnxVector3>(), ZnxVector3(1, 1, 1));
  EXPECT_EQ(t->GetBlendMode(), ZnxTexture::eAdditive);
  EXPECT_STREQ(t->UVSet.Get<ZnxString>().CStr(), "default");
  // UseMaterial and UseMipMap belong to the file texture; with UseMaterial false, GetMaterialUse
  // reads 1.
  EXPECT_FALSE(t->UseMaterial.Get<bool>());
  EXPECT_FALSE(t->UseMipMap.Get<bool>());
  EXPECT_EQ(t->GetMaterialUse(), 1);
  EXPECT_EQ(t->GetUVScaling()[0], 1.0);
  EXPECT_STREQ(t->GetTextureType().CStr(), "TextureVideoClip");
  // Declared twice, still six texts.
  EXPECT_EQ(EnumTexts(t->TextureTypeUse),
            (std::vector<std::string>{"Color", "Spherical Reflection Map", "Sphere Map",
                                      "Shadow Map", "Light Map", "Bump Map (NormalMap)"}));
  EXPECT_EQ(t->CurrentMappingType.GetEnumCount(), 11);
  EXPECT_TRUE(t->TextureAlpha.HasFlag(ZnxPropertyFlags::eAnimatable));
  EXPECT_FALSE(t->TextureRotationPivot.HasFlag(ZnxPropertyFlags::eAnimatable));

  std::vector<std::string> names;
  // The expected list is the base texture's properties in the order ConstructProperties creates
  // them, followed by the two file texture properties.
  for (ZnxProperty p = t->GetFirstProperty(); p.IsValid(); p = t->GetNextProperty(p)) {
    names.push_back(p.GetName());
  }
  EXPECT_EQ(names, (std::vector<std::string>{
                       "TextureTypeUse", "Texture alpha", "CurrentMappingType", "WrapModeU",
                       "WrapModeV", "UVSwap", "PremultiplyAlpha", "Translation", "Rotation",
                       "Scaling", "TextureRotationPivot", "TextureScalingPivot",
                       "CurrentTextureBlendMode", "UVSet", "UseMaterial", "UseMipMap"}));
}

// Mapping members -> "CurrentMappingType" and back.
TEST_F(TextureTest, MappingTypeTableBothWays) {
  ZnxTexture* t = ZnxTexture::Create(mManager, "t");
  struct Row {
    int32_t mType;
    int32_t mNormal;
    int32_t mValue;
  };
  // Each row is a mapping code, a planar normal and the CurrentMappingType value they write;
  // non-planar rows give normal 0, which they ignore.
  const Row rows[] = {
      {ZnxTexture::eUV, 0, 0},          {ZnxTexture::ePlanar, ZnxTexture::ePlanarNormalZ, 1},
      {ZnxTexture::ePlanar, 0, 2},      {ZnxTexture::ePlanar, ZnxTexture::ePlanarNormalY, 3},
      {ZnxTexture::eSpherical, 0, 4},   {ZnxTexture::eCylindrical, 0, 5},
      {ZnxTexture::eEnvironment, 0, 6}, {ZnxTexture::eBox, 0, 8},
      {ZnxTexture::eFace, 0, 9},        {ZnxTexture::eNull, 0, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mValue);
    // Starting from eUV makes SetPlanarMappingNormal only remember the normal, so the checked
    // value comes from SetMappingType alone.
    t->SetMappingType(ZnxTexture::eUV);
    t->SetPlanarMappingNormal(row.mNormal);
    t->SetMappingType(row.mType);
    EXPECT_EQ(t->CurrentMappingType.Get<int32_t>(), row.mValue);
    // Stored from outside (as a reader does), the value sets the members.
    t->SetMappingType(ZnxTexture::eCylindrical);
    t->SetPlanarMappingNormal(ZnxTexture::ePlanarNormalX);
    t->CurrentMappingType.Set(row.mValue);
    EXPECT_EQ(t->GetMappingType(), row.mType);
    // The normal is checked only for planar rows, since other values leave it as it was.
    if (row.mType == ZnxTexture::ePlanar) {
      EXPECT_EQ(t->GetPlanarMappingNormal(), row.mNormal);
    }
  }
  // 7 and out-of-range values read as none; codes outside 1..7 write 10.
  for (int32_t value : {7, 11, -3}) {
    // Presetting spherical makes the eNull result observable; 7, 11 and -3 all reach the default
    // branch of PropertyNotify's switch.
    t->SetMappingType(ZnxTexture::eSpherical);
    t->CurrentMappingType.Set(value);
    EXPECT_EQ(t->GetMappingType(), ZnxTexture::eNull) << value;
  }
  // 42 is no mapping code, so SetMappingType takes its default branch and writes 10.
  t->SetMappingType(42);
  EXPECT_EQ(t->CurrentMappingType.Get<int32_t>(), 10);
  // Changing the normal of a planar mapping rewrites the value.
  t->SetMappingType(ZnxTexture::ePlanar);
  // Y rewrites the value at once because the mapping is already planar.
  t->SetPlanarMappingNormal(ZnxTexture::ePlanarNormalY);
  EXPECT_EQ(t->CurrentMappingType.Get<int32_t>(), 3);
}

TEST_F(TextureTest, TextureUseTableBothWays) {
  ZnxTexture* t = ZnxTexture::Create(mManager, "t");
  // use code -> stored value (the position of its text)
  const int32_t values[] = {0, 3, 4, 1, 2, 5};
  // Each use is stored at its text position and reads back as itself, through the same table both
  // ways.
  for (int32_t use = 0; use < 6; ++use) {
    t->SetTextureTypeUse(use);
    EXPECT_EQ(t->TextureTypeUse.Get<int32_t>(), values[use]) << use;
    EXPECT_EQ(t->GetTextureTypeUse(), use);
  }
  // eShadowMap is stored as 3, the position of "Shadow Map".
  EXPECT_STREQ(t->TextureTypeUse.GetEnumValue(values[ZnxTexture::eShadowMap]), "Shadow Map");
  // An out-of-range use is stored as 0.
  t->SetTextureTypeUse(9);
  EXPECT_EQ(t->TextureTypeUse.Get<int32_t>(), 0);
  // An out-of-range raw value, as a reader might leave it, reads back as eStandard.
  t->TextureTypeUse.Set(9);
  EXPECT_EQ(t->GetTextureTypeUse(), ZnxTexture::eStandard);
}

TEST_F(TextureTest, TransformSettersAndCropping) {
  ZnxTexture* t = ZnxTexture::Create(mManager, "t");
  t->SetTranslation(0.5, 0.25);
  // SetTranslation fills z with 0, and SetScale below fills it with 1.
  EXPECT_EQ(t->Translation.Get<ZnxVector3>(), ZnxVector3(0.5, 0.25, 0));
  t->SetScale(2, 3);
  EXPECT_EQ(t->Scaling.Get<ZnxVector3>(), ZnxVector3(2, 3, 1));
  t->SetRotation(10, 20, 30);
  EXPECT_EQ(t->GetRotationW(), 30.0);
  // GetDefaultS appends 1 as the fourth component.
  EXPECT_EQ(t->GetDefaultS(), ZnxVector4(2, 3, 1, 1));
  // Stored as left, right, top, bottom; the getters undo that order.
  t->SetCropping(1, 2, 3, 4);
  EXPECT_EQ(t->GetCroppingLeft(), 1);
  EXPECT_EQ(t->GetCroppingTop(), 2);
  EXPECT_EQ(t->GetCroppingRight(), 3);
  EXPECT_EQ(t->GetCroppingBottom(), 4);
  // Reset restores only plain members, so the cropping goes back to zeros.
  t->Reset();
  EXPECT_EQ(t->GetCroppingRight(), 0);
  EXPECT_EQ(t->GetScaleU(), 2.0);  // properties are not reset
}

TEST_F(TextureTest, EqualityIgnoresTrailingDigitsAndUncomparedSettings) {
  // Both names reduce to "Brick" once trailing digits are removed.
  ZnxFileTexture* a = ZnxFileTexture::Create(mManager, "Brick01");
  ZnxFileTexture* b = ZnxFileTexture::Create(mManager, "Brick7");
  a->SetFileName("/maps/brick.png");
  b->SetFileName("/maps/brick.png");
  EXPECT_TRUE(a->IsEqual(*b));
  // Wrap mode and relative file name are not compared, so the textures stay equal.
  b->SetWrapMode(ZnxTexture::eClamp, ZnxTexture::eClamp);
  b->SetRelativeFileName("brick.png");
  EXPECT_TRUE(a->IsEqual(*b));
  // Cropping is compared, so one differing edge makes them unequal.
  b->SetCropping(0, 0, 1, 0);
  EXPECT_FALSE(a->IsEqual(*b));
  b->SetCropping(0, 0, 0, 0);
  // The trailing space, digit and space are all removed, leaving "Brick".
  b->SetName("Brick 3 ");
  EXPECT_TRUE(a->IsEqual(*b));
  // A difference before the trailing digits still counts.
  b->SetName("Brack7");
  EXPECT_FALSE(a->IsEqual(*b));
  b->SetName("Brick7");
  // The media name takes part in the comparison.
  b->SetMediaName("clip");
  EXPECT_FALSE(a->IsEqual(*b));
}

TEST_F(TextureTest, CopyTakesMappingButKeepsCropping) {
  ZnxFileTexture* source = ZnxFileTexture::Create(mManager, "s");
  ZnxFileTexture* target = ZnxFileTexture::Create(mManager, "t");
  source->SetMappingType(ZnxTexture::eBox);
  source->SetUVTranslation(ZnxVector2(0.5, 0.5));
  source->SetCropping(1, 1, 1, 1);
  source->SetFileName("/a.png");
  source->SetMediaName("clip");
  target->SetCropping(2, 2, 2, 2);
  // Copy takes the mapping, UV translation, file name and media name from the source, but the
  // target's cropping stays at 2.
  target->Copy(*source);
  EXPECT_EQ(target->GetMappingType(), ZnxTexture::eBox);
  EXPECT_EQ(target->GetUVTranslation()[0], 0.5);
  EXPECT_EQ(target->GetCroppingLeft(), 2);
  EXPECT_STREQ(target->GetFileName(), "/a.png");
  EXPECT_STREQ(target->GetMediaName().CStr(), "clip");

  ZnxLayeredTexture* other = ZnxLayeredTexture::Create(mManager, "other");
  other->SetMappingType(ZnxTexture::eFace);
  // A layered texture is of another class, so Copy changes nothing and the mapping stays eBox.
  target->Copy(*other);
  EXPECT_EQ(target->GetMappingType(), ZnxTexture::eBox);
}

TEST_F(TextureTest, FileNamesAndVideo) {
  ZnxFileTexture* t = ZnxFileTexture::Create(mManager, "t");
  EXPECT_TRUE(t->SetFileName("/maps/a.png"));
  // Empty and null names are rejected and leave the stored name as it was.
  EXPECT_FALSE(t->SetFileName(""));
  EXPECT_FALSE(t->SetFileName(nullptr));
  EXPECT_STREQ(t->GetFileName(), "/maps/a.png");
  EXPECT_FALSE(t->SetRelativeFileName(""));

  ZnxVideo* video = ZnxVideo::Create(mManager, "v");
  // Once the video is a source of the texture, the file names stay in step in both directions.
  ASSERT_TRUE(t->GetRootProperty().ConnectSource(video));
  EXPECT_TRUE(t->SetFileName("/maps/b.png"));
  EXPECT_STREQ(video->GetFileName().CStr(), "/maps/b.png");
  EXPECT_TRUE(t->SetRelativeFileName("b.png"));
  EXPECT_STREQ(video->GetRelativeFileName(), "b.png");
  // And the other way round.
  EXPECT_TRUE(video->SetFileName("/maps/c.png"));
  EXPECT_STREQ(t->GetFileName(), "/maps/c.png");
  EXPECT_TRUE(video->SetRelativeFileName("c.png"));
  EXPECT_STREQ(t->GetRelativeFileName(), "c.png");

  t->SetMaterialUse(ZnxFileTexture::eModelMaterial);
  EXPECT_TRUE(t->UseMaterial.Get<bool>());
  EXPECT_EQ(t->GetMaterialUse(), 0);
  // An unrecognized use such as 7 reads back as 1.
  t->SetMaterialUse(7);
  EXPECT_EQ(t->GetMaterialUse(), 1);
}

TEST_F(TextureTest, LayeredInputsFollowConnections) {
  ZnxLayeredTexture* layered = ZnxLayeredTexture::Create(mManager, "layered");
  ZnxFileTexture* first = ZnxFileTexture::Create(mManager, "first");
  ZnxFileTexture* second = ZnxFileTexture::Create(mManager, "second");
  // Each connected file texture gets an input record, and a fresh record reads blend mode 5 and
  // alpha 1.0.
  ASSERT_TRUE(layered->GetRootProperty().ConnectSource(first));
  ASSERT_TRUE(layered->GetRootProperty().ConnectSource(second));
  ASSERT_EQ(layered->GetInputCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    int32_t mode = -1;
    double alpha = -1;
    EXPECT_TRUE(layered->GetTextureBlendMode(i, mode));
    EXPECT_TRUE(layered->GetTextureAlpha(i, alpha));
    EXPECT_EQ(mode, 5);
    EXPECT_EQ(alpha, 1.0);
  }
  // Alpha is accepted only within 0..1 and the mode only when not negative; indices outside the
  // records, such as 2 or -1, fail.
  EXPECT_TRUE(layered->SetTextureBlendMode(1, 12));
  EXPECT_TRUE(layered->SetTextureAlpha(1, 0.25));
  EXPECT_FALSE(layered->SetTextureAlpha(0, 1.5));
  EXPECT_FALSE(layered->SetTextureAlpha(0, -0.1));
  EXPECT_FALSE(layered->SetTextureBlendMode(0, -1));
  EXPECT_FALSE(layered->SetTextureBlendMode(2, 1));
  int32_t mode = 0;
  EXPECT_FALSE(layered->GetTextureBlendMode(-1, mode));

  // A video among the sources is not an input.
  ASSERT_TRUE(layered->GetRootProperty().ConnectSource(ZnxVideo::Create(mManager, "v")));
  // The video connection adds no record, so the count stays 2.
  EXPECT_EQ(layered->GetInputCount(), 2);

  // The remaining record is the second texture's.
  ASSERT_TRUE(layered->GetRootProperty().DisconnectSource(first));
  // The values the second texture's record got while it sat at index 1 are now read at index 0.
  ASSERT_EQ(layered->GetInputCount(), 1);
  double alpha = 0;
  EXPECT_TRUE(layered->GetTextureBlendMode(0, mode));
  EXPECT_TRUE(layered->GetTextureAlpha(0, alpha));
  EXPECT_EQ(mode, 12);
  EXPECT_EQ(alpha, 0.25);

  ZnxLayeredTexture* copy = ZnxLayeredTexture::Create(mManager, "layered2");
  copy->Copy(*layered);
  // The copy has one record but no connected texture yet.
  EXPECT_EQ(copy->GetInputCount(), 1);
  EXPECT_FALSE(copy->IsEqual(*layered));  // different sources
  // Connecting that texture uses the existing record instead of adding one; the test also sets the
  // record's mode to 12 before expecting equality.
  ASSERT_TRUE(copy->GetRootProperty().ConnectSource(second));
  EXPECT_EQ(copy->GetInputCount(), 1);
  EXPECT_TRUE(copy->SetTextureBlendMode(0, 12));
  EXPECT_TRUE(copy->IsEqual(*layered));
}

// A reader knows the layers before the textures are connected: the records it sized and
// filled keep their values when the textures arrive; a texture beyond them gets a new record.
TEST_F(TextureTest, LayeredInputsSizedBeforeConnectionsKeepTheirValues) {
  ZnxLayeredTexture* layered = ZnxLayeredTexture::Create(mManager, "read");
  // Records are sized before any connection, as a reader does, and filled by index.
  layered->SetInputCount(2);
  ASSERT_EQ(layered->GetInputCount(), 2);
  ASSERT_TRUE(layered->SetTextureBlendMode(0, 3));
  ASSERT_TRUE(layered->SetTextureAlpha(0, 0.5));
  ASSERT_TRUE(layered->SetTextureBlendMode(1, 7));
  // The first two connections take over the prepared records; the third gets a fresh one with mode
  // 5 and alpha 1.0.
  for (const char* name : {"a", "b", "c"}) {
    ASSERT_TRUE(layered->GetRootProperty().ConnectSource(ZnxFileTexture::Create(mManager, name)));
  }
  ASSERT_EQ(layered->GetInputCount(), 3);
  const struct {
    int32_t mode;
    double alpha;
  } expected[] = {{3, 0.5}, {7, 1.0}, {5, 1.0}};
  for (int32_t i = 0; i < 3; ++i) {
    int32_t mode = -1;
    double alpha = -1;
    EXPECT_TRUE(layered->GetTextureBlendMode(i, mode));
    EXPECT_TRUE(layered->GetTextureAlpha(i, alpha));
    EXPECT_EQ(mode, expected[i].mode) << i;
    EXPECT_EQ(alpha, expected[i].alpha) << i;
  }
  // Shrinking drops records past the count, and a negative count gives zero records.
  layered->SetInputCount(1);
  EXPECT_EQ(layered->GetInputCount(), 1);
  layered->SetInputCount(-4);
  EXPECT_EQ(layered->GetInputCount(), 0);
}

TEST_F(TextureTest, ProceduralBlob) {
  ZnxProceduralTexture* t = ZnxProceduralTexture::Create(mManager, "p");
  // A new procedural texture starts with an empty blob.
  EXPECT_EQ(t->GetBlob().GetSize(), 0);
  const char bytes[] = {1, 2, 3};
  t->SetBlob(ZnxBlob(bytes, 3));
  EXPECT_EQ(t->GetBlob().GetSize(), 3);
  ZnxProceduralTexture* other = ZnxProceduralTexture::Create(mManager, "p");
  // With the same name, only the blobs differ, and that alone makes them unequal.
  EXPECT_FALSE(t->IsEqual(*other));
  other->SetBlob(ZnxBlob(bytes, 3));
  EXPECT_TRUE(t->IsEqual(*other));
  // Reset on a procedural texture also empties the blob.
  t->Reset();
  EXPECT_EQ(t->GetBlob().GetSize(), 0);
}
