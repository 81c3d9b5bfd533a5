#pragma once
// The state that makes images (state 14): the loader installs a default one, and a host may
// install its own. It is part of a movie's keys, so movies loaded with different image creators
// are kept apart. Making images belongs to the image layer that builds on it.

#include "uikit/orl/state_bag.h"

namespace Calyxa::Render {

class ImageCreator : public State {
 public:
  // The registry of image file readers it loads image files with (state 15), kept counted; may be
  // null.
  explicit ImageCreator(State* imageFileRegistry = nullptr);

  State* GetImageFileRegistry() const { return registry_; }

 protected:
  ~ImageCreator() override;

 private:
  State* registry_;
};

}  // namespace Calyxa::Render
