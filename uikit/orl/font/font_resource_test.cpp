// Font resources: glyph texture tables and their per-movie binding, and shared system fonts.

#include "uikit/orl/font/font_resource.h"

#include "uikit/kernel/test_support.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/texture_glyph_data.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/resource_binding.h"
#include "uikit/orl/resource_lib.h"
#include "uikit/render/image/raw_image.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace Calyxa::Orl {
namespace {

class FontResourceTest : public Testing::KitTest {};

TEST_F(FontResourceTest, TextureGlyphsBindPerMovie) {
  auto* data = new TextureGlyphData(2, true);
  EXPECT_EQ(data->NominalGlyphSize, 48u);
  // An index past the table gives a shared empty record with image index -1 rather than null.
  TextureGlyph* past = data->GetTextureGlyph(7);
  ASSERT_NE(past, nullptr);
  EXPECT_EQ(past, data->GetTextureGlyph(9)) << "one shared empty record";
  EXPECT_EQ(past->ImageResourceIndex, -1);
  auto* glyph = new TextureGlyph;
  glyph->ImageResourceIndex = 3;
  glyph->UvBounds[2] = 0.5f;
  // Setting index 4 grows the table so that it covers indexes 0 to 4, which is why the count is 5.
  ASSERT_TRUE(data->SetTextureGlyph(4, *glyph));
  glyph->Release();
  EXPECT_EQ(data->GetGlyphCount(), 5u);

  auto* font = new FontData("Textured", 0);
  font->AddGlyph('a', nullptr);
  font->SetTextureGlyphData(data);
  data->Release();
  EXPECT_FLOAT_EQ(font->GetTextureGlyphHeight(), 32.0f);
  EXPECT_EQ(font->GetTextureGlyph(4)->ImageResourceIndex, 3);
  // Unlike the table's accessor, the font's accessor returns null past the last glyph.
  EXPECT_EQ(font->GetTextureGlyph(5), nullptr);

  // A movie's binding supplies the image of index 3: the bound copy takes it, the font keeps none.
  ResourceBinding binding(GlobalHeap);
  auto* image = Render::RawImage::Create(Render::Format_R8G8B8A8, 1, {1, 1}, 0, nullptr, nullptr);
  auto* imageResource = new ImageResource(image, 1);
  // Slot 3 matches the glyph's ImageResourceIndex, and that slot is what the BoundFont turns into
  // the image.
  ASSERT_TRUE(binding.SetResourceData(3, ResourceBindData(imageResource, &binding)));
  auto* resource = new FontResource(font, &binding);
  resource->BindTextureGlyphs();
  auto* bound = dynamic_cast<BoundFont*>(resource->GetFont());
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->GetWrappedFont(), font);
  EXPECT_EQ(bound->GetTextureGlyph(4)->GetImage(), image);
  // In the bound copy the index becomes -1 once the image is attached, the UV bounds carry over,
  // and the unwrapped font stays without an image.
  EXPECT_EQ(bound->GetTextureGlyph(4)->ImageResourceIndex, -1);
  EXPECT_FLOAT_EQ(bound->GetTextureGlyph(4)->UvBounds[2], 0.5f);
  EXPECT_EQ(font->GetTextureGlyph(4)->GetImage(), nullptr);
  EXPECT_EQ(bound->GetGlyphIndex('a'), 0);
  EXPECT_STREQ(bound->GetName(), "Textured");
  // The resource is released first, then the test's own font reference, then the binding is
  // cleared before the image resource it holds is released, and the image comes last.
  resource->Release();
  font->Release();
  binding.Clear();
  imageResource->Release();
  image->Release();
}

class CountingProvider : public FontProvider {
 public:
  // Every call is counted, including the one for a missing font, so the test can check how often
  // the library went to the provider.
  Font* CreateFont(const char* name, uint32_t flags) override {
    ++created;
    if (std::string(name) == "Missing") return nullptr;
    return new FontData(name, flags);
  }
  // This counter is atomic because eight threads may call CreateFont at once.
  std::atomic<int> created{0};
};

TEST_F(FontResourceTest, SystemFontsAreSharedByNameStyleAndProvider) {
  auto* holder = new ResourceLibHolder(false);
  ResourceLib* lib = holder->GetLib();
  auto* provider = new CountingProvider;
  FontResource* a = FindOrCreateSystemFont("Sans", 0, provider, lib);
  FontResource* b = FindOrCreateSystemFont("Sans", 0x10, provider, lib);  // device bit: same style
  FontResource* bold = FindOrCreateSystemFont("Sans", Font::Flag_Bold, provider, lib);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, bold);
  // Only two calls reached the provider, because 0x10 lies outside the style bits and reused the
  // first resource.
  EXPECT_EQ(provider->created.load(), 2);
  EXPECT_EQ(a->GetBinding(), nullptr);
  EXPECT_EQ(FindOrCreateSystemFont("Missing", 0, provider, lib), nullptr);
  // Threads asking at once share one font.
  std::vector<FontResource*> got(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i) {
    // Each thread writes only its own entry of got.
    threads.emplace_back([&, i] { got[i] = FindOrCreateSystemFont("Serif", 0, provider, lib); });
  }
  for (std::thread& t : threads) t.join();
  for (FontResource* r : got) {
    EXPECT_EQ(r, got[0]);
    // Each call returned a counted reference, so all eight are released.
    r->Release();
  }
  a->Release();
  b->Release();
  bold->Release();
  provider->Release();
  holder->Release();
}

// A glyph's code comes from the table read backwards; it must give what a walk of the table's
// slots gives (the first slot holding the index), also after codes are moved to other glyphs,
// several codes share a glyph, and the table is emptied and refilled.
TEST_F(FontResourceTest, CharCodesFollowTheCodeTable) {
  auto* font = new FontData("Codes", 0);
  // The reference answer scans every slot in slot order and returns the key of the first occupied
  // slot whose value is the glyph index, or -1.
  auto walk = [font](uint32_t index) {
    const FontData::CodeTable& table = font->GetCodeTable();
    for (size_t i = 0; i < table.GetCapacity(); ++i) {
      const auto& slot = table.GetSlot(i);
      if (slot.next != FontData::CodeTable::kEmpty && slot.value == index) return int32_t(slot.key);
    }
    return int32_t(-1);
  };
  auto expectWalk = [&](const char* step) {
    // Checking 40 indexes covers glyphs 30 and 39 and the ones that have no code.
    for (uint32_t index = 0; index < 40; ++index) EXPECT_EQ(font->GetCharCode(index), walk(index)) << step << ", glyph " << index;
  };
  for (uint16_t i = 0; i < 20; ++i) ASSERT_TRUE(font->AddCode(uint16_t('A' + i), i));
  expectWalk("one code each");
  EXPECT_EQ(font->GetCharCode(3), 'D');
  ASSERT_TRUE(font->AddCode('D', 30));  // moved: glyph 3 loses its code
  EXPECT_EQ(font->GetCharCode(3), -1);
  EXPECT_EQ(font->GetCharCode(30), 'D');
  // Four codes go to glyph 5. Then 'y' moves to glyph 6, and 'F' (glyph 5's first code) moves to 6
  // as well, so both glyphs end up holding several codes.
  for (uint16_t c : {uint16_t('x'), uint16_t('y'), uint16_t('z'), uint16_t(0x4E00)}) ASSERT_TRUE(font->AddCode(c, 5));
  ASSERT_TRUE(font->AddCode('y', 6));
  ASSERT_TRUE(font->AddCode('F', 6));
  expectWalk("shared and moved codes");
  // After ClearCodes no glyph keeps a code, and glyph 0 loses its 'A'.
  font->ClearCodes(4);
  EXPECT_EQ(font->GetCharCode(0), -1);
  ASSERT_TRUE(font->AddGlyph('q', nullptr));
  // AddGlyph gave the new glyph 0 the code 'q'. Code 0 then goes to glyph 39, so a zero key is
  // stored like any other.
  ASSERT_TRUE(font->AddCode(0, 39));
  expectWalk("emptied and refilled");
  EXPECT_EQ(font->GetCharCode(0), 'q');
  font->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
