// flash.display.BitmapData's members and BitmapDataChannel. Each pixel method converts its
// arguments (rectangles to integer corners, points, colour transforms, filters) and issues one
// drawable-image operation; a bitmap without pixels (over the size limits) throws ArgumentError
// 2015, a null object argument ArgumentError 2007 before the pixels are looked at.

#include "uikit/orl/as3/classes/display/bitmap.h"
#include "uikit/orl/as3/classes/display/bitmap_data.h"
#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/filters/bitmap_filter.h"
#include "uikit/orl/as3/classes/geom/color_transform.h"
#include "uikit/orl/as3/classes/geom/geom_classes.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/classes/vec/vector_classes.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/drawable/drawable_image.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Calyxa::Orl::AS3 {

namespace BitmapDataNatives {

using Render::DrawableImage;

// Truncated toward zero and held within int32 (NaN reads 0): corners of huge rectangles never
// wrap around.
int32_t SaturatedInt(double v) {
  // Truncates toward zero: 3.9 gives 3, -3.9 gives -3, and 1e20 gives INT32_MAX.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

Render::Rect IntRect(const RectangleInstance& r) {
  // Turns x, y, width and height into corners, adding in double first: x 10.5 with width 5.2 gives
  // x1 10 and x2 15.
  return {SaturatedInt(r.x), SaturatedInt(r.y), SaturatedInt(r.x + r.width), SaturatedInt(r.y + r.height)};
}

BitmapDataInstance* Self(VM& vm, const Value& thisValue) {
  BitmapDataInstance* data = AsBitmapData(thisValue);
  // The receiver check shared by every thunk: any non-BitmapData receiver throws TypeError 1034
  // and yields null.
  if (!data) vm.ThrowTypeError(VM::Error(vm, 1034));
  return data;
}

// The receiver's pixels, or null with ArgumentError 2015 pending.
DrawableImage* Pixels(VM& vm, BitmapDataInstance* data) {
  DrawableImage* image = data ? data->GetDrawable() : nullptr;
  // A null data means Self has already thrown, so no second error is raised.
  if (data && !image) vm.ThrowArgumentError(VM::Error(vm, 2015));
  return image;
}

DrawableImage* PixelsOfThis(VM& vm, const Value& thisValue) { return Pixels(vm, Self(vm, thisValue)); }

// An object argument of the class, or null with ArgumentError 2007 pending for null (TypeError
// 1034 for another class).
template <typename T>
T* Required(VM& vm, const Value& v) {
  // A class object or an object of another type fails the cast. Only null and undefined get 2007;
  // every other value gets 1034.
  T* object = v.IsObject() && v.GetObject() ? dynamic_cast<T*>(v.GetObject()) : nullptr;
  if (!object) {
    if (v.IsNullObject() || v.IsUndefined()) {
      vm.ThrowArgumentError(VM::Error(vm, 2007));
    } else {
      vm.ThrowTypeError(VM::Error(vm, 1034));
    }
  }
  return object;
}

// A source bitmap's pixels: null argument 2007, no pixels 2015.
DrawableImage* SourcePixels(VM& vm, const Value& v) {
  BitmapDataInstance* source = Required<BitmapDataInstance>(vm, v);
  // The source's pixels are looked at only after the argument passed its type check.
  return source ? Pixels(vm, source) : nullptr;
}

// A failed conversion returns false, and every caller then stops without doing the operation.
bool Arg(VM&, const Value& v, uint32_t& out) { return v.ToUInt32(out); }
bool Arg(VM&, const Value& v, int32_t& out) { return v.ToInt32(out); }

// ---- properties ----

void WidthGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (BitmapDataInstance* data = Self(vm, thisValue)) result.SetSInt32(data->GetWidth());
}

void HeightGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (BitmapDataInstance* data = Self(vm, thisValue)) result.SetSInt32(data->GetHeight());
}

void RectGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // rect follows GetWidth and GetHeight, so it reads 0 x 0 after dispose.
  if (BitmapDataInstance* data = Self(vm, thisValue)) MakeRectangle(vm, result, 0, 0, data->GetWidth(), data->GetHeight());
}

void TransparentGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // transparent asks the drawable pixels, so it makes them if needed, and throws 2015 when it
  // cannot.
  if (DrawableImage* image = PixelsOfThis(vm, thisValue)) result.SetBool(image->IsTransparent());
}

void Dispose(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  // Disposing twice just sets the size to 0 again.
  if (BitmapDataInstance* data = Self(vm, thisValue)) data->Dispose();
}

// lock and unlock only check the receiver.
void Nothing(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) { Self(vm, thisValue); }

// ---- single pixels ----

void GetPixel32(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  int32_t x = 0, y = 0;
  DrawableImage* image = PixelsOfThis(vm, thisValue);
  // The pixels are fetched before the coordinates are converted, so a bitmap without pixels throws
  // 2015 even for bad coordinates.
  if (image && Arg(vm, argv[0], x) && Arg(vm, argv[1], y)) result.SetUInt32(image->GetPixel32(x, y));
}

void GetPixel(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  int32_t x = 0, y = 0;
  DrawableImage* image = PixelsOfThis(vm, thisValue);
  if (image && Arg(vm, argv[0], x) && Arg(vm, argv[1], y)) result.SetUInt32(image->GetPixel(x, y));
}

template <bool WithAlpha>
void SetPixel(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  int32_t x = 0, y = 0;
  uint32_t color = 0;
  DrawableImage* image = PixelsOfThis(vm, thisValue);
  if (!image || !Arg(vm, argv[0], x) || !Arg(vm, argv[1], y) || !Arg(vm, argv[2], color)) return;
  const Render::ImageSize size = image->GetSize();
  // Out-of-range coordinates are ignored: once negatives are excluded, the unsigned casts compare
  // safely against the size.
  if (x < 0 || y < 0 || uint32_t(x) >= size.Width || uint32_t(y) >= size.Height) return;
  // The method table binds true to setPixel32 and false to setPixel.
  if (WithAlpha) {
    image->SetPixel32(x, y, color);
  } else {
    image->SetPixel(x, y, color);
  }
}

// ---- fills, copies and colour ----

void FillRect(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  BitmapDataInstance* self = Self(vm, thisValue);
  // The checks run in order: receiver, then rectangle (2007 for null), then pixels (2015), then
  // colour conversion.
  RectangleInstance* rect = self ? Required<RectangleInstance>(vm, argv[0]) : nullptr;
  uint32_t color = 0;
  DrawableImage* image = rect ? Pixels(vm, self) : nullptr;
  if (image && Arg(vm, argv[1], color)) image->FillRect(IntRect(*rect), color);
}

void ColorTransformThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  BitmapDataInstance* self = Self(vm, thisValue);
  if (!self) return;
  // Unlike the other methods, a missing or wrong rectangle or transform throws 2077 rather than
  // 2007 or 1034.
  auto* rect = AsRectangle(argv[0]);
  ColorTransformInstance* transform = AsColorTransform(argv[1]);
  if (!rect || !transform) {
    vm.ThrowArgumentError(VM::Error(vm, 2077));
    return;
  }
  if (DrawableImage* image = Pixels(vm, self)) image->ColorTransform(IntRect(*rect), ColorTransformInstance::ToCxform(transform));
}

void FloodFill(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  int32_t x = 0, y = 0;
  uint32_t color = 0;
  DrawableImage* image = PixelsOfThis(vm, thisValue);
  if (image && Arg(vm, argv[0], x) && Arg(vm, argv[1], y) && Arg(vm, argv[2], color)) image->FloodFill(x, y, color);
}

void Scroll(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  int32_t x = 0, y = 0;
  DrawableImage* image = PixelsOfThis(vm, thisValue);
  if (image && Arg(vm, argv[0], x) && Arg(vm, argv[1], y)) image->Scroll(x, y);
}

void Noise(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  int32_t seed = 0;
  uint32_t low = 0, high = 255, channels = 7;
  bool grey = false;
  DrawableImage* image = PixelsOfThis(vm, thisValue);
  if (!image || !Arg(vm, argv[0], seed)) return;
  // Optional arguments are converted in order, and the first failure stops the call.
  if ((argc > 1 && !Arg(vm, argv[1], low)) || (argc > 2 && !Arg(vm, argv[2], high)) || (argc > 3 && !Arg(vm, argv[3], channels))) return;
  if (argc > 4) grey = argv[4].ToBoolean();
  // low and high are capped at 255, and the seed's bits pass as unsigned: -1 becomes 0xFFFFFFFF.
  image->Noise(uint32_t(seed), int32_t(std::min<uint32_t>(low, 255)), int32_t(std::min<uint32_t>(high, 255)), channels, grey);
}

// source, rectangle and point: each null is 2007; false with an error pending.
struct SourceArea {
  // Filled only when ReadSourceArea returns true.
  DrawableImage* source = nullptr;
  Render::Rect rect;
  int32_t x = 0, y = 0;
};

// Checks source, rectangle and point in that order, stopping at the first null or wrong type. Only
// then are the source's pixels fetched, so 2015 for a source without pixels comes after all three
// have passed.
bool ReadSourceArea(VM& vm, const Value* argv, SourceArea& out) {
  auto* source = Required<BitmapDataInstance>(vm, argv[0]);
  auto* rect = source ? Required<RectangleInstance>(vm, argv[1]) : nullptr;
  auto* point = rect ? Required<PointInstance>(vm, argv[2]) : nullptr;
  if (!point) return false;
  out.source = Pixels(vm, source);
  out.rect = IntRect(*rect);
  out.x = SaturatedInt(point->x);
  out.y = SaturatedInt(point->y);
  // The corners and point are filled even when the source has no pixels, but the caller stops on
  // false.
  return out.source != nullptr;
}

void CopyPixels(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  BitmapDataInstance* self = Self(vm, thisValue);
  SourceArea area;
  // The receiver's own pixels are fetched last, after every argument has been read.
  if (!self || !ReadSourceArea(vm, argv, area)) return;
  DrawableImage* alpha = nullptr;
  int32_t alphaX = 0, alphaY = 0;
  // A null or undefined alpha bitmap means no alpha source; any other value must be a BitmapData
  // with pixels.
  if (argc > 3 && !argv[3].IsNullObject() && !argv[3].IsUndefined()) {
    alpha = SourcePixels(vm, argv[3]);
    if (!alpha) return;
  }
  // A missing or non-Point alpha point leaves the offset at 0, 0 without an error.
  if (argc > 4 && AsPoint(argv[4])) {
    alphaX = SaturatedInt(AsPoint(argv[4])->x);
    alphaY = SaturatedInt(AsPoint(argv[4])->y);
  }
  const bool merge = argc > 5 && argv[5].ToBoolean();
  if (DrawableImage* image = Pixels(vm, self)) image->CopyPixels(area.source, area.rect, area.x, area.y, alpha, alphaX, alphaY, merge);
}

void CopyChannel(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  BitmapDataInstance* self = Self(vm, thisValue);
  SourceArea area;
  uint32_t from = 0, to = 0;
  // Channel numbers pass through unchanged; BitmapDataChannel's constants supply them.
  if (!self || !ReadSourceArea(vm, argv, area) || !Arg(vm, argv[3], from) || !Arg(vm, argv[4], to)) return;
  if (DrawableImage* image = Pixels(vm, self)) image->CopyChannel(area.source, area.rect, area.x, area.y, int32_t(from), int32_t(to));
}

// merge(source, rect, point, red, green, blue, alpha): exactly seven arguments, else nothing.
void Merge(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  BitmapDataInstance* self = Self(vm, thisValue);
  // The table lets any argument count through (kRest), so every count other than seven returns
  // here without an error.
  if (!self || argc != 7) return;
  SourceArea area;
  if (!ReadSourceArea(vm, argv, area)) return;
  int32_t multipliers[4];
  for (int i = 0; i < 4; ++i) {
    uint32_t m = 0;
    if (!Arg(vm, argv[3 + i], m)) return;
    multipliers[i] = int32_t(m);
  }
  if (DrawableImage* image = Pixels(vm, self)) image->Merge(area.source, area.rect, area.x, area.y, multipliers);
}

void PaletteMap(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  BitmapDataInstance* self = Self(vm, thisValue);
  // Fewer than three arguments return without an error.
  if (!self || argc < 3) return;
  SourceArea area;
  if (!ReadSourceArea(vm, argv, area)) return;
  std::vector<uint32_t> tables[4];
  const uint32_t* pointers[4] = {};
  for (unsigned c = 0; c < 4; ++c) {
    // A channel whose argument is missing or not an Array gets a null table pointer, which the
    // image operation receives as such.
    ArrayInstance* array = 3 + c < argc ? AsArray(argv[3 + c]) : nullptr;
    if (!array) continue;
    // Entries 0 to 255 are read with At, whatever the array's length.
    tables[c].assign(256, 0);
    for (uint32_t j = 0; j < 256; ++j) {
      // A failed conversion abandons the whole call before any pixel changes.
      if (!Arg(vm, array->At(j), tables[c][j])) return;
    }
    pointers[c] = tables[c].data();
  }
  if (DrawableImage* image = Pixels(vm, self)) {
    image->PaletteMap(area.source, area.rect, area.x, area.y, pointers[0], pointers[1], pointers[2], pointers[3]);
  }
}

// threshold(source, rect, point, operation, threshold, colour = 0, mask = 0xFFFFFFFF, copySource
// = true): the number of pixels that passed and took the colour.
void Threshold(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  BitmapDataInstance* self = Self(vm, thisValue);
  if (!self || argc < 5) return;
  SourceArea area;
  if (!ReadSourceArea(vm, argv, area)) return;
  ASString op = vm.GetBuiltin(0);
  if (!argv[3].ToString(op)) return;
  static const char* const kOperations[] = {"<", "<=", ">", ">=", "==", "!="};
  int32_t operation = -1;
  // Exact match against the six operators. The index, from 0 for "<" to 5 for "!=", is what the
  // image operation receives.
  for (int32_t i = 0; i < 6; ++i) {
    if (std::strcmp(op.ToCStr(), kOperations[i]) == 0) operation = i;
  }
  if (operation < 0) {
    vm.ThrowArgumentError(VM::Error(vm, 1508));
    return;
  }
  uint32_t threshold = 0, color = 0, mask = 0xFFFFFFFFu;
  if (!Arg(vm, argv[4], threshold) || (argc > 5 && !Arg(vm, argv[5], color)) || (argc > 6 && !Arg(vm, argv[6], mask))) return;
  // Without an eighth argument, copySource defaults to true; colour and mask keep 0 and 0xFFFFFFFF
  // when absent.
  const bool copySource = argc > 7 ? argv[7].ToBoolean() : true;
  if (DrawableImage* image = Pixels(vm, self)) {
    result.SetUInt32(image->Threshold(area.source, area.rect, area.x, area.y, operation, threshold, color, mask, copySource));
  }
}

void PixelDissolve(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  BitmapDataInstance* self = Self(vm, thisValue);
  SourceArea area;
  if (!self || !ReadSourceArea(vm, argv, area)) return;
  int32_t seed = 0, count = 0;
  uint32_t color = 0;
  if ((argc > 3 && !Arg(vm, argv[3], seed)) || (argc > 4 && !Arg(vm, argv[4], count)) || (argc > 5 && !Arg(vm, argv[5], color))) return;
  // count is converted as signed, so negatives can be refused with 2027.
  if (count < 0) {
    vm.ThrowArgumentError(VM::Error(vm, 2027));
    return;
  }
  if (DrawableImage* image = Pixels(vm, self)) result.SetSInt32(image->PixelDissolve(area.source, area.rect, area.x, area.y, seed, count, color));
}

// perlinNoise(baseX, baseY, octaves, seed, stitch, fractal, channels = 7, grey = false, offsets):
// octaves are capped at 32 (each one doubles the work; beyond 24 they add nothing visible at
// float precision) and the offsets at the pairs the image operation uses.
void PerlinNoise(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  BitmapDataInstance* self = Self(vm, thisValue);
  if (!self) return;
  // perlinNoise needs at least six arguments; five or fewer throw 1063.
  if (argc <= 5) {
    vm.ThrowArgumentError(VM::Error(vm, 1063));
    return;
  }
  double baseX = 0, baseY = 0;
  uint32_t octaves = 0, seed = 0, channels = 7;
  if (!argv[0].ToNumber(baseX) || !argv[1].ToNumber(baseY) || !Arg(vm, argv[2], octaves) || !Arg(vm, argv[3], seed)) return;
  const bool stitch = argv[4].ToBoolean(), fractal = argv[5].ToBoolean();
  if (argc > 6 && !Arg(vm, argv[6], channels)) return;
  const bool grey = argc > 7 && argv[7].ToBoolean();
  constexpr uint32_t kMaxOffsets = 16;
  float offsets[kMaxOffsets * 2] = {};
  uint32_t offsetCount = 0;
  if (argc > 8 && !argv[8].IsNullObject() && !argv[8].IsUndefined()) {
    ArrayInstance* array = AsArray(argv[8]);
    if (!array) return;
    // At most 16 points are read. Entries that are not Points leave their pair at 0, 0 but still
    // count toward offsetCount.
    offsetCount = std::min(array->GetLength(), kMaxOffsets);
    for (uint32_t i = 0; i < offsetCount; ++i) {
      if (const PointInstance* p = AsPoint(array->At(i))) {
        offsets[2 * i] = float(p->x);
        offsets[2 * i + 1] = float(p->y);
      }
    }
  }
  if (DrawableImage* image = Pixels(vm, self)) {
    // Octaves are capped at 32, so 100 runs as 32. Without offsets the pointer is null and the
    // count 0.
    image->PerlinNoise(float(baseX), float(baseY), int32_t(std::min<uint32_t>(octaves, 32)), int32_t(seed), stitch, fractal, channels,
                       grey, offsetCount ? offsets : nullptr, offsetCount);
  }
}

// ---- bulk transfer ----

// The integer rectangle of a bulk transfer and its pixel count; false with an error pending, or
// with `empty` set when it holds no pixels (the result stays null).
bool BulkRect(VM& vm, const Value& v, Render::Rect& rect, uint64_t& count, bool& empty) {
  auto* r = Required<RectangleInstance>(vm, v);
  if (!r) return false;
  rect = IntRect(*r);
  // Sides are computed in 64 bits, so corners at the int32 limits cannot overflow: x1 -2147483648
  // and x2 2147483647 give w 4294967295.
  const int64_t w = int64_t(rect.x2) - rect.x1, h = int64_t(rect.y2) - rect.y1;
  empty = w <= 0 || h <= 0;
  count = empty ? 0 : uint64_t(w) * uint64_t(h);
  // No image holds more pixels than this: a larger rectangle cannot lie inside one.
  if (count > BitmapDataInstance::kMaxPixels) {
    vm.RaiseMemoryError();
    return false;
  }
  return true;
}

// Words from `in` to `out` (which may be the same memory) with their bytes reversed: the
// pixel words to and from the byte array's big-endian order.
void ReverseWordBytes(uint32_t* out, const uint8_t* in, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  // Each 16-byte block is loaded before it is stored, so in-place use with out over in works.
  for (; i + 4 <= n; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i));
    // The bytes of each 16-bit half, then the halves of each word.
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    // Swaps adjacent 16-bit halves: bytes 11 22 33 44 become 22 11 44 33 in the step above, then
    // 44 33 22 11 here.
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
  }
#endif
  // Scalar tail for the last n mod 4 words, or for all of them without SSE2; memcpy reads
  // unaligned input.
  for (; i < n; ++i) {
    uint32_t word;
    std::memcpy(&word, in + 4 * i, 4);
    out[i] = __builtin_bswap32(word);
  }
}

// The pixels of the rectangle when it lies inside the image, else as many zeros.
std::vector<uint32_t> ReadPixels(DrawableImage* image, const Render::Rect& rect, uint64_t count) {
  std::vector<uint32_t> words(size_t(count), 0);
  size_t written = 0;
  // A failed read zeroes every word, including any part already written.
  if (!image->GetPixels(rect, words.data(), words.size(), &written)) std::fill(words.begin(), words.end(), 0);
  return words;
}

void GetPixels(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  BitmapDataInstance* self = Self(vm, thisValue);
  Render::Rect rect;
  uint64_t count = 0;
  bool empty = false;
  if (!self || !BulkRect(vm, argv[0], rect, count, empty)) return;
  DrawableImage* image = Pixels(vm, self);
  if (!image) return;
  // An empty rectangle answers null only after the receiver, rectangle and pixels have all passed.
  if (empty) {
    result.SetNull();
    return;
  }
  GcPtr<Object> made;
  vm.MakeByteArray(made);
  auto* bytes = made ? dynamic_cast<ByteArrayInstance*>(made.Get()) : nullptr;
  // count is at most kMaxPixels, so the byte length is at most 16777215 * 4 = 67108860.
  if (!bytes || !bytes->SetLength(uint32_t(count * 4))) {
    vm.RaiseMemoryError();
    return;
  }
  // Each word as the byte array's integer write puts it: big-endian, ARGB. The words land in
  // the array's own bytes and are turned there; a rectangle not inside the image reads zeros.
  uint8_t* out = bytes->GetData();
  size_t written = 0;
  // Aligned array storage is filled in place and its bytes turned there. Otherwise a temporary
  // vector is read and each word is written out byte by byte, high byte first.
  if (reinterpret_cast<uintptr_t>(out) % alignof(uint32_t) == 0) {
    auto* words = reinterpret_cast<uint32_t*>(out);
    if (!image->GetPixels(rect, words, size_t(count), &written)) written = 0;
    // On a big-endian host the words already lie in the array's order.
    if constexpr (std::endian::native == std::endian::little) ReverseWordBytes(words, out, written);
    // Words the image did not write are zeroed; a failed read sets written to 0, so everything is
    // zeroed.
    std::memset(out + written * 4, 0, size_t(count - written) * 4);
  } else {
    for (uint32_t word : ReadPixels(image, rect, count)) {
      *out++ = uint8_t(word >> 24), *out++ = uint8_t(word >> 16), *out++ = uint8_t(word >> 8), *out++ = uint8_t(word);
    }
  }
  // The position is left at the end of the pixel bytes.
  bytes->SetPosition(uint32_t(count * 4));
  result = Value(made.Get());
}

void GetVector(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  BitmapDataInstance* self = Self(vm, thisValue);
  Render::Rect rect;
  uint64_t count = 0;
  bool empty = false;
  if (!self || !BulkRect(vm, argv[0], rect, count, empty)) return;
  DrawableImage* image = Pixels(vm, self);
  if (!image) return;
  if (empty) {
    result.SetNull();
    return;
  }
  // The pixels are read before the vector is constructed.
  const std::vector<uint32_t> words = ReadPixels(image, rect, count);
  ClassTraits* traits = vm.GetBuiltinClass(VM::Builtin_VectorUInt);
  Value made;
  if (traits) traits->GetInstanceTraits()->GetClass()->Construct(made, 0, nullptr);
  auto* vector = made.IsObject() && made.GetObject() ? dynamic_cast<TypedVector<UIntElement>*>(made.GetObject()) : nullptr;
  // Construct may leave an exception pending; it is checked before the cast result is used.
  if (vm.IsExceptionPending()) return;
  if (!vector || !vector->SetLength(count)) {
    vm.RaiseMemoryError();
    return;
  }
  for (uint64_t i = 0; i < count; ++i) vector->ElementAt(i) = words[size_t(i)];
  result.Swap(made);
}

// setPixels and setVector: the words in the pixels' order. Input shorter than the rectangle's
// part inside the image is an error (EOFError 2030 for bytes, RangeError 1506 for vectors) after
// the pixels it covers are written.
void StorePixels(VM& vm, DrawableImage* image, const Render::Rect& rect, const uint32_t* words, size_t count, bool fromBytes) {
  // The words go to the pixels inside the image, in order; a rectangle wholly outside takes none.
  const Render::ImageSize size = image->GetSize();
  // Clipped to the image: a rectangle from -5, -5 to 10, 10 on an 8 x 8 image becomes 0, 0 to 8,
  // 8.
  const Render::Rect inside{std::max(rect.x1, 0), std::max(rect.y1, 0), std::min<int32_t>(rect.x2, int32_t(size.Width)),
                            std::min<int32_t>(rect.y2, int32_t(size.Height))};
  if (inside.x1 >= inside.x2 || inside.y1 >= inside.y2) return;
  bool complete = true;
  // complete reports whether the words covered the whole clipped area. The pixels already written
  // stay in either case.
  image->SetPixels(inside, words, count, &complete);
  if (complete) return;
  if (fromBytes) {
    vm.ThrowErrorOfType(VM::Error(vm, 2030), kEOFErrorType);
  } else {
    vm.ThrowRangeError(VM::Error(vm, 1506));
  }
}

void SetPixels(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  BitmapDataInstance* self = Self(vm, thisValue);
  Render::Rect rect;
  uint64_t count = 0;
  bool empty = false;
  if (!self || !BulkRect(vm, argv[0], rect, count, empty)) return;
  auto* bytes = Required<ByteArrayInstance>(vm, argv[1]);
  DrawableImage* image = bytes ? Pixels(vm, self) : nullptr;
  if (!image || empty) return;
  const uint32_t position = bytes->GetPosition(), length = bytes->GetLength();
  // Only whole words after the position count: 10 bytes left give 2 words, and a position at or
  // past the length gives 0.
  const uint64_t available = position < length ? (length - position) / 4 : 0;
  // n never exceeds the rectangle's pixel count, so the array supplies at most one word per pixel.
  const size_t n = size_t(std::min(available, count));
  // Every word is written before it is read: no zeroing pass over them first.
  std::unique_ptr<uint32_t[]> words(new (std::nothrow) uint32_t[std::max<size_t>(n, 1)]);
  if (!words) {
    vm.RaiseMemoryError();
    return;
  }
  const uint8_t* in = bytes->GetData() + position;
  if constexpr (std::endian::native == std::endian::little) {
    ReverseWordBytes(words.get(), in, n);
  } else {
    std::memcpy(words.get(), in, n * 4);
  }
  // The position advances by the bytes actually read, before StorePixels can raise its error.
  bytes->SetPosition(position + uint32_t(n * 4));
  StorePixels(vm, image, rect, words.get(), n, true);
}

void SetVector(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  BitmapDataInstance* self = Self(vm, thisValue);
  Render::Rect rect;
  uint64_t count = 0;
  bool empty = false;
  if (!self || !BulkRect(vm, argv[0], rect, count, empty)) return;
  auto* vector = Required<VectorBase>(vm, argv[1]);
  DrawableImage* image = vector ? Pixels(vm, self) : nullptr;
  if (!image || empty) return;
  // At most one word per rectangle pixel; a shorter vector gives fewer, and StorePixels raises
  // 1506 when they run out.
  std::vector<uint32_t> words(size_t(std::min<uint64_t>(vector->GetLength(), count)));
  for (size_t i = 0; i < words.size(); ++i) {
    Value v;
    vector->GetValue(i, v);
    // A failed conversion stops before any pixel is written.
    if (!v.ToUInt32(words[i])) return;
  }
  StorePixels(vm, image, rect, words.data(), words.size(), false);
}

// ---- whole-image results ----

void Clone(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  BitmapDataInstance* self = Self(vm, thisValue);
  // A null self means Self has already thrown, and Pixels adds nothing.
  DrawableImage* image = Pixels(vm, self);
  if (!image) return;
  Value made;
  // The copy is an instance of the receiver's own class. CopySettings then gives it size,
  // transparency and fill before its pixels are made from them.
  static_cast<InstanceTraits*>(self->GetTraits())->MakeInstance(made);
  BitmapDataInstance* copy = AsBitmapData(made);
  if (!copy) {
    vm.RaiseMemoryError();
    return;
  }
  copy->CopySettings(*self);
  // The copy's pixels are made from the copied settings, then the whole source is copied at 0, 0.
  DrawableImage* target = Pixels(vm, copy);
  if (!target) return;
  const Render::ImageSize size = image->GetSize();
  // A copy of a bitmap over a library image gets fresh pixels of the same size with that image
  // copied in, not the library image itself.
  target->CopyPixels(image, {0, 0, int32_t(size.Width), int32_t(size.Height)}, 0, 0);
  result.Swap(made);
}

void Compare(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  BitmapDataInstance* self = Self(vm, thisValue);
  BitmapDataInstance* other = self ? Required<BitmapDataInstance>(vm, argv[0]) : nullptr;
  if (!other) return;
  // Different widths answer -3 and different heights -4, before any pixels are made.
  if (self->GetWidth() != other->GetWidth()) {
    result.SetSInt32(-3);
    return;
  }
  if (self->GetHeight() != other->GetHeight()) {
    result.SetSInt32(-4);
    return;
  }
  DrawableImage* first = Pixels(vm, self);
  // The second bitmap's pixels are fetched only when the first's exist, so at most one 2015 is
  // raised.
  DrawableImage* second = first ? Pixels(vm, other) : nullptr;
  if (!second) return;
  // The difference is transparent whatever the two are: equal pixels leave it empty there.
  Value made;
  static_cast<InstanceTraits*>(self->GetTraits())->MakeInstance(made);
  BitmapDataInstance* difference = AsBitmapData(made);
  if (!difference) {
    vm.RaiseMemoryError();
    return;
  }
  difference->CopySettings(*self);
  // Set before Pixels makes the image, so the difference is made transparent whatever self is.
  difference->SetTransparentBeforeImage(true);
  DrawableImage* target = Pixels(vm, difference);
  if (!target) return;
  target->Compare(first, second);
  // Two equal bitmaps answer the number 0 rather than an empty difference.
  const Render::Rect differing = target->GetColorBoundsRect(0xFFFFFFFFu, 0, false);
  // A zero-width result from the bounds search means no pixel of the difference was found, so the
  // answer is 0.
  if (differing.x2 <= differing.x1) {
    result.SetSInt32(0);
    return;
  }
  result.Swap(made);
}

void Histogram(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  DrawableImage* image = PixelsOfThis(vm, thisValue);
  if (!image) return;
  Render::Rect rect;
  const RectangleInstance* given = argc ? AsRectangle(argv[0]) : nullptr;
  if (given) rect = IntRect(*given);
  // 1024 counters, 256 per channel, laid out channel after channel: channel 2, value 10 sits at
  // index 522.
  std::vector<uint32_t> counts(1024, 0);
  // Without a Rectangle argument the whole image is counted.
  image->Histogram(given ? &rect : nullptr, counts.data());
  ClassTraits* numbers = vm.GetBuiltinClass(VM::Builtin_VectorDouble);
  // The outer vector type is Vector applied to the Number vector class, so each element can hold
  // one channel's vector.
  ClassTraits* outer = numbers ? ApplyVectorType(vm, numbers) : nullptr;
  Value list;
  if (outer) outer->GetInstanceTraits()->GetClass()->Construct(list, 0, nullptr);
  auto* lists = list.IsObject() && list.GetObject() ? dynamic_cast<VectorBase*>(list.GetObject()) : nullptr;
  if (vm.IsExceptionPending()) return;
  if (!lists) {
    vm.RaiseMemoryError();
    return;
  }
  for (int channel = 0; channel < 4; ++channel) {
    Value one;
    numbers->GetInstanceTraits()->GetClass()->Construct(one, 0, nullptr);
    auto* vector = one.IsObject() && one.GetObject() ? dynamic_cast<TypedVector<NumberElement>*>(one.GetObject()) : nullptr;
    if (vm.IsExceptionPending()) return;
    // Each channel vector is sized to 256 and pushed before it is filled; any failure raises a
    // memory error and drops the result.
    if (!vector || !vector->SetLength(256) || !lists->PushValue(one)) {
      vm.RaiseMemoryError();
      return;
    }
    for (int i = 0; i < 256; ++i) vector->ElementAt(uint64_t(i)) = double(counts[size_t(channel * 256 + i)]);
  }
  // The outer vector holds four channel vectors, pushed in counter order.
  result.Swap(list);
}

void GetColorBoundsRect(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  uint32_t mask = 0, color = 0;
  DrawableImage* image = PixelsOfThis(vm, thisValue);
  if (!image || !Arg(vm, argv[0], mask) || !Arg(vm, argv[1], color)) return;
  // findColor defaults to true when the third argument is absent.
  const bool find = argc > 2 ? argv[2].ToBoolean() : true;
  const Render::Rect r = image->GetColorBoundsRect(mask, color, find);
  // Corners are turned into x, y, width and height, computed in double so extreme corners cannot
  // overflow.
  MakeRectangle(vm, result, r.x1, r.y1, double(r.x2) - r.x1, double(r.y2) - r.y1);
}

// Rounded half away from zero.
double RoundTwips(float twips) { return std::round(double(twips) * 0.05); }

void GenerateFilterRect(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value* argv) {
  BitmapDataInstance* self = Self(vm, thisValue);
  auto* rect = self ? Required<RectangleInstance>(vm, argv[0]) : nullptr;
  auto* filter = rect ? Required<BitmapFilterInstance>(vm, argv[1]) : nullptr;
  if (!filter || !Pixels(vm, self)) return;
  const Render::Rect r = IntRect(*rect);
  // Pixel corners are scaled to twips, 20 per pixel, for the render filter. RoundTwips scales
  // back: 405 twips gives round(20.25) = 20 pixels.
  Render::RectF area{float(r.x1) * 20, float(r.y1) * 20, float(r.x2) * 20, float(r.y2) * 20};
  // A filter class without a render filter reaches no further than the rectangle.
  if (Render::Filter* render = filter->GetFilter()) render->ExpandBounds(&area);
  // Width and height are rounded from the twips difference, separately from the corners.
  MakeRectangle(vm, result, RoundTwips(area.x1), RoundTwips(area.y1), RoundTwips(area.x2 - area.x1), RoundTwips(area.y2 - area.y1));
}

void ApplyFilter(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  BitmapDataInstance* self = Self(vm, thisValue);
  if (!self) return;
  // A null or undefined value among the four arguments throws 2007 before any type or pixel check.
  for (int i = 0; i < 4; ++i) {
    if (argv[i].IsNullObject() || argv[i].IsUndefined()) {
      vm.ThrowArgumentError(VM::Error(vm, 2007));
      return;
    }
  }
  DrawableImage* image = Pixels(vm, self);
  // The receiver's pixels come first, then source, rectangle, point and filter in order; the first
  // failure stops the call.
  auto* sourceData = image ? Required<BitmapDataInstance>(vm, argv[0]) : nullptr;
  auto* rect = sourceData ? Required<RectangleInstance>(vm, argv[1]) : nullptr;
  auto* point = rect ? Required<PointInstance>(vm, argv[2]) : nullptr;
  auto* filter = point ? Required<BitmapFilterInstance>(vm, argv[3]) : nullptr;
  if (!filter) return;
  auto unsupported = [&] {
    if (VMOutput* output = vm.GetOutput()) {
      output->Output(VMOutput::Kind_Warning, "The method BitmapData::applyFilter (unsupported filter type) is not implemented\n");
    }
  };
  // A filter without a render filter only prints a warning, without an error.
  Render::Filter* render = filter->GetFilter();
  if (!render) {
    unsupported();
    return;
  }
  DrawableImage* source = Pixels(vm, sourceData);
  if (!source) return;
  // Shadow, glow and bevel need a transparent destination; a displacement map needs source and
  // destination to match in transparency. Any other type only warns.
  switch (int32_t(render->Mode & Render::Filter::Mode_TypeMask)) {
    case Render::Filter::Type_DropShadow:
    case Render::Filter::Type_Glow:
    case Render::Filter::Type_Bevel:
      if (!image->IsTransparent()) {
        vm.ThrowArgumentError(VM::Error(vm, 2077));
        return;
      }
      break;
    case Render::Filter::Type_Blur:
    case Render::Filter::Type_ColorMatrix:
      break;
    case Render::Filter::Type_DisplacementMap:
      if (source->IsTransparent() != image->IsTransparent()) {
        vm.ThrowArgumentError(VM::Error(vm, 2077));
        return;
      }
      break;
    default:
      unsupported();
      return;
  }
  // The source rectangle and destination point are converted with the same saturation as
  // elsewhere.
  image->ApplyFilter(source, IntRect(*rect), SaturatedInt(point->x), SaturatedInt(point->y), render);
}

// draw(source, matrix, colorTransform, blendMode, clipRect, smoothing).
void Draw(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  BitmapDataInstance* self = Self(vm, thisValue);
  if (!self) return;
  // A null source throws 1508 here, rather than the 2007 used by the other methods.
  if (argv[0].IsNullObject() || argv[0].IsUndefined()) {
    vm.ThrowArgumentError(VM::Error(vm, 1508));
    return;
  }
  Render::Matrix2x4 m;
  m.SetIdentity();
  // Arguments of a wrong type fall back without an error: identity matrix, default colour
  // transform, blend 0, no clip.
  if (const MatrixInstance* given = argc > 1 ? AsMatrix(argv[1]) : nullptr) given->ToMatrix2x4(&m);
  const Render::Cxform cx = ColorTransformInstance::ToCxform(argc > 2 ? AsColorTransform(argv[2]) : nullptr);
  const uint32_t blend = argc > 3 ? BlendKindOf(argv[3]) : 0;
  Render::Rect clip;
  const RectangleInstance* clipRect = argc > 4 ? AsRectangle(argv[4]) : nullptr;
  if (clipRect) clip = IntRect(*clipRect);
  DrawableImage* image = Pixels(vm, self);
  if (!image) return;
  // A BitmapData source is drawn image to image, without the twips scaling below. A source without
  // pixels throws 2015.
  if (BitmapDataInstance* data = AsBitmapData(argv[0])) {
    if (DrawableImage* source = Pixels(vm, data)) image->DrawImage(source, m, cx, blend, clipRect ? &clip : nullptr);
    return;
  }
  DisplayObjectInstance* display = AsDisplayObjectInstance(argv[0]);
  if (!display) {
    vm.ThrowArgumentError(VM::Error(vm, 1508));
    return;
  }
  DisplayObject* object = display->GetDisplayObject();
  MovieImpl* movie = object ? DisplayObjectInstance::MovieOf(object) : nullptr;
  // An instance with no display object, or one outside a movie, draws nothing and throws nothing.
  if (!object || !movie) return;
  // The display tree is in twips; the translation stays in pixels.
  for (int row = 0; row < 2; ++row) {
    // Only the scale and skew columns are scaled: a scale of 2 becomes 0.1 per twip, so 20 twips
    // map to 2 pixels.
    m.M[row][0] *= 0.05f;
    m.M[row][1] *= 0.05f;
  }
  // The source as it stands, with what the script drew into it this frame.
  movie->CommitDrawings();
  Render::TreeNode* node = object->GetRenderNode();
  if (!node) return;
  // 3D content as the stage shows it, then placed by the matrix, whatever the image's size.
  Render::StageCamera camera;
  // Drawn in 3D only when the object or something below it is 3D and the camera matrices can be
  // had; otherwise the draw is flat.
  const bool threeD = (object->Is3D() || object->Has3DBelow()) && object->GetCamera3D(&camera.View, &camera.Projection);
  if (threeD) camera.Frame = movie->GetVisibleFrame();
  image->Draw(node, m, cx, blend, clipRect ? &clip : nullptr, threeD ? &camera : nullptr);
}

// hitTest(firstPoint, firstThreshold, secondObject, secondPoint, secondThreshold = 1).
void HitTest(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  DrawableImage* image = PixelsOfThis(vm, thisValue);
  if (!image) return;
  auto* first = Required<PointInstance>(vm, argv[0]);
  uint32_t firstThreshold = 0, secondThreshold = 1;
  // secondThreshold defaults to 1 and is read only when a fifth argument is given.
  if (!first || !Arg(vm, argv[1], firstThreshold) || (argc > 4 && !Arg(vm, argv[4], secondThreshold))) return;
  const int32_t fx = SaturatedInt(first->x), fy = SaturatedInt(first->y);
  const PointInstance* secondPoint = argc > 3 ? AsPoint(argv[3]) : nullptr;
  // A missing or non-Point second point places the second bitmap at 0, 0.
  const int32_t sx = secondPoint ? SaturatedInt(secondPoint->x) : 0, sy = secondPoint ? SaturatedInt(secondPoint->y) : 0;
  // The second object is tried as a Rectangle, then a Point, a Bitmap and a BitmapData; anything
  // else throws 1508.
  if (const RectangleInstance* r = AsRectangle(argv[2])) {
    result.SetBool(image->HitTest(IntRect(*r), fx, fy, firstThreshold));
  } else if (const PointInstance* p = AsPoint(argv[2])) {
    // A point held at the int32 limit lies outside every image: its one-pixel box stays empty
    // rather than wrapping round.
    const int32_t x = SaturatedInt(p->x), y = SaturatedInt(p->y);
    // For example, a point at 3, 4 tests the box 3, 4 to 4, 5.
    const int32_t x2 = x < INT32_MAX ? x + 1 : x, y2 = y < INT32_MAX ? y + 1 : y;
    // A first threshold of 0 is raised to 1 for the point test.
    result.SetBool(image->HitTest({x, y, x2, y2}, fx, fy, std::max<uint32_t>(firstThreshold, 1)));
  } else if (BitmapInstance* bitmap = AsBitmap(argv[2])) {
    BitmapDataInstance* data = AsBitmapData(Value(bitmap->GetBitmapDataObject()));
    DrawableImage* other = data ? data->GetDrawable() : nullptr;
    // A Bitmap's data is tested at offset 0, 0 whatever second point is given. A Bitmap without
    // drawable data answers false without an error, unlike a BitmapData, which goes through Pixels
    // and throws 2015.
    result.SetBool(other && image->HitTest({}, fx, fy, firstThreshold, other, 0, 0, secondThreshold));
  } else if (BitmapDataInstance* data = AsBitmapData(argv[2])) {
    DrawableImage* other = Pixels(vm, data);
    if (other) result.SetBool(image->HitTest({}, fx, fy, firstThreshold, other, sx, sy, secondThreshold));
  } else {
    vm.ThrowArgumentError(VM::Error(vm, 1508));
  }
}

// ---- the tables ----

const ClassTypeRecord* const kIntResult[1] = {&kIntType};
const ClassTypeRecord* const kBoolResult[1] = {&kBooleanType};
constexpr uint32_t kGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
// The bounds limit the argument count; kRest accepts any number, and those thunks check it
// themselves.
constexpr uint32_t Fixed(unsigned minArgs, unsigned maxArgs) { return PackMethod(MethodThunkEntry::Code_Method, minArgs, maxArgs, true); }
constexpr uint32_t kRest = PackMethod(MethodThunkEntry::Code_Method, 0, MethodThunkEntry::kMaxArgsAny, true);

// Every native with its argument bounds: lock and unlock share Nothing, and setPixel and
// setPixel32 use the two SetPixel instances. kBitmapDataType's method count comes from this table.
const MethodThunkEntry kMethods[] = {
    {&HeightGet, kIntResult, "height", nullptr, kGetter, nullptr},
    {&WidthGet, kIntResult, "width", nullptr, kGetter, nullptr},
    {&RectGet, kUntypedArgs, "rect", nullptr, kGetter, nullptr},
    {&TransparentGet, kBoolResult, "transparent", nullptr, kGetter, nullptr},
    {&ApplyFilter, kUntypedArgs, "applyFilter", nullptr, Fixed(4, 4), nullptr},
    {&Clone, kUntypedArgs, "clone", nullptr, Fixed(0, 0), nullptr},
    {&ColorTransformThunk, kUntypedArgs, "colorTransform", nullptr, Fixed(2, 2), nullptr},
    {&Compare, kUntypedArgs, "compare", nullptr, Fixed(1, 1), nullptr},
    {&CopyChannel, kUntypedArgs, "copyChannel", nullptr, Fixed(5, 5), nullptr},
    {&CopyPixels, kUntypedArgs, "copyPixels", nullptr, Fixed(3, 6), nullptr},
    {&Dispose, kUntypedArgs, "dispose", nullptr, Fixed(0, 0), nullptr},
    {&Draw, kUntypedArgs, "draw", nullptr, Fixed(1, 6), nullptr},
    {&FillRect, kUntypedArgs, "fillRect", nullptr, Fixed(2, 2), nullptr},
    {&FloodFill, kUntypedArgs, "floodFill", nullptr, Fixed(3, 3), nullptr},
    {&GenerateFilterRect, kUntypedArgs, "generateFilterRect", nullptr, Fixed(2, 2), nullptr},
    {&GetColorBoundsRect, kUntypedArgs, "getColorBoundsRect", nullptr, Fixed(2, 3), nullptr},
    {&GetPixel, kUntypedArgs, "getPixel", nullptr, Fixed(2, 2), nullptr},
    {&GetPixel32, kUntypedArgs, "getPixel32", nullptr, Fixed(2, 2), nullptr},
    {&GetPixels, kUntypedArgs, "getPixels", nullptr, Fixed(1, 1), nullptr},
    {&GetVector, kUntypedArgs, "getVector", nullptr, Fixed(1, 1), nullptr},
    {&HitTest, kUntypedArgs, "hitTest", nullptr, Fixed(3, 5), nullptr},
    {&Histogram, kUntypedArgs, "histogram", nullptr, Fixed(0, 1), nullptr},
    {&Nothing, kUntypedArgs, "lock", nullptr, Fixed(0, 0), nullptr},
    {&Nothing, kUntypedArgs, "unlock", nullptr, Fixed(0, 1), nullptr},
    {&Merge, kUntypedArgs, "merge", nullptr, kRest, nullptr},
    {&Noise, kUntypedArgs, "noise", nullptr, Fixed(1, 5), nullptr},
    {&PaletteMap, kUntypedArgs, "paletteMap", nullptr, kRest, nullptr},
    {&PerlinNoise, kUntypedArgs, "perlinNoise", nullptr, kRest, nullptr},
    {&PixelDissolve, kUntypedArgs, "pixelDissolve", nullptr, Fixed(3, 6), nullptr},
    {&Scroll, kUntypedArgs, "scroll", nullptr, Fixed(2, 2), nullptr},
    {&SetPixel<false>, kUntypedArgs, "setPixel", nullptr, Fixed(3, 3), nullptr},
    {&SetPixel<true>, kUntypedArgs, "setPixel32", nullptr, Fixed(3, 3), nullptr},
    {&SetPixels, kUntypedArgs, "setPixels", nullptr, Fixed(2, 2), nullptr},
    {&SetVector, kUntypedArgs, "setVector", nullptr, Fixed(2, 2), nullptr},
    {&Threshold, kUntypedArgs, "threshold", nullptr, kRest, nullptr},
};

GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  // BitmapData gets plain object class traits and instance traits specialised on
  // BitmapDataInstance.
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<BitmapDataInstance>>(out, vm, kBitmapDataClassInfo, 0);
}

// BitmapDataChannel: four uints after the class object's fields.
constexpr unsigned kChannels = sizeof(Class);
class ChannelClass : public Class {
 public:
  explicit ChannelClass(ClassTraits* traits) : Class(traits) {
    auto* values = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(this) + kChannels);
    // With the member table's slots at offsets 0, 4, 8 and 12, ALPHA reads 8, BLUE 4, GREEN 2 and
    // RED 1.
    values[0] = 8, values[1] = 4, values[2] = 2, values[3] = 1;
  }
};
const MemberSlotEntry kChannelMembers[] = {
    {"ALPHA", nullptr, PackMember(kChannels, Storage_UInt, true)},
    {"BLUE", nullptr, PackMember(kChannels + 4, Storage_UInt, true)},
    {"GREEN", nullptr, PackMember(kChannels + 8, Storage_UInt, true)},
    {"RED", nullptr, PackMember(kChannels + 12, Storage_UInt, true)},
};
const ClassTypeRecord kChannelType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final, 64, 0,
                                      uint16_t(std::size(kChannelMembers)), 0, 0, "BitmapDataChannel", "flash.display",
                                      &kObjectType, kNoInterfaces};
GcPtr<ClassTraits>& ChannelFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, ChannelClass>(out, vm, kBitmapDataChannelClassInfo, 0);
}

// BitmapData implements IBitmapDrawable; the null ends the list.
const ClassTypeRecord* const kDrawableInterfaces[] = {&kIBitmapDrawableType, nullptr};

}  // namespace BitmapDataNatives

const ClassTypeRecord kBitmapDataType = {ClassTypeRecord::Flag_Present,
                                         sizeof(BitmapDataInstance),
                                         0,
                                         0,
                                         uint16_t(std::size(BitmapDataNatives::kMethods)),
                                         0,
                                         "BitmapData",
                                         "flash.display",
                                         &kObjectType,
                                         BitmapDataNatives::kDrawableInterfaces};
const ClassInfoRecord kBitmapDataClassInfo = {&kBitmapDataType, &BitmapDataNatives::Factory, nullptr, nullptr,
                                              BitmapDataNatives::kMethods, nullptr};
const ClassInfoRecord kBitmapDataChannelClassInfo = {&BitmapDataNatives::kChannelType, &BitmapDataNatives::ChannelFactory, nullptr,
                                                     BitmapDataNatives::kChannelMembers, nullptr, nullptr};

}  // namespace Calyxa::Orl::AS3
