#pragma once
// Seeds of the marker and HTR targets (c3d_reader_fuzz, marker_text_fuzz, htr_reader_fuzz),
// written by the corpus writer: files written by the project's own motion files, the motion
// generator's fixtures cut to a few frames, and small hand-written files that reach the
// readers' odd cases. The Python C3D fixtures join them through tools/fuzz.sh.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/motion/znx_c3d_motion_file.h"
#include "sdk/formats/motion/znx_htr_file.h"
#include "sdk/formats/motion/znx_marker_text_file.h"
#include "sdk/formats/motion/znx_trc_file.h"

namespace MarkerSeeds {

// Two markers over three frames, the second hidden in the middle one, written by a motion file
// into path; false when the file could not be written.
template <typename File>
bool WriteMarkers(File& file, const std::string& path, const char* mode, double sign) {
  if (!file.Open(path.c_str(), mode)) return false;
  ZnxArray<ZnxString*> names;
  names.Add(ZnxNew<ZnxString>("LFHD"));
  names.Add(ZnxNew<ZnxString>("Bob:RFHD"));
  bool ok = file.WriteHeader(2, ZnxTime(0), 3, 30.0, sign) && file.WriteMarkerNames(names);
  for (int32_t f = 0; ok && f < 3; ++f) {
    const ZnxVector4 samples[2] = {ZnxVector4(1.5 * f, 20.25, -3.0, 0.0), ZnxVector4(-4.0, 0.5 * f, 10.125, f == 1)};
    ok = file.WriteFrame(samples, 2, ZnxTime(0), f + 1);
  }
  ok = file.EndWrite() && ok;
  names.Clear();
  return file.Close() && ok;
}

// An HTR text with NumFrames set to frames and only that many lines in each frame section.
inline std::string WithFirstHtrFrames(const std::string& text, int frames) {
  std::istringstream in(text);
  std::string kept;
  bool inFrames = false;
  int lines = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("NumFrames", 0) == 0) line = "NumFrames " + std::to_string(frames);
    if (!line.empty() && line[0] == '[') {
      const bool structure = line == "[Header]" || line == "[SegmentNames&Hierarchy]" ||
                             line == "[BasePosition]" || line == "[EndOfFile]";
      inFrames = !structure;
      lines = 0;
    } else if (inFrames && ++lines > frames) {
      continue;
    }
    kept += line + "\n";
  }
  return kept;
}

// Seeds of the three targets: Store(folder, name, bytes) writes one, ReadAll(path) reads a
// fixture of the source tree, scratch is a folder for the files the writers make.
template <typename StoreF, typename ReadF>
bool Write(const std::string& corpus, const std::string& scratch, StoreF Store, ReadF ReadAll) {
  const std::string c3d = corpus + "/c3d_reader_fuzz", text = corpus + "/marker_text_fuzz",
                    htr = corpus + "/htr_reader_fuzz", path = scratch + "/written";
  const std::string fixtures = "sdk/formats/motion/testdata/";
  bool ok = true;

  // C3D: our writer in the floating and the integer layouts, and the generator's walk.
  for (const double sign : {-1.0, 1.0}) {
    ZnxC3dMotionFile file(nullptr);
    ok = WriteMarkers(file, path, "wb", sign) && Store(c3d, sign < 0 ? "written-float.c3d" : "written-integer.c3d",
                                                       ReadAll(path)) && ok;
  }
  const std::string walkC3d = ReadAll(fixtures + "walk.c3d");
  ok = !walkC3d.empty() && Store(c3d, "walk.c3d", walkC3d) && ok;

  // TRC (first byte 0), MCD (1) and AOA (2).
  {
    ZnxTrcFile trc;
    ok = WriteMarkers(trc, path, "w", 1.0) && Store(text, "written.trc", std::string(1, '\0') + ReadAll(path)) && ok;
    ZnxMarkerTextFile mcd;
    ok = WriteMarkers(mcd, path, "w", 1.0) && Store(text, "written.mcd", std::string(1, '\1') + ReadAll(path)) && ok;
  }
  std::string walkTrc = ReadAll(fixtures + "walk.trc");
  ok = !walkTrc.empty() && Store(text, "walk.trc", std::string(1, '\0') + walkTrc.substr(0, 2200)) && ok;
  const std::string odd =
      "PathFileType\t3\t(X/Y/Z)\tx.trc\r\nDataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\r\n"
      "30\t30\t4\t2\tM\r\nFrame#\tTime\tA b\t\t\tUnnamed 7\t\t\t\r\n\t\tX1\tY1\tZ1\r\n\tX2\tY2\tZ2\r\n"
      "1\t0.000\t10\t20\t30\t40\t50\t60\r\n2\t0.033\r\n3\t0.067\t\t\t\t41\t51\t61\r\n"
      "4\t0.100\t13\t23\t33\t43\t53\t63\t1\t2\t3\t4\t5\t6 \r\n";
  ok = Store(text, "odd.trc", std::string(1, '\0') + odd) && ok;
  const std::string aoa = "# comment\nFRAMES = 3 Markers = 2 hz = 50\n1 2 3\n\n0 0 0\n4.5 -5 6 x\n0 0 0.0001\n"
                          "7 8 9\n0 0 0\n";
  ok = Store(text, "zeros.aoa", std::string(1, '\2') + aoa) && ok;

  // HTR: our written sections, the generator's walk at three frames, and a file in radians and
  // order XYZ whose child is listed before its parent.
  {
    ZnxHtrFile file(false);
    if (file.Open(path.c_str(), "w")) {
      file.WriteHeader(2, 2, 30);
      file.WriteHierarchyBegin();
      file.WriteHierarchyLine("Hips", nullptr);
      file.WriteHierarchyLine("Chest", "Hips");
      file.WriteBasePositionBegin();
      file.WriteBasePositionLine("Hips", ZnxVector4(100, 0, 0, 0), ZnxVector4(0, 90, 0, 0), 1.0);
      file.WriteBasePositionLine("Chest", ZnxVector4(0, 200, 0, 0), ZnxVector4(10, 0, 0, 0), 1.0);
      for (const char* name : {"Hips", "Chest"}) {
        file.WriteSectionBegin(name);
        file.WriteFrameLine(1, ZnxVector4(10, 20, 30, 0), ZnxVector4(5, 10, 15, 0));
        file.WriteFrameLine(2, ZnxVector4(11, 21, 31, 0), ZnxVector4(170, -80, 100, 0));
      }
      file.WriteEndOfFile();
      ok = file.Close() && Store(htr, "written.htr", ReadAll(path)) && ok;
    } else {
      ok = false;
    }
  }
  const std::string walkHtr = ReadAll(fixtures + "walk.htr");
  ok = !walkHtr.empty() && Store(htr, "walk.htr", WithFirstHtrFrames(walkHtr, 3)) && ok;
  const std::string radians =
      "[Header]\nfiletype HTR NumSegments 3\nDataType HTRS2\nNumFrames 2\nDataFrameRate 60\n"
      "EulerRotationOrder XYZ\nCalibrationUnits in\nRotationUnits Radians\nBoneLengthAxis X\nScaleFactor 2\n"
      "[SegmentNames&Hierarchy]\nHead Neck\nNeck Root\nRoot GLOBAL\n[BasePosition]\n"
      "Head 0 1 0 0 0 0 1\nNeck 0 2 0 0.5 0 0 1\nRoot 0 0 0 0 0 3.14159265 1\n"
      "[Root]\n1 0 0 0 0 0 0 1\n2 1 0 0 0 1.5 0 1\n[Neck]\n1 0 0 0 0.1 0.2 0.3 1\n2 0 0 0 -inf 0 0 1\n"
      "[Head]\n1 0 0 0 3 -3 3 1\n2 0 0 0 1 1 1 1\n[EndOfFile]\n";
  ok = Store(htr, "radians.htr", radians) && ok;
  return ok;
}

}  // namespace MarkerSeeds
