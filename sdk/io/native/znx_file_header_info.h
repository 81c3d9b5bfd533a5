#pragma once
// What the header extension of a native file says, as the caller's copy.

#include <cstdint>

#include "sdk/foundation/znx_string.h"

class ZnxFieldStream;

class ZnxFileHeaderInfo {
 public:
  ZnxFileHeaderInfo() = default;
  virtual ~ZnxFileHeaderInfo() = default;
  virtual void Reset();
  // Called inside the header-extension block after the known fields were read; false fails
  // the open.
  virtual bool ReadExtraFields(ZnxFieldStream* stream);

  bool mCameraResolutionPresent = false;
  ZnxString mCameraName;
  ZnxString mCameraResolutionMode;
  double mCameraWidth = 0.0;
  double mCameraHeight = 0.0;
  int32_t mFileVersion = 0;
  bool mTimeStampPresent = false;
  int32_t mYear = 0, mMonth = 0, mDay = 0, mHour = 0, mMinute = 0, mSecond = 0, mMillisecond = 0;
  ZnxString mCreator;
  bool mFlagIOPlugin = false;
  bool mFlagPLE = false;
};
