#pragma once
// The Motion Analysis HTR reader. It takes its place among the skeleton readers and its options
// are registered; its file core is not part of this build yet, so opening a file fails with a
// status that says so.

#include <cstdint>

#include "sdk/formats/motion/znx_motion_text_reader.h"

class ZnxHtrReader : public ZnxMotionTextReader {
 public:
  ZnxHtrReader(ZnxManager* manager, int32_t id, ZnxStatus* status);

  bool FileOpen(const char* fileName) override;
  using ZnxMotionTextReader::FileOpen;

 protected:
  ZnxMotionTokenizer* CreateCore() override { return nullptr; }
  bool ReadOptions() override { return false; }
  bool ReadScene(ZnxScene*) override { return false; }
};
