#pragma once
// The MCD and AOA marker text file (one layout for both extensions): a header line
// "frames = F markers = M Hz = R", then, frame after frame, one line "x y z" per marker in
// scene units. Names are not stored: the markers are "Marker1", "Marker2" ... in file order.

#include <cstdint>

#include "sdk/formats/motion/znx_motion_file.h"
#include "sdk/formats/motion/znx_motion_tokenizer.h"

class ZnxMarkerTextFile : public ZnxMotionTokenizer, public ZnxMotionFile {
 public:
  ZnxMarkerTextFile();

  bool Open(const char* path, const char* mode) override { return ZnxMotionTokenizer::Open(path, mode); }
  bool Close() override { return ZnxMotionTokenizer::Close(); }
  bool ReadHeader(int32_t& markerCount, ZnxTime& start, int32_t& frameCount, double& rate,
                  double& scale) override;
  bool ReadMarkerNames(ZnxArray<ZnxString*>& names, bool actorPrefix) override;
  bool ReadFrame(ZnxMotionFrame& frame, int32_t markerCount, ZnxTime& runningTime, int32_t& framesRead,
                 ZnxTime period, bool exactZeroAsOccluded) override;
  bool EndRead() override { return true; }
  bool WriteHeader(int32_t markerCount, ZnxTime start, int32_t frameCount, double rate,
                   double realFormatSign) override;
  bool WriteMarkerNames(const ZnxArray<ZnxString*>&) override { return IsStreamGood(); }
  bool WriteFrame(const ZnxVector4* samples, int32_t count, ZnxTime time, int32_t frameNumber) override;
  bool EndWrite() override { return IsStreamGood(); }

  int32_t GetMarkerCount() const { return mMarkerCount; }

 private:
  // The next word is the keyword, letter case aside.
  bool ReadKeyword(const char* keyword);

  int32_t mMarkerCount = 0;
};
