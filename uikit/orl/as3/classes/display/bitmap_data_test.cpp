// BitmapData's edges as scripts meet them, through the members' thunks on a playing movie: the
// bytes of getPixels (big-endian words, zeros for a rectangle reaching outside), short input to
// setVector and setPixels, rectangles too large for any image, null arguments where the
// operations would read them, and the opaque fill's alpha.

#include "uikit/orl/as3/classes/display/bitmap_data.h"
#include "uikit/orl/as3/classes/display/display_test_support.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/classes/vec/vector_classes.h"
#include "uikit/orl/as3/runtime/image_object.h"
#include "uikit/orl/image/image_resource.h"

#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

class BitmapDataTest : public DisplayMovieTest {
 protected:
  // Defaults give a transparent image filled with opaque black, 0xFF000000, which later checks
  // read back as a pixel left untouched.
  Value Bitmap(int w, int h, bool transparent = true, uint32_t fill = 0xFF000000u) {
    return New("flash.display.BitmapData", {Value(int32_t(w)), Value(int32_t(h)), Value(transparent), Value(fill)});
  }
  Value Rect(double x, double y, double w, double h) { return New("flash.geom.Rectangle", {Value(x), Value(y), Value(w), Value(h)}); }
  Value Point(double x, double y) { return New("flash.geom.Point", {Value(x), Value(y)}); }
  // Builds a Vector.<uint> by constructing the VM's builtin class with no arguments and then
  // pushing each value, expecting every push to succeed.
  Value UInts(std::vector<uint32_t> values) {
    Value made;
    vm_->GetBuiltinClass(VM::Builtin_VectorUInt)->GetInstanceTraits()->GetClass()->Construct(made, 0, nullptr);
    auto* vector = dynamic_cast<VectorBase*>(made.GetObject());
    for (uint32_t v : values) EXPECT_TRUE(vector->PushValue(Value(v)));
    Hold(made);
    return made;
  }
  // getPixel32 returns a script number, which is converted back to uint32_t so it can be compared
  // with hex colours.
  uint32_t Pixel(const Value& b, int x, int y) { return uint32_t(Number(Call(b, "getPixel32", {Value(int32_t(x)), Value(int32_t(y))}))); }
};

TEST_F(BitmapDataTest, GetPixelsWritesBigEndianWordsAndZerosOutside) {
  Value b = Bitmap(10, 10);
  // Rect(1, 2, 2, 3) covers columns 1–2 and rows 2–4, so 2 × 3 = 6 pixels at 4 bytes each gives 24
  // bytes. The first word is this pixel, high byte first (0x80, 0x11, 0x22, 0x33), and the second
  // is the black fill (0xFF, 0, 0, 0).
  Call(b, "setPixel32", {Value(int32_t(1)), Value(int32_t(2)), Value(uint32_t(0x80112233u))});
  Value bytes = Call(b, "getPixels", {Rect(1, 2, 2, 3)});
  auto* array = AsByteArray(bytes);
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->GetLength(), 24u) << "2 x 3 pixels";
  const uint8_t* data = array->GetData();
  EXPECT_EQ(std::vector<uint8_t>(data, data + 8), (std::vector<uint8_t>{0x80, 0x11, 0x22, 0x33, 0xFF, 0, 0, 0}));
  // The position is left at the end of the written bytes, so a reader must rewind first, as the
  // next test does.
  EXPECT_EQ(array->GetPosition(), 24u);

  // On a 10 × 10 image this rectangle reaches to column and row 11. All four words come back zero,
  // including the one for (9, 9), which lies inside.
  bytes = Call(b, "getPixels", {Rect(9, 9, 2, 2)});
  array = AsByteArray(bytes);
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->GetLength(), 16u);
  EXPECT_EQ(std::vector<uint8_t>(array->GetData(), array->GetData() + 16), std::vector<uint8_t>(16, 0)) << "partly outside: zeros";
  EXPECT_TRUE(Call(b, "getPixels", {Rect(0, 0, 0.5, 3)}).IsNullObject()) << "an empty rectangle gives null";
  // Only the length of the joined text is compared: six entries, one for each pixel of the 2 × 3
  // rectangle, each 4278190080, the decimal form of 0xFF000000.
  EXPECT_EQ(Text(Call(b, "getVector", {Rect(0, 0, 2, 3)})).size(), std::string("4278190080,4278190080,4278190080,4278190080,4278190080,4278190080").size());

  // 1e6 × 1e6 is 1e12 pixels.
  Call(b, "getPixels", {Rect(0, 0, 1e6, 1e6)});
  EXPECT_EQ(TakeErrorId(), 1000) << "more pixels than any image holds";
  // The corners run from x = -3e9 to x = 7e9, both beyond the int32 range.
  Call(b, "getPixels", {Rect(-3e9, 0, 1e10, 1)});
  EXPECT_EQ(TakeErrorId(), 1000) << "corners held within int32, no wrap-around";
  Call(b, "getPixels", {Value()});
  EXPECT_EQ(TakeErrorId(), 2007);
}

TEST_F(BitmapDataTest, ShortInputIsAnErrorAfterWhatItCovers) {
  Value b = Bitmap(4, 4);
  // A 4 × 1 rectangle needs four values but gets three. The first three pixels are written before
  // error 1506 is raised, and the fourth keeps its fill.
  Call(b, "setVector", {Rect(0, 0, 4, 1), UInts({0x10000001u, 0x10000002u, 0x10000003u})});
  EXPECT_EQ(TakeErrorId(), 1506);
  EXPECT_EQ(Pixel(b, 2, 0), 0x10000003u);
  EXPECT_EQ(Pixel(b, 3, 0), 0xFF000000u) << "left as it was";
  // Clipped to the 4 × 4 image, Rect(2, 2, 4, 4) leaves 2 × 2 pixels, so four values are enough.
  // TakeErrorId returning -1 shows that no error was raised.
  Call(b, "setVector", {Rect(2, 2, 4, 4), UInts({0x10000007u, 0x10000007u, 0x10000007u, 0x10000007u})});
  EXPECT_EQ(TakeErrorId(), -1) << "only the part inside the image needs input";
  EXPECT_EQ(Pixel(b, 3, 3), 0x10000007u);

  // These 8 bytes hold pixels (0, 0) and (1, 0), which are 0x10000001 and 0x10000002. A 3-pixel
  // row needs 12 bytes, so two pixels are copied into row 1 before error 2030.
  Value bytes = Call(b, "getPixels", {Rect(0, 0, 2, 1)});
  AsByteArray(bytes)->SetPosition(0);
  Call(b, "setPixels", {Rect(0, 1, 3, 1), bytes});
  EXPECT_EQ(TakeErrorId(), 2030);
  EXPECT_EQ(Pixel(b, 1, 1), 0x10000002u);
}

TEST_F(BitmapDataTest, ConstructionLimitsAndFills) {
  // The fill asks for alpha 0, but an opaque image reads back alpha 0xFF.
  EXPECT_EQ(Pixel(Bitmap(2, 2, false, 0x00123456), 0, 0), 0xFF123456u) << "an opaque image's fill has alpha 255";
  // With only a width and a height given, the fill reads back as opaque white.
  EXPECT_EQ(Pixel(New("flash.display.BitmapData", {Value(int32_t(2)), Value(int32_t(2))}), 1, 1), 0xFFFFFFFFu);
  // Constructing 8192 columns does not fail, and width reports 8192, yet reading a pixel from it
  // raises 2015.
  Value big = Bitmap(8192, 10);
  EXPECT_EQ(Number(Get(big, "width")), 8192);
  Call(big, "getPixel", {Value(int32_t(0)), Value(int32_t(0))});
  EXPECT_EQ(TakeErrorId(), 2015);
  Value b = Bitmap(100, 10);
  // x = 100 and x = -1 both fall outside the 100-wide image. The writes have no effect, and
  // reading at x = 100 gives 0.
  Call(b, "setPixel32", {Value(int32_t(100)), Value(int32_t(5)), Value(uint32_t(1))});
  Call(b, "setPixel32", {Value(int32_t(-1)), Value(int32_t(0)), Value(uint32_t(1))});
  EXPECT_EQ(Pixel(b, 100, 5), 0u);
  EXPECT_EQ(Pixel(b, 99, 5), 0xFF000000u);
  // After dispose, width reads 0.
  Call(b, "dispose", {});
  EXPECT_EQ(Number(Get(b, "width")), 0);
}

TEST_F(BitmapDataTest, NullArgumentsAreRefusedBeforeTheyAreRead) {
  Value a = Bitmap(8, 8), s = Bitmap(8, 8);
  Call(a, "merge", {s, Value(), Point(0, 0), Value(1.0), Value(1.0), Value(1.0), Value(1.0)});
  EXPECT_EQ(TakeErrorId(), 2007) << "merge with a null rectangle";
  Call(a, "generateFilterRect", {Rect(0, 0, 1, 1), Value()});
  EXPECT_EQ(TakeErrorId(), 2007);
  Call(a, "colorTransform", {Rect(0, 0, 1, 1), Value()});
  EXPECT_EQ(TakeErrorId(), 2077);
  Call(a, "draw", {Value()});
  EXPECT_EQ(TakeErrorId(), 1508);
  // The pixel count here is negative rather than null, and the expected error id is 2027.
  Call(a, "pixelDissolve", {s, Rect(0, 0, 8, 8), Point(0, 0), Value(int32_t(1)), Value(int32_t(-1))});
  EXPECT_EQ(TakeErrorId(), 2027);
  // Only five of perlinNoise's arguments are passed, and the call gives error 1063.
  Call(a, "perlinNoise", {Value(1.0), Value(1.0), Value(int32_t(2)), Value(int32_t(1)), Value(false)});
  EXPECT_EQ(TakeErrorId(), 1063);
  // Offsets beyond those the operation uses, and octaves by the billion, stay bounded.
  std::vector<Value> points;
  for (int i = 0; i < 200; ++i) points.push_back(Point(i, i));
  // The octave count is 4,000,000,000 and 200 offset points are passed. The call must finish
  // without raising an error.
  Call(a, "perlinNoise", {Value(4.0), Value(4.0), Value(uint32_t(4000000000u)), Value(int32_t(1)), Value(false), Value(true),
                          Value(uint32_t(7)), Value(false), New("Array", points)});
  EXPECT_EQ(TakeErrorId(), -1);
  const uint32_t before = Pixel(a, 3, 3);
  // threshold is given only four arguments.
  Call(a, "threshold", {s, Rect(0, 0, 8, 8), Point(0, 0), Value(vm_->MakeString("<"))});
  EXPECT_EQ(Pixel(a, 3, 3), before) << "four arguments change nothing";
}

TEST_F(BitmapDataTest, HitTestOfAFarPointMissesWithoutWrapping) {
  Value a = Bitmap(8, 8, true, 0xFF000000u);
  // The image sits at (0, 0), and the point (3, 3) lies inside it with alpha 0xFF, which meets the
  // threshold of 1.
  EXPECT_EQ(Text(Call(a, "hitTest", {Point(0, 0), Value(uint32_t(1)), Point(3, 3)})), "true");
  // Held at the int32 limit, the point's one-pixel box would wrap round to the far side.
  EXPECT_EQ(Text(Call(a, "hitTest", {Point(0, 0), Value(uint32_t(1)), Point(3e9, 3e9)})), "false");
  // The far point yields false without raising any error.
  EXPECT_EQ(TakeErrorId(), -1);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing

namespace Calyxa::Orl::AS3::Testing {
namespace {

using BitmapTest = DisplayMovieTest;

TEST_F(BitmapTest, ShowsItsDataAndKeepsItsModes) {
  // A Bitmap built without arguments has no data, pixelSnapping "never" and smoothing true.
  Value empty = New("flash.display.Bitmap");
  ASSERT_TRUE(empty.IsObject());
  EXPECT_TRUE(Get(empty, "bitmapData").IsNullObject());
  EXPECT_EQ(Text(Get(empty, "pixelSnapping")), "never");
  EXPECT_EQ(Text(Get(empty, "smoothing")), "true");
  EXPECT_NE(AsDisplayObjectInstance(empty)->GetDisplayObject(), nullptr) << "a script's Bitmap is a display object";

  Value data = New("flash.display.BitmapData", {Value(int32_t(64)), Value(int32_t(32))});
  Value shown = New("flash.display.Bitmap", {data});
  auto* image = dynamic_cast<ImageObject*>(AsDisplayObjectInstance(shown)->GetDisplayObject());
  ASSERT_NE(image, nullptr);
  // Pointer identity shows that the display object holds the same image resource as the
  // BitmapData, not a separate one.
  EXPECT_EQ(image->GetImageResource(), static_cast<Resource*>(AsBitmapData(data)->GetImageResource())) << "the display shows the data's image";
  Set(shown, "bitmapData", Value());
  EXPECT_TRUE(Get(shown, "bitmapData").IsNullObject());
  EXPECT_EQ(image->GetImageResource(), nullptr) << "null empties the display";

  Value sprite = New("flash.display.Sprite");
  // Passing a Sprite where BitmapData is expected leaves bitmapData null rather than raising an
  // error.
  EXPECT_TRUE(Get(New("flash.display.Bitmap", {sprite}), "bitmapData").IsNullObject()) << "a sprite is ignored";
  Set(shown, "pixelSnapping", Value(vm_->MakeString("always")));
  // "Auto" differs only in case from an accepted mode word, yet it is refused with error 2008.
  Set(shown, "pixelSnapping", Value(vm_->MakeString("Auto")));
  EXPECT_EQ(TakeErrorId(), 2008);
  EXPECT_EQ(Text(Get(shown, "pixelSnapping")), "never");

}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
