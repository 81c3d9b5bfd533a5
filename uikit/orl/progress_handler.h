#pragma once
// The state through which a host follows loads (state 17): each tag as the frame loader meets it,
// and the binding's progress after each bound frame.

#include "uikit/kernel/state_bag.h"

#include <cstdint>

namespace Calyxa::Orl {

class ProgressHandler : public State {
 public:
  struct TagInfo {
    const char* URL;
    uint32_t TagType;
    int32_t TagOffset;
    uint32_t TagLength;
    int32_t TagDataOffset;
  };
  struct Progress {
    const char* URL;
    uint32_t BytesLoaded;
    uint32_t FileLength;
    uint32_t FramesLoaded;
    uint32_t FrameCount;
  };

  ProgressHandler() : State(State_ProgressHandler) {}

  // `inSprite`: the tag lies inside a DefineSprite.
  virtual void LoadTag(const TagInfo& info, bool inSprite) { (void)info, (void)inSprite; }
  virtual void UpdateProgress(const Progress& progress) { (void)progress; }
};

}  // namespace Calyxa::Orl
