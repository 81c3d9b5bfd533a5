#pragma once
// An object that acts when a frame runs (placing, moving or removing a display object, setting
// the background, running scripts, running an imported movie's init actions). Execute tags live
// in their movie's tag memory: they are destroyed in place and never freed one by one.

#include <cstdint>

namespace Calyxa::Orl {

class TimelineContainer;
class TimelineSnapshot;

class ExecuteTag {
 public:
  ExecuteTag() = default;
  ExecuteTag(const ExecuteTag&) = delete;
  ExecuteTag& operator=(const ExecuteTag&) = delete;
  virtual ~ExecuteTag() = default;

  // Normal playback: the tag acts on the container.
  virtual void Execute(TimelineContainer* container) { (void)container; }
  // True for the two remove tags.
  virtual bool IsRemoveTag() const { return false; }
  // A frame jump: the tag merges into the snapshot's element of its depth.
  virtual void AddToTimelineSnapshot(TimelineSnapshot* snapshot, uint32_t frame) {
    (void)snapshot, (void)frame;
  }
  // True for the tag that runs an imported movie's init actions.
  virtual bool IsImportTag() const { return false; }
};

}  // namespace Calyxa::Orl
