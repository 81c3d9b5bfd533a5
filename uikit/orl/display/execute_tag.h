#pragma once
// An object that acts when a frame runs (placing, moving or removing a display object, setting
// the background, running scripts, running an imported movie's init actions). Execute tags live
// in their movie's tag memory: they are destroyed in place and never freed one by one. What they
// do belongs to the display list.

namespace Calyxa::Orl {

class ExecuteTag {
 public:
  ExecuteTag() = default;
  ExecuteTag(const ExecuteTag&) = delete;
  ExecuteTag& operator=(const ExecuteTag&) = delete;
  virtual ~ExecuteTag() = default;

  // True for the tag that runs an imported movie's init actions.
  virtual bool IsImportTag() const { return false; }
};

}  // namespace Calyxa::Orl
