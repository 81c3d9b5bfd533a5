#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/movie/movie_impl.h"

namespace Calyxa::Orl::AS3 {

void MovieRoot::SetFocusTo(DisplayObject* from, DisplayObject* to, uint32_t controller, int32_t kind) {
  if (movie_) movie_->ApplyFocusChange(from, to, controller, kind);
}

bool MovieRoot::TakesMouseInput(DisplayObject* object) {
  if (!object || !(object->GetFlags() & DisplayObject::Flag_Interactive)) return false;
  return !(static_cast<InteractiveObject*>(object)->GetInteractiveFlags() & InteractiveObject::IFlag_MouseOff);
}

}  // namespace Calyxa::Orl::AS3
