#pragma once
// The IO settings that a motion target's reads share within one process. A read leaves in them
// what it found (the skeleton kept for the motion after it, the time mode, the first frame and
// the frame count) and an input chooses options in them. Each input puts back what the settings
// began with: the next input then reads as with new settings, not with the last input's
// findings, and an input ends with as many blocks as it began with (an option that differs from
// its class default holds a value of its own), so libFuzzer does not run it again to look for a
// leak.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_type_codes.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_property.h"
#include "sdk/object/znx_manager.h"

class FuzzMotionSettings {
 public:
  // The settings, with the options an input may choose (boolean, by path). The options are
  // looked up once: a lookup by path costs more than the write.
  FuzzMotionSettings(ZnxManager* manager, const std::vector<std::string>& options)
      : mSettings(ZnxIOSettings::Create(manager, "IOSRoot")) {
    mStart = mSettings->GetTimeProp(ZnxMotionOptions::kStart, ZnxTime(0));
    mFrameCount = mSettings->GetIntProp(ZnxMotionOptions::kFrameCount, 0);
    for (const std::string& path : options) {
      mOptions.emplace_back(mSettings->GetOption(path.c_str()), mSettings->GetBoolProp(path.c_str(), false));
    }
  }

  ZnxIOSettings* Get() const { return mSettings; }
  // Sets count options from the first: each true when the choice's bit for it is clear.
  void Choose(size_t first, size_t count, size_t choice) {
    for (size_t i = 0; i < count && first + i < mOptions.size(); ++i) {
      Set(mOptions[first + i].first, ((choice >> i) & 1) == 0);
    }
  }
  void Restore() {
    mSettings->GetImportTiming().ResetTiming(ZnxMotionTimingInfo::eImport);
    mSettings->SetTimeProp(ZnxMotionOptions::kStart, mStart);
    mSettings->SetIntProp(ZnxMotionOptions::kFrameCount, mFrameCount);
    for (auto& [option, value] : mOptions) Set(option, value);
  }

 private:
  static void Set(ZnxProperty& option, bool value) {
    if (option.IsValid()) option.Set(&value, eZnxBool);
  }

  ZnxIOSettings* mSettings;
  ZnxTime mStart;
  int32_t mFrameCount = 0;
  std::vector<std::pair<ZnxProperty, bool>> mOptions;
};
