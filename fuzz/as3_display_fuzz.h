#pragma once
// What the display-class fuzz targets share: a playing ActionScript 3 movie made for each input
// on a loader made once (the scene's script access drives it), and a reader of the input's bytes
// as the numbers, colours and texts the calls take: small whole numbers mostly, NaN, the
// infinities and huge values on chosen bytes.

#include "fuzz/type_check_cache.h"
#include "uikit/kernel/system.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/test_script_scene.h"
#include "uikit/orl/loader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Calyxa::Fuzz {

// The input's bytes read front to back; past the end every read gives zero.
class InputBytes {
 public:
  InputBytes(const uint8_t* data, size_t size) : data_(data), left_(size) {}
  bool Empty() const { return left_ == 0; }
  uint8_t Byte() {
    if (left_ == 0) return 0;
    --left_;
    return *data_++;
  }
  uint32_t Word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w = w << 8 | Byte();
    return w;
  }
  // A number: most bytes give a small signed value; the top few give the values that break
  // arithmetic, and one takes the next eight bytes as the double itself.
  double Number() {
    const uint8_t b = Byte();
    switch (b) {
      case 0xF8: return std::numeric_limits<double>::quiet_NaN();
      case 0xF9: return std::numeric_limits<double>::infinity();
      case 0xFA: return -std::numeric_limits<double>::infinity();
      case 0xFB: return 1e300;
      case 0xFC: return -1e300;
      case 0xFD: return 2147483648.0;
      case 0xFE: return -2147483649.0;
      case 0xFF: {
        uint8_t raw[8];
        for (uint8_t& r : raw) r = Byte();
        double d;
        std::memcpy(&d, raw, 8);
        return d;
      }
      default: return double(int8_t(b)) * 4.0 + double(b & 3) * 0.25;
    }
  }

 private:
  const uint8_t* data_;
  size_t left_;
};

// A loader with the ActionScript 3 support, made once per process.
inline Loader* DisplayLoader() {
  static Loader* loader = [] {
    static System system;
    auto* zlib = new ZlibSupport;
    auto* made = new Loader(nullptr, zlib);
    auto* as3 = new Orl::AS3::AS3Support;
    made->SetState(State_AS3Support, as3);
    as3->Release();
    return made;
  }();
  return loader;
}

// One playing movie and its machine for one input; what the input made goes with it.
class DisplayMachine : public Orl::AS3::Testing::ScriptScene {
 public:
  DisplayMachine() : ScriptScene((ForgetCheckedTypes(), DisplayLoader())) {}
};

}  // namespace Calyxa::Fuzz
