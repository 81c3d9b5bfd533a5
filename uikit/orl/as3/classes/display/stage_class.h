#pragma once
// flash.display.Stage, the script face of the movie's stage (the level-0 root the movie root
// makes), and the constant classes StageAlign, StageScaleMode, StageQuality and
// StageDisplayState. Stage reads and changes how the movie is fitted into the host's viewport
// (scale mode and alignment live in the movie, Stage keeps no copy), reads the visible stage size,
// moves the keyboard focus and asks for a render notification. Many of its public members are
// inert: they log a notice. A Stage a script makes has no stage behind it and answers each
// member's default (0, "", false, null; "showAll"; a focus rectangle that is on).

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Calyxa::Orl::AS3 {

// Stage and the four constant classes, for the flash.display package.
extern const ClassInfoRecord* const kStageClassList[];
extern const size_t kStageClassCount;

namespace StageText {

// The alignment an align text selects (0 centre, 1 T, 2 B, 3 L, 4 R, 5 TL, 6 TR, 7 BL, 8 BR): the
// first two characters decide, case-sensitively; an unknown text is the centre.
int32_t AlignmentOf(std::string_view text);
// The text read back: the letters in the order L, T, R, B ("LT", "LB", "RB"); "" for the centre
// and for values outside 1 to 8.
const char* AlignmentName(int32_t alignment);
// The scale mode a name selects, compared without regard to ASCII case: "noScale" 0, "exactFit"
// 2, "noBorder" 3, anything else "showAll" 1.
int32_t ScaleModeOf(std::string_view name);
const char* ScaleModeName(int32_t mode);
// Whole pixels from `from` to `to`, truncated toward zero (799.9 is 799); 0 for NaN, and the int
// range's ends for spans beyond it.
int32_t WholePixels(float from, float to);
// The name of a device orientation (0 "default", 1 "rotatedLeft", 2 "rotatedRight",
// 3 "upsideDown", others "unknown").
const char* DeviceOrientationName(int32_t orientation);

}  // namespace StageText

}  // namespace Calyxa::Orl::AS3
