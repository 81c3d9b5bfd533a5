// libFuzzer target of BitmapData's operations as scripts call them, on the images' CPU bodies:
// two 64 x 64 images (one transparent, one opaque) and a 7 x 5 one take a sequence of
// operations read from the input. Each operation is one byte (its low four bits pick it, its
// high bits the target and source images), followed by its arguments: rectangles, points,
// colours, channels, octaves, seeds, threshold operations, palette arrays, offsets and filters, all
// from the input, NaN, infinities and huge values included (InputBytes). A later operation
// reads what earlier ones wrote; a disposed image meets the rest.

#include "fuzz/as3_display_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Calyxa;
using Calyxa::Fuzz::DisplayMachine;
using Calyxa::Fuzz::InputBytes;
using Calyxa::Orl::AS3::Value;

namespace {

const char* const kOperations[] = {"<", "<=", ">", ">=", "==", "!=", "=<", ""};

class Driver {
 public:
  Driver(DisplayMachine& m, InputBytes& in) : m_(m), in_(in) {
    images_[0] = m.New("flash.display.BitmapData", {Value(int32_t(64)), Value(int32_t(64)), Value(true), Value(uint32_t(0x80102030u))});
    images_[1] = m.New("flash.display.BitmapData", {Value(int32_t(64)), Value(int32_t(64)), Value(false), Value(uint32_t(0xFF405060u))});
    images_[2] = m.New("flash.display.BitmapData", {Value(int32_t(7)), Value(int32_t(5)), Value(true), Value(uint32_t(0x00FFFFFFu))});
  }
  bool Ready() const { return images_[0].IsObject() && images_[1].IsObject() && images_[2].IsObject(); }

  Value Number() { return Value(in_.Number()); }
  Value Int() { return Value(int32_t(int8_t(in_.Byte())) + 32); }
  Value UInt() { return Value(in_.Word()); }
  Value Bool() { return Value(bool(in_.Byte() & 1)); }
  Value Channel() { return Value(uint32_t(in_.Byte() & 0x1F)); }
  // Rectangles and points: mostly within or near the images, the rest anything.
  Value Rect() {
    const uint8_t b = in_.Byte();
    if (b == 0xFF) return DisplayMachine::Null();
    if (b & 0x80) return m_.New("flash.geom.Rectangle", {Number(), Number(), Number(), Number()});
    return m_.New("flash.geom.Rectangle", {Int(), Int(), Int(), Int()});
  }
  Value Point() {
    const uint8_t b = in_.Byte();
    if (b == 0xFF) return DisplayMachine::Null();
    if (b & 0x80) return m_.New("flash.geom.Point", {Number(), Number()});
    return m_.New("flash.geom.Point", {Int(), Int()});
  }
  Value Palette() {
    if (in_.Byte() & 1) return DisplayMachine::Null();
    std::vector<Value> items;
    for (unsigned n = in_.Byte() % 260; n > 0; --n) items.push_back(UInt());
    return m_.New("Array", items);
  }
  Value Offsets() {
    if (in_.Byte() & 1) return DisplayMachine::Null();
    std::vector<Value> items;
    for (unsigned n = in_.Byte(); n > 0; --n) items.push_back(m_.New("flash.geom.Point", {Number(), Number()}));
    return m_.New("Array", items);
  }

  // The filters whose CPU bodies applyFilter runs: a blur of any size and quality, or a colour
  // matrix of any 20 numbers.
  Value Filter() {
    if (in_.Byte() & 1) return m_.New("flash.filters.BlurFilter", {Number(), Number(), Value(int32_t(in_.Byte() % 20))});
    std::vector<Value> items;
    for (int i = 0; i < 20; ++i) items.push_back(Number());
    return m_.New("flash.filters.ColorMatrixFilter", {m_.New("Array", items)});
  }

  void Step() {
    const uint8_t op = in_.Byte();
    const Value& target = images_[(op >> 4) % 3];
    const Value& source = (op & 0x80) ? images_[(op >> 6) % 3] : images_[((op >> 4) + 1) % 3];
    switch (op & 15) {
      case 0: m_.Call(target, (op & 0x40) ? "setPixel" : "setPixel32", {Int(), Int(), UInt()}); break;
      case 1: m_.Call(target, "fillRect", {Rect(), UInt()}); break;
      case 2: {
        std::vector<Value> args = {source, Rect(), Point(), (in_.Byte() & 1) ? images_[0] : DisplayMachine::Null(), Point(), Bool()};
        args.resize(3 + in_.Byte() % 4);
        m_.Call(target, "copyPixels", args);
        break;
      }
      case 3: m_.Call(target, "copyChannel", {source, Rect(), Point(), Channel(), Channel()}); break;
      case 4: {
        Value cx = m_.New("flash.geom.ColorTransform", {Number(), Number(), Number(), Number(), Number(), Number(), Number(), Number()});
        m_.Call(target, "colorTransform", {Rect(), cx});
        break;
      }
      case 5: {
        std::vector<Value> args = {source, Rect(), Point(), m_.Text(kOperations[in_.Byte() % 8]), UInt(), UInt(), UInt(), Bool()};
        args.resize(5 + in_.Byte() % 4);
        m_.Call(target, "threshold", args);
        break;
      }
      case 6:
        m_.Call(target, "histogram", (op & 0x40) ? std::vector<Value>{Rect()} : std::vector<Value>{});
        m_.Call(target, "getColorBoundsRect", {UInt(), UInt(), Bool()});
        break;
      case 7: m_.Call(target, "floodFill", {Int(), Int(), UInt()}); break;
      case 8: m_.Call(target, "scroll", {Int(), Int()}); break;
      case 9: m_.Call(target, "merge", {source, Rect(), Point(), UInt(), UInt(), UInt(), UInt()}); break;
      case 10: m_.Call(target, "paletteMap", {source, Rect(), Point(), Palette(), Palette(), Palette(), Palette()}); break;
      case 11:
        if (op & 0x40) {
          m_.Call(target, "noise", {UInt(), Value(uint32_t(in_.Byte())), Value(uint32_t(in_.Byte())), Channel(), Bool()});
        } else {
          // Octaves from one byte (up to 255: the operation's own cap must hold) or any word.
          const Value octaves = (in_.Byte() & 1) ? UInt() : Value(uint32_t(in_.Byte()));
          m_.Call(target, "perlinNoise", {Number(), Number(), octaves, UInt(), Bool(), Bool(), Channel(), Bool(), Offsets()});
        }
        break;
      case 12: m_.Call(target, "pixelDissolve", {source, Rect(), Point(), UInt(), Value(int32_t(in_.Word() & 0x3FFF)), UInt()}); break;
      case 13: {
        const Value rect = Rect();
        if (op & 0x40) {
          m_.Call(target, "setVector", {Rect(), m_.Call(source, "getVector", {rect})});
        } else {
          Value bytes = m_.Call(source, "getPixels", {rect});
          if (bytes.IsObject()) m_.Set(bytes, "position", Value(uint32_t(in_.Byte())));
          m_.Call(target, "setPixels", {Rect(), bytes});
        }
        break;
      }
      case 14:
        m_.Call(target, "compare", {source});
        m_.Call(target, "hitTest", {Point(), Value(uint32_t(in_.Byte())), (in_.Byte() & 1) ? Value(source) : Point(), Point(), Value(uint32_t(in_.Byte()))});
        (void)m_.Call(target, "generateFilterRect", {Rect(), DisplayMachine::Null()});
        m_.Call(target, "applyFilter", {source, Rect(), Point(), Filter()});
        break;
      default:
        if ((op & 0x70) == 0x70) {
          m_.Call(target, "dispose", {});
        } else {
          Value copy = m_.Call(target, "clone", {});
          if (copy.IsObject()) images_[(op >> 4) % 3] = copy;
        }
        break;
    }
  }

 private:
  DisplayMachine& m_;
  InputBytes& in_;
  Value images_[3];
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)Fuzz::DisplayLoader();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  DisplayMachine m;
  if (!m.Machine()) std::abort();
  InputBytes in(data, size);
  Driver driver(m, in);
  if (!driver.Ready()) std::abort();
  for (unsigned steps = 0; !in.Empty() && steps < 48; ++steps) driver.Step();
  return 0;
}
