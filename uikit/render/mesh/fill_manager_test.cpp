// Primitive fills shared through the fill manager, and the gradient images it caches.

#include "uikit/render/mesh/fill_manager.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/image/gradient_data.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/test_memory_textures.h"
#include "uikit/render/mesh/vertex_format.h"

#include <gtest/gtest.h>

namespace Calyxa::Render {
namespace {

// Each test gets a fresh fill manager on the global heap and an in-memory texture manager.
// TearDown releases both, so a test that replaces fills must leave a live manager there.
class FillManagerTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    Calyxa::Testing::KitTest::SetUp();
    fills = new FillManager(GlobalHeap);
    textures = new Testing::MemoryTextureManager;
  }
  void TearDown() override {
    textures->Release();
    fills->Release();
    Calyxa::Testing::KitTest::TearDown();
  }
  // A linear gradient with two records, one colour at position 0 and another at 255; the caller
  // owns the returned reference.
  GradientData* Gradient(uint32_t from, uint32_t to) {
    auto* g = new GradientData(GradientData::Kind_Linear, 2, false);
    g->GetRecords()[0] = {0, from};
    g->GetRecords()[1] = {255, to};
    return g;
  }

  FillManager* fills = nullptr;
  Testing::MemoryTextureManager* textures = nullptr;
};

// Equals is checked in both directions: b has one extra element that is skipped, c differs in one
// element's value, d is shorter, and e has two extra elements in a row, which one skip per step
// cannot pass.
TEST(VertexFormatEquality, SkipsOneElementOfType7Or8) {
  const VertexElement a[] = {{0, 0x132}, {4, 0x251}, {0, 0}};
  const VertexElement b[] = {{0, 0x132}, {8, 0x171}, {4, 0x251}, {0, 0}};  // type 7 skipped
  const VertexElement c[] = {{0, 0x132}, {4, 0x252}, {0, 0}};
  const VertexElement d[] = {{0, 0x132}, {0, 0}};
  const VertexElement e[] = {{0, 0x132}, {8, 0x181}, {9, 0x171}, {4, 0x251}, {0, 0}};  // only one skipped per step
  const VertexFormat fa{8, a}, fb{12, b}, fc{8, c}, fd{4, d}, fe{12, e};
  EXPECT_TRUE(fa.Equals(fb));
  EXPECT_TRUE(fb.Equals(fa));
  EXPECT_FALSE(fa.Equals(fc));
  EXPECT_FALSE(fa.Equals(fd));
  EXPECT_FALSE(fd.Equals(fa));
  EXPECT_FALSE(fa.Equals(fe));
  EXPECT_TRUE(GetDefaultVertexFormat()->Equals(*GetDefaultVertexFormat()));
  EXPECT_EQ(GetDefaultVertexFormat()->Size, 12u);
}

TEST_F(FillManagerTest, EqualDescriptionsShareOneFill) {
  PrimitiveFill* red = fills->MakeFill(FillData::ForColor(0xFFFF0000u), nullptr, textures, 0);
  PrimitiveFill* red2 = fills->MakeFill(FillData::ForColor(0xFFFF0000u), nullptr, textures, 0);
  PrimitiveFill* green = fills->MakeFill(FillData::ForColor(0xFF00FF00u), nullptr, textures, 0);
  ASSERT_TRUE(red && red2 && green);
  // Equal colour descriptions return one object with its count raised; a different colour gets
  // another fill.
  EXPECT_EQ(red, red2);
  EXPECT_NE(red, green);
  EXPECT_EQ(red->GetType(), 2u);
  EXPECT_EQ(red->GetColor(), 0xFFFF0000u);
  EXPECT_EQ(fills->GetFillCount(), 2u);
  // An equal vertex format that is another object still matches.
  const VertexElement elements[] = {{0, 0x132}, {4, 0x251}, {8, 0x1211}, {9, 0x2211}, {0, 0}};
  const VertexFormat copy{12, elements};
  FillData data = FillData::ForColor(0xFFFF0000u);
  data.Format = &copy;
  PrimitiveFill* red3 = fills->MakeFill(data, nullptr, textures, 0);
  EXPECT_EQ(red3, red);
  red3->Release();
  red->Release();
  // red, red2 and red3 are one fill; two of its three references are gone, so it is still in the
  // set.
  EXPECT_EQ(fills->GetFillCount(), 2u);
  red2->Release();
  EXPECT_EQ(fills->GetFillCount(), 1u) << "the last release takes the fill out of the set";
  green->Release();
  EXPECT_EQ(fills->GetFillCount(), 0u);

  // The kinds without textures.
  struct Case {
    FillData data;
    uint32_t type, color;
  };
  FillData typeOnly(FillData::Kind_FillType);
  typeOnly.FillType = 12;
  FillData typeColor(FillData::Kind_FillTypeColor);
  typeColor.FillType = 3;
  typeColor.Color = 0x12345678u;
  // Vertex-colour, fill-type-only and fill-type-with-colour descriptions map straight to their
  // type and colour, with no texture lookup.
  for (const Case& c : {Case{FillData(FillData::Kind_VertexColor), 1, 0}, {typeOnly, 12, 0}, {typeColor, 3, 0x12345678u}}) {
    PrimitiveFill* f = fills->MakeFill(c.data, nullptr, textures, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetType(), c.type);
    EXPECT_EQ(f->GetColor(), c.color);
    f->Release();
  }
  EXPECT_EQ(FillData(FillData::Kind_VertexColor).Format, GetPositionVertexFormat());
  // A kind that MakeFill has no case for gives no fill.
  EXPECT_EQ(fills->MakeFill(FillData(9), nullptr, textures, 0), nullptr);
}

TEST_F(FillManagerTest, ImagesGiveTexturedFillsOrOpaqueRed) {
  RawImage* image = RawImage::Create(1, 1, {8, 8}, 0, nullptr, nullptr);
  ASSERT_NE(image, nullptr);
  PrimitiveFill* f = fills->MakeFill(FillData::ForImage(image, 2), nullptr, textures, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetType(), 6u);
  EXPECT_EQ(f->GetSamplerFlags(0), 2u);
  ASSERT_NE(f->GetTexture(0), nullptr);
  // The fill's texture is the one the image gives from the same texture manager, with the sampler
  // flags passed to ForImage.
  EXPECT_EQ(f->GetTexture(0), image->GetTexture(textures));
  f->Release();
  // An image of a format the device lacks has no texture: opaque red.
  RawImage* odd = RawImage::Create(4, 1, {8, 8}, 0, nullptr, nullptr);
  ASSERT_NE(odd, nullptr);
  PrimitiveFill* red = fills->MakeFill(FillData::ForImage(odd, 2), nullptr, textures, 0);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->GetType(), 2u);
  EXPECT_EQ(red->GetColor(), 0xFFFF0000u);
  EXPECT_EQ(red->GetTexture(0), nullptr);

  // Merged fills: two images with flags 2 give type 9 with both textures.
  RawImage* second = RawImage::Create(1, 1, {4, 4}, 0, nullptr, nullptr);
  ASSERT_NE(second, nullptr);
  // Both textures are used, each with its own sampler flags; b's flags land in slot 1.
  PrimitiveFill* two = fills->MakeMergedFill(2, GetDefaultVertexFormat(), FillData::ForImage(image, 1), FillData::ForImage(second, 3),
                                             nullptr, nullptr, textures, 0);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->GetType(), 9u);
  EXPECT_EQ(two->GetTexture(0), image->GetTexture(textures));
  EXPECT_EQ(two->GetTexture(1), second->GetTexture(textures));
  EXPECT_EQ(two->GetSamplerFlags(1), 3u);
  two->Release();
  // The fallback key equals the one MakeFill built for odd, so the same object comes back and red
  // now holds two references, each released below.
  PrimitiveFill* missing = fills->MakeMergedFill(2, GetDefaultVertexFormat(), FillData::ForImage(image, 1), FillData::ForImage(odd, 3),
                                                 nullptr, nullptr, textures, 0);
  EXPECT_EQ(missing, red) << "a missing second texture gives the opaque red fill";
  missing->Release();
  red->Release();
  second->Release();
  odd->Release();
  image->Release();
}

TEST_F(FillManagerTest, MergeTable) {
  FillData typeColor(FillData::Kind_FillTypeColor);
  typeColor.Color = 0xFF112233u;
  FillData solid = FillData::ForColor(0xFF445566u);
  FillData vertex(FillData::Kind_VertexColor);
  struct Case {
    uint32_t flags;
    FillData a, b;
    uint32_t type, color;
  };
  // Flags 0 and 1 with a type-with-colour a give types 3 and 4 with a's colour; a solid a with
  // flags 0 gives type 2 with its colour whatever b is; vertex colour gives type 1 without a
  // colour.
  for (const Case& c : {Case{0, typeColor, solid, 3, 0xFF112233u}, {1, typeColor, solid, 4, 0xFF112233u}, {0, solid, typeColor, 2, 0xFF445566u},
                        {0, vertex, solid, 1, 0}}) {
    PrimitiveFill* f = fills->MakeMergedFill(c.flags, GetDefaultVertexFormat(), c.a, c.b, nullptr, nullptr, textures, 0);
    ASSERT_NE(f, nullptr) << "flags " << c.flags;
    EXPECT_EQ(f->GetType(), c.type);
    EXPECT_EQ(f->GetColor(), c.color);
    f->Release();
  }
  // No row: no fill.
  EXPECT_EQ(fills->MakeMergedFill(1, GetDefaultVertexFormat(), solid, solid, nullptr, nullptr, textures, 0), nullptr);
  // Flag 1 has no row for a solid a, and no flag-2 row takes a fill-type a, so both calls give
  // none.
  EXPECT_EQ(fills->MakeMergedFill(2, GetDefaultVertexFormat(), typeColor, solid, nullptr, nullptr, textures, 0), nullptr);
}

TEST_F(FillManagerTest, GradientImagesPerGradientAndMorphRatio) {
  GradientData* plain = Gradient(0xFFFF0000u, 0xFF0000FFu);
  GradientData* equal = Gradient(0xFFFF0000u, 0xFF0000FFu);
  // The two gradient objects are distinct but equal in content, and neither morphs, so the ratio
  // is ignored.
  GradientImage* a = fills->GetGradientTexture(plain, 0.5f);
  GradientImage* b = fills->GetGradientTexture(equal, 0.75f);
  EXPECT_EQ(a, b) << "equal gradients that do not morph share one image";
  EXPECT_EQ(fills->GetGradientImageCount(), 1u);

  GradientData* morph = Gradient(0xFFFF0000u, 0xFF00FF00u);
  GradientData* end = Gradient(0xFF000000u, 0xFFFFFFFFu);
  morph->SetMorphEnd(end);
  GradientImage* m1 = fills->GetGradientTexture(morph, 0.5f);
  // With a morph end the ratio is compared exactly, so a ratio 0.00001 away gets its own image,
  // while the same ratio finds the first one again.
  GradientImage* m2 = fills->GetGradientTexture(morph, 0.50001f);
  GradientImage* m3 = fills->GetGradientTexture(morph, 0.5f);
  EXPECT_NE(m1, m2);
  EXPECT_EQ(m1, m3);
  // One image for a and b, one for m1 and m3, one for m2.
  EXPECT_EQ(fills->GetGradientImageCount(), 3u);
  // a and b are one image with two references, as are m1 and m3; after all five releases each
  // image is destroyed and has left the cache.
  for (GradientImage* i : {a, b, m1, m2, m3}) i->Release();
  EXPECT_EQ(fills->GetGradientImageCount(), 0u) << "destroyed images leave the cache";
  EXPECT_EQ(fills->GetGradientTexture(nullptr, 0), nullptr);

  // A gradient fill keeps its image in the slot and textures it.
  GradientImage* slot = nullptr;
  // ForGradient gives FillType 6 and sampler flags 3, and the fill's texture is the slot image's.
  PrimitiveFill* f = fills->MakeFill(FillData::ForGradient(plain), &slot, textures, 0);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(f->GetType(), 6u);
  EXPECT_EQ(f->GetSamplerFlags(0), 3u);
  EXPECT_EQ(f->GetTexture(0), slot->GetTexture(textures));
  GradientImage* previous = slot;
  // An extra reference keeps the previous image alive so its count can still be read after the
  // slot lets go.
  previous->AddRef();
  PrimitiveFill* g = fills->MakeFill(FillData::ForGradient(morph), &slot, textures, 0.25f);
  EXPECT_NE(slot, previous);
  EXPECT_EQ(previous->GetRefCount(), 1) << "the slot let go of its previous image";
  previous->Release();
  // No gradient: no fill.
  EXPECT_EQ(fills->MakeFill(FillData::ForGradient(nullptr), &slot, textures, 0), nullptr);
  // The slot's image was released and the slot cleared before the missing gradient ended the call.
  EXPECT_EQ(slot, nullptr);
  // A merged request turns a gradient into an image first.
  PrimitiveFill* merged = fills->MakeMergedFill(0, GetDefaultVertexFormat(), FillData::ForGradient(plain), FillData(FillData::Kind_SolidColor),
                                                nullptr, nullptr, textures, 0);
  // Without a slot, the merged call releases its gradient image itself; flags 0 with the gradient
  // turned into an image give type 5.
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->GetType(), 5u);
  EXPECT_NE(merged->GetTexture(0), nullptr);
  merged->Release();
  f->Release();
  g->Release();
  for (GradientData* d : {plain, equal, morph, end}) d->Release();
}

TEST_F(FillManagerTest, FillsAndImagesOutliveTheManager) {
  // A solid fill and a cached gradient image are taken, then the manager is destroyed while both
  // are still referenced.
  PrimitiveFill* f = fills->MakeFill(FillData::ForColor(1), nullptr, textures, 0);
  GradientData* gradient = Gradient(0xFFFF0000u, 0xFF0000FFu);
  GradientImage* image = fills->GetGradientTexture(gradient, 0);
  fills->Release();
  // A fresh manager is put back so that TearDown has one to release.
  fills = new FillManager(GlobalHeap);
  // The manager's destructor cleared the fill's manager, so the release below does not reach the
  // destroyed manager.
  EXPECT_EQ(f->GetManager(), nullptr);
  f->Release();
  image->Release();
  gradient->Release();
}

}  // namespace
}  // namespace Calyxa::Render
