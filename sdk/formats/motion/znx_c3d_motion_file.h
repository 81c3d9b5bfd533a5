#pragma once
// The C3D motion file: the marker trajectories of a C3D file through the motion-file
// interface. Reading takes the header's frames and points, the names from the POINT group's
// LABELS parameters (actor prefixes dropped unless the file says it uses them and the import
// asks to keep them), the length unit from UNITS and the axis map from X_SCREEN and Y_SCREEN;
// samples leave in centimetres with SDK (x, y, z) = (-X, Z, Y) of the file by default. Writing
// produces a DEC-layout file in millimetres: the header, the POINT group with its labels and
// descriptions, and one point record per marker and frame.

#include <cstdint>
#include <map>
#include <string>

#include "sdk/formats/motion/znx_c3d_file.h"
#include "sdk/formats/motion/znx_motion_file.h"

class ZnxIOSettings;

class ZnxC3dMotionFile : public ZnxC3dFile, public ZnxMotionFile {
 public:
  // The scale of the integer point layout this writer uses: 0.14490029 mm per step.
  static constexpr float kIntegerScale = 0.14490029f;
  // A parameter holds at most this many labels (or descriptions); more go to LABELS2, ...
  static constexpr int32_t kLabelsPerParameter = 255;

  explicit ZnxC3dMotionFile(ZnxIOSettings* settings);
  ~ZnxC3dMotionFile() override;

  bool Open(const char* path, const char* mode) override;
  bool Close() override;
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
  bool EndWrite() override;

  // Adds the time code of a "TIMECODES" parameter (hours, minutes, seconds, frames) to the
  // import's "MotionStart"; the block reader stands at the parameter section, as the header
  // read left it. A value of fewer than four numbers is not a time code.
  bool ReadTimecode();

 private:
  // One parameter record's effect on the names and the reader state.
  void TakeParameter(const ZnxC3dParameter& parameter, bool actorPrefix, ZnxArray<ZnxString*>& names,
                     int32_t& named);
  void UpdateAxisMap(int32_t entry, const ZnxC3dValue& value);
  bool WriteScalar(const char* name, uint32_t type, double number, ZnxC3dHeaderPatch* patch = nullptr);
  bool WriteText(const char* name, const char* text);
  // The names in rows of the given length, in parameters of at most kLabelsPerParameter rows.
  bool WriteRows(const char* name, const ZnxArray<ZnxString*>& names, int32_t rowLength, bool copyNames);

  ZnxIOSettings* mSettings;
  ZnxC3dHeaderPatch mDataStartParameter;
  // Each group's UNITS text by group number, while the parameters are read.
  std::map<int32_t, std::string> mUnitsByGroup;
};
