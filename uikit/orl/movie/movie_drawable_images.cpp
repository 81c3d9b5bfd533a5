// The movie's drawable images: one context per movie, made when a script first asks for bitmap
// data, listening to the movie's render context so that queued commands travel with its
// captures.

#include "uikit/orl/movie/movie_impl.h"
#include "uikit/render/drawable/drawable_image_context.h"

namespace Calyxa::Orl {

Render::DrawableImageContext* MovieImpl::GetDrawableImageContext() {
  if (!drawableImageContext_ && renderContext_) {
    drawableImageContext_ = Render::DrawableImageContext::Create(renderContext_, hostContext_);
  }
  return drawableImageContext_;
}

}  // namespace Calyxa::Orl
