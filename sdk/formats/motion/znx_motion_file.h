#pragma once
// What the marker-trajectory formats (TRC, C3D, MCD and AOA) give the motion reader and take
// from the motion writer: a file object that opens the file, reads its header, marker names
// and frames, and writes them.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector4.h"

// The samples of one frame, in marker order: x, y, z (in the file's length unit until the
// reader scales them) and an occluded flag, 1.0 when the marker is hidden in the frame, 0.0
// when it is seen. A frame may hold more samples than the header announced markers, or fewer.
class ZnxMotionFrame : public ZnxArray<ZnxVector4> {};

class ZnxMotionFile {
 public:
  virtual ~ZnxMotionFile() = default;
  // "r" reads, "w" writes (the binary formats add "b").
  virtual bool Open(const char* path, const char* mode) = 0;
  virtual bool Close() = 0;
  // From the start of the file (it rewinds first): the marker count, the time of the first
  // frame, the frame count, the frames per second and the factor from the file's length unit to
  // centimetres.
  virtual bool ReadHeader(int32_t& markerCount, ZnxTime& start, int32_t& frameCount, double& rate,
                          double& scale) = 0;
  // The array holds one empty string per marker, which the call fills in order.
  virtual bool ReadMarkerNames(ZnxArray<ZnxString*>& names, bool actorPrefix) = 0;
  // The next frame into an empty frame record; the running time and frame counter are the
  // file's to keep (the reader does not use them afterwards).
  virtual bool ReadFrame(ZnxMotionFrame& frame, int32_t markerCount, ZnxTime& runningTime,
                         int32_t& framesRead, ZnxTime period, bool exactZeroAsOccluded) = 0;
  // The last check after the last frame.
  virtual bool EndRead() = 0;
  // The sign says the layout of real numbers (+1.0 or -1.0) for the formats that have one.
  virtual bool WriteHeader(int32_t markerCount, ZnxTime start, int32_t frameCount, double rate,
                           double realFormatSign) = 0;
  virtual bool WriteMarkerNames(const ZnxArray<ZnxString*>& names) = 0;
  // Frame numbers count from 1.
  virtual bool WriteFrame(const ZnxVector4* samples, int32_t count, ZnxTime time, int32_t frameNumber) = 0;
  virtual bool EndWrite() = 0;
};
