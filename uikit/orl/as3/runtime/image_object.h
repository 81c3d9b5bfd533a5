#pragma once
// The display object of an image (flash.display.Bitmap's, and an image character's): it holds
// the image resource it shows and draws it as a shape, a rectangle of the image's size in twips
// filled with the image. When the image changes (new bitmap data, new pixels), the render node
// is filled again where it stands.

#include "uikit/orl/display/display_object.h"

#include <cstdint>

namespace Calyxa {
class Log;
class MemoryHeap;
namespace Render {
class Image;
class ImageBase;
}  // namespace Render
}  // namespace Calyxa

namespace Calyxa::Orl {
class MovieDefImpl;
class MovieImpl;
class Resource;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

class ImageObject : public DisplayObject {
 public:
  // Keeps a reference to `image` (a resource of an image type, or null for nothing shown).
  ImageObject(Resource* image, MovieRoot* root, DisplayObject* parent, const int32_t& id);

  // A shape node showing the image; without an image, a shape of one unfilled line from (0, 0)
  // to (1, 1). Null when the image cannot be made into a render image (warned).
  Render::TreeNode* CreateRenderNode(Render::Context& context) override;
  CharacterDef* GetCharacterDef() const override { return nullptr; }
  // The rectangle the image fills (nothing without an image).
  void GetBounds(Render::RectF* out, const Render::Matrix2x4& m) const override;
  void GetRectBounds(Render::RectF* out, const Render::Matrix2x4& m) const override;
  // The definition the image came from when it is a loaded image file's, else the parent's.
  MovieDefImpl* GetResourceMovieDef() const override;
  // Makes `movieDef` (counted; may be null) the image's own definition.
  void SetOwnMovieDef(MovieDefImpl* movieDef);
  Resource* GetImageResource() const { return image_; }
  // Shows `image` (counted; may be null) from now on: a node already made is filled again in
  // place, or emptied when the image cannot be shown. The node, or null while there is none.
  Render::TreeNode* UpdateImage(Resource* image);
  // The float of the render node's shape data (made on first use): 0 for a node that is no
  // shape. Setting it writes the shape data anew (change bit Change_Value).
  float GetRenderNodeFloat();
  void SetRenderNodeFloat(float value);

 protected:
  ~ImageObject() override;

 private:
  // Fills a shape node; false when the image gives no render image.
  bool BuildShape(Render::TreeNode* node);

  Resource* image_;
  MovieDefImpl* ownMovieDef_ = nullptr;
};

// The render image that shows `image`: the image itself (with a reference) when it is one, else
// one made by the image creator of `movie` on `heap`. Without a creator `noCreator` is warned
// (0x21000) through `log`; no image at all, or a creator's failure, warns `failed` when it is
// given. Null then.
Render::Image* CreateRenderImage(Render::ImageBase* image, MovieImpl* movie, MemoryHeap* heap, Log* log, const char* noCreator,
                                 const char* failed);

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
