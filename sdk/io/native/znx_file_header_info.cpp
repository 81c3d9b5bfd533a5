/*
 * Returns the header record to its zero, empty and false state, and accepts any extension block
 * unread, so the open goes on.
 */
#include "sdk/io/native/znx_file_header_info.h"

void ZnxFileHeaderInfo::Reset() {
  mCameraResolutionPresent = false;
  mCameraName.Clear();
  mCameraResolutionMode.Clear();
  mCameraWidth = mCameraHeight = 0.0;
  mFileVersion = 0;
  mTimeStampPresent = false;
  mYear = mMonth = mDay = mHour = mMinute = mSecond = mMillisecond = 0;
  mCreator.Clear();
  mFlagIOPlugin = mFlagPLE = false;
}

bool ZnxFileHeaderInfo::ReadExtraFields(ZnxFieldStream*) { return true; }
