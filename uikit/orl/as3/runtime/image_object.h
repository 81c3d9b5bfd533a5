#pragma once
// The display object of an image character (flash.display.Bitmap's default): it holds the image
// resource it shows. Its render node is an empty container until images bring nodes of their
// own.

#include "uikit/orl/display/display_object.h"

#include <cstdint>

namespace Calyxa::Orl {
class Resource;
}

namespace Calyxa::Orl::AS3 {

class ImageObject : public DisplayObject {
 public:
  // Keeps a reference to `image` (a resource of an image type).
  ImageObject(Resource* image, MovieRoot* root, DisplayObject* parent, const int32_t& id);

  Render::TreeNode* CreateRenderNode(Render::Context& context) override;
  CharacterDef* GetCharacterDef() const override { return nullptr; }
  Resource* GetImageResource() const { return image_; }

 protected:
  ~ImageObject() override;

 private:
  Resource* image_;
};

// What makes the display objects of the characters the runtime has no class for (kind 7): a
// loader state of type 33 that implements it. The runtime returns what it makes as it is.
class CharacterCreator {
 public:
  virtual DisplayObject* CreateCharacterInstance(MovieRoot* root, CharacterDef* character, MovieDefImpl* owner,
                                                 DisplayObject* parent, int32_t id) = 0;

 protected:
  ~CharacterCreator() = default;
};

}  // namespace Calyxa::Orl::AS3
