#include "uikit/orl/as3/runtime/image_object.h"

#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/resource.h"
#include "uikit/render/context/context.h"

namespace Calyxa::Orl::AS3 {

ImageObject::ImageObject(Resource* image, MovieRoot* root, DisplayObject* parent, const int32_t& id)
    : DisplayObject(root, parent, id), image_(image) {
  image_->AddRef();
}

ImageObject::~ImageObject() { image_->Release(); }

Render::TreeNode* ImageObject::CreateRenderNode(Render::Context& context) { return context.CreateContainerNode(); }

}  // namespace Calyxa::Orl::AS3
