#pragma once
// flash.filters' object model: a working filter object is a thin script handle around one
// counted render filter, whose fields its properties read and write in script units (pixels,
// degrees, fractions of 1) while the render filter keeps twips, radians and bytes. A display
// object's filters array becomes a render filter set of clones, and back.

#include "uikit/orl/as3/classes/geom/script_units.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/render/context/filter_set.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

class BitmapFilterInstance : public ObjectInstance {
 public:
  // Takes over the caller's reference to `filter` (null for the classes without one).
  BitmapFilterInstance(InstanceTraits* traits, Render::Filter* filter = nullptr) : ObjectInstance(traits), filter_(filter) {}
  ~BitmapFilterInstance() override;

  Render::Filter* GetFilter() const { return filter_; }
  // Takes a reference to the new filter and lets go of the old one.
  void SetFilter(Render::Filter* filter);

 private:
  Render::Filter* filter_;
};

// The filter object a value holds, or null.
BitmapFilterInstance* AsBitmapFilter(const Value& value);

// The conventions every working filter class follows.
namespace FilterUnits {
// Pixels narrowed to single precision, times 20 in single precision.
inline float ToTwips(double pixels) { return NarrowToFloat(pixels) * 20.0f; }
// Twips times 0.05 in single precision, widened.
inline double ToPixels(float twips) { return double(twips * 0.05f); }
// A negative blur is 0; no upper bound.
inline float BlurToTwips(double pixels) { return ToTwips(pixels < 0 ? 0 : pixels); }
// 0 to 14 stay; 15 and above, and every negative value, are 15.
inline uint32_t Quality(int32_t quality) { return uint32_t(quality) < 15 ? uint32_t(quality) : 15u; }
// The low eight bits of trunc(alpha x 255), no clamp (2.0 gives 254); NaN gives 0.
uint8_t AlphaByte(double alpha);
// The RGB bytes of a colour word, its alpha byte kept.
inline uint32_t WithRgb(uint32_t color, uint32_t rgb) { return (color & 0xFF000000u) | (rgb & 0x00FFFFFFu); }
inline uint32_t WithAlpha(uint32_t color, uint8_t alpha) { return (color & 0x00FFFFFFu) | (uint32_t(alpha) << 24); }
inline double AlphaOf(uint32_t color) { return double(color >> 24) / 255; }
// Degrees narrowed to single precision, widened, times pi / 180, narrowed again.
inline float ToRadians(double degrees) { return NarrowToFloat(double(NarrowToFloat(degrees)) * 3.141592653589793 / 180.0); }
inline double ToDegrees(float radians) { return double(radians) * 180.0 / 3.141592653589793; }
}  // namespace FilterUnits

// The render filter set of a filters array: a clone of the render filter of each working filter
// object, in order; other elements (other classes, null, non-objects) are skipped. A null or
// non-array value gives an empty set. The caller's reference; null with MemoryError pending.
Render::FilterSet* MakeFilterSet(VM& vm, const Value& array);
// A new Array in `out` with a new filter object per render filter of the set (none: empty),
// each constructed with its class's defaults and then given a clone of the render filter; kinds
// without a script class (the cache-as-bitmap marker) give null. False with an exception pending.
bool FilterSetToArray(VM& vm, const Render::FilterSet* set, Value& out);

extern const ClassTypeRecord kBitmapFilterType;
extern const ClassTypeRecord kBlurFilterType;
extern const ClassTypeRecord kDropShadowFilterType;
extern const ClassTypeRecord kGlowFilterType;
extern const ClassTypeRecord kBevelFilterType;
extern const ClassTypeRecord kGradientGlowFilterType;
extern const ClassTypeRecord kGradientBevelFilterType;
extern const ClassTypeRecord kColorMatrixFilterType;
extern const ClassTypeRecord kDisplacementMapFilterType;
extern const ClassInfoRecord kBlurFilterClassInfo;
extern const ClassInfoRecord kDropShadowFilterClassInfo;
extern const ClassInfoRecord kGlowFilterClassInfo;
extern const ClassInfoRecord kBevelFilterClassInfo;
extern const ClassInfoRecord kGradientGlowFilterClassInfo;
extern const ClassInfoRecord kGradientBevelFilterClassInfo;
extern const ClassInfoRecord kColorMatrixFilterClassInfo;
extern const ClassInfoRecord kDisplacementMapFilterClassInfo;

// The package's classes: the base, the constant classes, the stub classes and the working ones.
const ClassInfoRecord* const* GetFilterClassList(size_t* count);

}  // namespace Calyxa::Orl::AS3
