#pragma once
// One reader class for two marker formats, on the marker reader base: Superfluo MCD (flag
// true) and Adaptive Optics AOA (false), which differ only in their names. Their file core is
// not part of this build yet: opening a file fails with a status that says so.

#include <cstdint>

#include "sdk/formats/motion/znx_motion_reader.h"

class ZnxMcdAoaReader : public ZnxMotionReader {
 public:
  ZnxMcdAoaReader(ZnxManager* manager, int32_t id, ZnxStatus* status, bool mcd);

  bool IsMcd() const { return mMcd; }
  bool FileOpen(const char* fileName) override;
  using ZnxMotionReader::FileOpen;
  ZnxMotionFile* CreateMotionFile(const char*) override { return nullptr; }
  void AdjustReadOptions() override {}

 private:
  bool mMcd;
};
