/*
 * Helpers that walk from a VM to the movie objects behind it, and from script values to display
 * objects. Each step is a dynamic_cast or a null-checked getter, so a VM that is not a MovieVM
 * yields null at every level, and callers fall back to their defaults. InputMethodServiceOf and
 * FindClassResource both add a reference that the caller must release.
 */
#include "uikit/orl/as3/classes/orl/movie_access.h"

#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/orl/orl_thunks.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/movie/input_method_state.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/movie_bind_data.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/resource_binding.h"
#include "uikit/orl/resource_handle.h"

namespace Calyxa::Orl::AS3 {

// Null for a VM of any other type.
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
  // GetStateAddRef adds the caller's reference; null without a movie.
  return movie ? static_cast<InputMethodState*>(movie->GetStateBag()->GetStateAddRef(State_InputMethod)) : nullptr;
}

Resource* FindClassResource(VM& vm, const Traits* traits) {
  MovieImpl* movie = MovieImplOf(vm);
  // Only classes loaded from ABC have a file and a qualified name to look up.
  if (!movie || !traits || !traits->IsAbcTraits()) return nullptr;
  // The class's home: the movie whose script defined it, else the main movie.
  MovieDefImpl* def = MovieRootOf(vm)->GetAbcFileMovieDef(traits->GetAbcFile());
  if (!def) def = movie->GetMovieDef();
  if (!def) return nullptr;
  const ASString name = traits->GetQualifiedName();
  ResourceBindData found;
  Resource* resource = nullptr;
  ResourceHandle handle;
  uint32_t id = 0;
  // Exports win: the symbol-table lookup runs only when no export under the qualified name is
  // found.
  if (movie->FindExportedResource(def, &found, String(name.ToCStr()))) {
    resource = found.GetResource();
  } else if (MovieDataDef* data = def->GetDataDef();
             data && data->FindSymbolOfClass(name.ToCStr(), &id) && data->GetResourceHandle(id, &handle)) {
    // A class the movie's symbol table binds to an id, resolved through the binding.
    if (handle.IsIndex() && def->GetBindData()) {
      def->GetBindData()->GetResourceBinding().Resolve(&found, handle.GetBindingIndex());
      resource = found.GetResource();
    } else {
      // A handle that is not an index, or a movie without bind data, carries the resource itself.
      resource = handle.GetResource();
    }
  }
  // The reference added here belongs to the caller; a miss returns null with no reference.
  if (resource) resource->AddRef();
  return resource;
}

DisplayObject* DisplayObjectOf(const Value& value) {
  Object* object = value.IsObject() ? value.GetObject() : nullptr;
  // Values that are not display-object instances give null.
  auto* instance = object ? dynamic_cast<DisplayObjectInstance*>(object) : nullptr;
  return instance ? instance->GetDisplayObject() : nullptr;
}

InteractiveObject* InteractiveObjectOf(const Value& value) {
  DisplayObject* object = DisplayObjectOf(value);
  // The flag is tested first because static_cast does no runtime check.
  return object && (object->GetFlags() & DisplayObject::Flag_Interactive) ? static_cast<InteractiveObject*>(object) : nullptr;
}

Object* ScriptObjectOf(DisplayObject* object) {
  ScriptCompanion* companion = object ? ScriptCompanion::Of(object) : nullptr;
  if (!companion) return nullptr;
  // Runs before the read, so the companion's script object exists when it is returned.
  companion->EnsureInstance();
  return companion->GetAS3Object();
}

}  // namespace Calyxa::Orl::AS3
