#pragma once
// flash.media.Microphone, Camera and SoundMixer: every member is the machine's not-implemented
// report with its type's default, so a script asking for a device gets null and a mixer call
// does nothing. No capture device or global mixer is reached.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

namespace Calyxa::Orl::AS3 {

extern const ClassTypeRecord kMicrophoneType;
extern const ClassInfoRecord kMicrophoneClassInfo;
extern const ClassTypeRecord kCameraType;
extern const ClassInfoRecord kCameraClassInfo;
extern const ClassTypeRecord kSoundMixerType;
extern const ClassInfoRecord kSoundMixerClassInfo;

}  // namespace Calyxa::Orl::AS3
