#include "uikit/orl/as3/classes/orl/movie_access.h"

#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/orl/orl_thunks.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/movie/input_method_state.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

MovieVM* MovieVMOf(VM& vm) { return dynamic_cast<MovieVM*>(&vm); }

MovieRoot* MovieRootOf(VM& vm) {
  MovieVM* movieVM = MovieVMOf(vm);
  return movieVM ? movieVM->GetMovieRoot() : nullptr;
}

MovieImpl* MovieImplOf(VM& vm) {
  MovieRoot* root = MovieRootOf(vm);
  return root ? root->GetMovieImpl() : nullptr;
}

bool ExtensionsEnabled(VM& vm) {
  MovieVM* movieVM = MovieVMOf(vm);
  return movieVM && movieVM->IsExtensionsEnabled();
}

InputMethodState* InputMethodServiceOf(VM& vm) {
  MovieImpl* movie = MovieImplOf(vm);
  return movie ? static_cast<InputMethodState*>(movie->GetStateBag()->GetStateAddRef(State_InputMethod)) : nullptr;
}

DisplayObject* DisplayObjectOf(const Value& value) {
  Object* object = value.IsObject() ? value.GetObject() : nullptr;
  auto* instance = object ? dynamic_cast<DisplayObjectInstance*>(object) : nullptr;
  return instance ? instance->GetDisplayObject() : nullptr;
}

InteractiveObject* InteractiveObjectOf(const Value& value) {
  DisplayObject* object = DisplayObjectOf(value);
  return object && (object->GetFlags() & DisplayObject::Flag_Interactive) ? static_cast<InteractiveObject*>(object) : nullptr;
}

Object* ScriptObjectOf(DisplayObject* object) {
  ScriptCompanion* companion = object ? ScriptCompanion::Of(object) : nullptr;
  if (!companion) return nullptr;
  companion->EnsureInstance();
  return companion->GetAS3Object();
}

}  // namespace Calyxa::Orl::AS3
