// The resource binding table, image file keys, the font library's file-name match and its font
// enumeration.

#include "uikit/orl/resource_binding.h"

#include "uikit/kernel/file_opener.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/display/button_def.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_lib.h"
#include "uikit/orl/image/image_file_info.h"
#include "uikit/orl/image/image_file_key.h"
#include "uikit/orl/movie_bind_task.h"
#include "uikit/render/image/image_creator.h"

#include <gtest/gtest.h>

namespace Calyxa::Orl {
namespace {

class ResourceBindingTest : public Testing::KitTest {};

TEST_F(ResourceBindingTest, GrowsBySixteenAndAnswersEmptyBeyond) {
  ResourceBinding binding(GlobalHeap);
  auto* a = new ButtonDef;
  auto* b = new ButtonDef;
  ResourceBindData out;
  binding.GetResourceData(&out, 0);
  EXPECT_EQ(out.GetResource(), nullptr);
  EXPECT_EQ(binding.GetCount(), 0u);
  ASSERT_TRUE(binding.SetResourceData(0, ResourceBindData(a, &binding)));
  EXPECT_EQ(binding.GetCount(), 16u);
  ASSERT_TRUE(binding.SetResourceData(16, ResourceBindData(b, &binding)));
  EXPECT_EQ(binding.GetCount(), 32u);
  ASSERT_TRUE(binding.SetResourceData(31, ResourceBindData(b, nullptr)));
  EXPECT_EQ(binding.GetCount(), 32u);
  // a's 2 is its creation reference plus entry 0; b's 3 is its creation reference plus entries 16
  // and 31.
  EXPECT_EQ(a->GetRefCount(), 2) << "moving the table kept one reference per entry";
  EXPECT_EQ(b->GetRefCount(), 3);
  binding.GetResourceData(&out, 16);
  EXPECT_EQ(out.GetResource(), b);
  EXPECT_EQ(out.GetBinding(), &binding);
  binding.GetResourceData(&out, 32);
  EXPECT_EQ(out.GetResource(), nullptr) << "beyond the table: an empty entry, and the old one released";
  // Back to 3 once out is emptied; out held its own copy of b from index 16.
  EXPECT_EQ(b->GetRefCount(), 3);
  // Replacing an entry releases the old resource; a frozen table reads the same.
  binding.SetResourceData(31, ResourceBindData());
  // Entry 31 is now empty, so only entry 16 still counts b.
  EXPECT_EQ(b->GetRefCount(), 2);
  binding.Freeze();
  binding.Resolve(&out, 0);
  EXPECT_EQ(out.GetResource(), a);
  // Index 1000 lies past the frozen table's 32 entries, so Resolve falls back to the locked read,
  // which clears out and releases its copy of a.
  binding.Resolve(&out, 1000);
  EXPECT_EQ(out.GetResource(), nullptr);
  binding.Clear();
  // Clear dropped entries 0 and 16, and out is already empty, so only the creation references
  // remain.
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(b->GetRefCount(), 1);
  a->Release();
  b->Release();
}

TEST_F(ResourceBindingTest, ImageFileKeysCompareNameOpenerCreatorAndHeap) {
  auto* opener = new FileOpener;
  auto* creator = new Render::ImageCreator(nullptr);
  auto* otherCreator = new Render::ImageCreator(nullptr);
  ImageFileInfo info;
  info.Format = 11;
  info.FileName = "images/logo.png";
  ImageFileInfo sameName;
  sameName.Format = 10;
  sameName.FileName = "images/logo.png";
  ImageFileInfo otherName;
  otherName.FileName = "images/Logo.png";
  const ResourceKey key = MakeImageFileKey(info, opener, creator, GlobalHeap);
  EXPECT_EQ(key.GetKeyType(), 2u);
  EXPECT_STREQ(key.GetFileURL(), "images/logo.png");
  EXPECT_TRUE(key == MakeImageFileKey(sameName, opener, creator, GlobalHeap)) << "the format is not compared";
  // Names are compared with case, unlike the font library's file names below.
  EXPECT_FALSE(key == MakeImageFileKey(otherName, opener, creator, GlobalHeap));
  // A different image creator, or a missing file opener, makes a different key.
  EXPECT_FALSE(key == MakeImageFileKey(info, opener, otherCreator, GlobalHeap));
  EXPECT_FALSE(key == MakeImageFileKey(info, nullptr, creator, GlobalHeap));
  // The hash: the name's string hash (seed 5381) XOR the format, with the three addresses mixed in.
  const uint64_t o = uint64_t(reinterpret_cast<uintptr_t>(opener));
  const uint64_t c = uint64_t(reinterpret_cast<uintptr_t>(creator));
  const uint64_t p = uint64_t(reinterpret_cast<uintptr_t>(GlobalHeap));
  uint64_t h = 5381;
  // The name is walked from its last byte to its first; each step multiplies by 33 and XORs in the
  // byte, wrapping in 64 bits.
  for (size_t i = info.FileName.GetSize(); i-- > 0;) h = (h * 33) ^ uint8_t(info.FileName.ToCStr()[i]);
  // 11 is info's Format; the XOR of the three addresses goes in both shifted right by 7 and
  // unshifted.
  EXPECT_EQ(key.GetHashCode(), (h ^ 11) ^ ((o ^ c ^ p) >> 7) ^ o ^ c ^ p);
  opener->Release();
  creator->Release();
  otherCreator->Release();
}

// The cases compare the parts after the last '/' or '\', ignoring case. A trailing separator
// leaves an empty part, so "/" and "x/" match while "orlfontlib.swf/" does not.
TEST_F(ResourceBindingTest, FontLibraryFileNamesMatchFromTheEnd) {
  const struct {
    const char* a;
    const char* b;
    bool match;
  } cases[] = {
      {"orlfontlib.swf", "orlfontlib.swf", true},
      {"dir/OrlFontLib.SWF", "orlfontlib.swf", true},
      {"a\\b\\ORLFONTLIB.swf", "orlfontlib.swf", true},
      {"xorlfontlib.swf", "orlfontlib.swf", false},
      {"one/orlfontlib.swf", "two\\orlfontlib.swf", true},
      {"fontlib.swf", "orlfontlib.swf", false},
      {"orlfontlib.swf/", "orlfontlib.swf", false},
      {"", "", true},
      {"", "orlfontlib.swf", false},
      {"/", "x/", true},
  };
  // Each pair is checked in both orders, so every case also shows that the match is symmetric.
  for (const auto& c : cases) {
    EXPECT_EQ(FontLibPathMatch(c.a, c.b), c.match) << c.a << " " << c.b;
    EXPECT_EQ(FontLibPathMatch(c.b, c.a), c.match) << c.b << " " << c.a;
  }
  StateBagImpl bag;
  String name;
  EXPECT_FALSE(GetFontLibFileName(&bag, &name));
  auto* state = new FontLibFileNameState("fonts/lib.swf");
  bag.SetState(State_FontLibFileName, state);
  state->Release();
  ASSERT_TRUE(GetFontLibFileName(&bag, &name));
  EXPECT_STREQ(name.ToCStr(), "fonts/lib.swf");
}

TEST_F(ResourceBindingTest, FontSetReplacesEqualEntries) {
  FontSet set;
  auto* font = new FontData("Arial", 0);
  EXPECT_TRUE(set.Add(font));
  EXPECT_TRUE(set.Add(font));
  EXPECT_FALSE(set.Add(nullptr));
  EXPECT_EQ(set.GetSize(), 1u);
  EXPECT_TRUE(set.Contains(font));
  // The count is 2: the creation reference plus a single one held by the set, so the repeated Add
  // left no extra reference.
  EXPECT_EQ(font->GetRefCount(), 2);
  font->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
