#pragma once
// The Motion Analysis TRC file: tab-separated text with a three-line header (file type 3 or
// 4, data rate, frame and marker counts, length unit m, cm or mm), a row of marker names, a
// row of X/Y/Z coordinate labels, then one row per frame with the frame number, the time and
// three fields per marker, empty for an occluded coordinate. Written in millimetres.
//
// A word may hold spaces (tabs alone separate); a name's spaces become '_' and a name holding
// "Unnamed" becomes "*Unnamed_" with its 1-based position.

#include <cstdint>

#include "sdk/formats/motion/znx_motion_file.h"
#include "sdk/formats/motion/znx_motion_tokenizer.h"

class ZnxTrcFile : public ZnxMotionTokenizer, public ZnxMotionFile {
 public:
  ZnxTrcFile();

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
  bool WriteMarkerNames(const ZnxArray<ZnxString*>& names) override;
  bool WriteFrame(const ZnxVector4* samples, int32_t count, ZnxTime time, int32_t frameNumber) override;
  bool EndWrite() override { return IsStreamGood(); }

  // The file type of the last header read (3 or 4).
  int32_t GetFileType() const { return mFileType; }

 private:
  bool ReadKeyword(const char* keyword);
  // The next word, on this line or on the following content lines.
  bool ReadWordAcrossLines(ZnxString& word);
  bool ReadFrameSamples(ZnxMotionFrame& frame);

  int32_t mFileType = 0;
};
