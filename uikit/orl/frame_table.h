#pragma once
// The frame lists of a timeline: as many frames as its header declares, each without tags until
// the load sets it. A header may declare 65535 frames of which few hold tags, so only the frames
// up to the last one set take storage; the others read as empty lists.

#include "uikit/kernel/array_buf.h"

#include <cstdint>

namespace Calyxa::Orl {

class ExecuteTag;

// A frame's execute tags, in tag memory.
struct FrameTagList {
  ExecuteTag** Tags = nullptr;
  uint32_t Count = 0;
};

class FrameTable {
 public:
  // The declared count, not the frames stored.
  uint32_t GetSize() const { return size_; }
  // Frames added by growing start empty; frames cut by shrinking are forgotten, their tags left alone.
  void Resize(uint32_t frames);
  // Frame `frame`'s list, empty beyond the frames set.
  FrameTagList Get(uint32_t frame) const;
  // Stores the list of a frame below GetSize(); false, with nothing stored, when there is no
  // room for it.
  bool Set(uint32_t frame, const FrameTagList& tags);
  // Destroys every frame's tags (in tag memory, not freed) and leaves every frame empty.
  void DestroyTags();
  // No frames, no storage.
  void Clear();

 private:
  ArrayBuf<FrameTagList> stored_;
  uint32_t size_ = 0;
};

}  // namespace Calyxa::Orl
