#include "uikit/orl/frame_table.h"

#include "uikit/orl/display/execute_tag.h"
#include "uikit/orl/linear_page_allocator.h"

namespace Calyxa::Orl {

void FrameTable::Resize(uint32_t frames) {
  if (frames < stored_.GetSize()) stored_.Resize(frames);
  size_ = frames;
}

FrameTagList FrameTable::Get(uint32_t frame) const {
  return frame < stored_.GetSize() ? stored_[frame] : FrameTagList();
}

bool FrameTable::Set(uint32_t frame, const FrameTagList& tags) {
  if (frame >= size_) return false;
  if (frame >= stored_.GetSize()) {
    // An empty list beyond the stored frames is what Get gives already.
    if (!tags.Tags && tags.Count == 0) return true;
    if (!stored_.Resize(size_t(frame) + 1)) return false;
  }
  stored_[frame] = tags;
  return true;
}

void FrameTable::DestroyTags() {
  FrameTagList* frames = stored_.GetData();
  for (size_t i = 0; i < stored_.GetSize(); ++i) {
    if (frames[i].Count > 0) DestroyTagList(frames[i].Tags, frames[i].Count);
  }
  // The lists are gone with their tags: a second call must not destroy them again.
  stored_.Clear();
}

void FrameTable::Clear() {
  stored_.Clear();
  size_ = 0;
}

}  // namespace Calyxa::Orl
