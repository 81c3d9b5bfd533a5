#pragma once
// Test support of the class library outside a test program (fuzz targets, benchmarks): a
// playing ActionScript 3 movie of one empty frame, written here byte by byte, on a loader that
// holds the ActionScript 3 support, and the ways a script reaches objects through its machine
// (construction by class name, calls and property writes through the members' thunks, each
// leaving no exception pending). What it made is held until the scene goes, before the movie.

#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader.h"
#include "uikit/orl/script_support.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {

class ScriptScene {
 public:
  explicit ScriptScene(Loader* loader) {
    // FWS, version 10, length, an empty frame rectangle, 12 fps, one frame; FileAttributes
    // (ActionScript 3), ShowFrame, End.
    static const uint8_t kMovie[] = {'F', 'W', 'S', 10, 23, 0, 0, 0, 0x00, 0, 12, 1, 0,
                                     0x44, 0x11, 0x08, 0, 0, 0, 0x40, 0x00, 0x00, 0x00};
    LoaderImpl* impl = loader->GetLoaderImpl();
    auto* states = new LoadStates(impl);
    def_ = impl->CreateMovieFromBytes(states, kMovie, sizeof(kMovie), LoaderImpl::Load_WaitCompletion, nullptr, 0);
    states->Release();
    if (!def_) return;
    MemoryParams params;
    movie_ = def_->CreateInstance(params, false, nullptr, 0);
    if (!movie_) return;
    movie_->Advance(1.0f / 12, 0, true);
    MovieRoot* root = movie_->GetScriptRoot();
    vm_ = root ? root->GetVM() : nullptr;
  }
  ~ScriptScene() {
    held_.clear();
    if (movie_) movie_->Release();
    if (def_) def_->Release();
  }
  ScriptScene(const ScriptScene&) = delete;
  ScriptScene& operator=(const ScriptScene&) = delete;

  VM* Machine() const { return vm_; }
  MovieImpl* Movie() const { return movie_; }

  // A new object of a class by qualified name; undefined when construction failed.
  Value New(const char* className, std::vector<Value> args = {}) {
    bool ok = false;
    GcPtr<Object> object;
    vm_->ConstructBuiltinInstance(ok, object, vm_->MakeString(className), unsigned(args.size()), args.data());
    vm_->ClearException();
    Value made;
    if (ok) made.AssignObject(object.Get());
    held_.push_back(made);
    return made;
  }
  // A new object of a class traits' class (a vector type), held like New's.
  Value Construct(ClassTraits* traits) {
    Value made;
    if (traits) traits->GetInstanceTraits()->GetClass()->Construct(made, 0, nullptr);
    vm_->ClearException();
    held_.push_back(made);
    return made;
  }
  Value Call(const Value& object, const char* name, std::vector<Value> args) {
    Value out;
    if (object.IsObject() && object.GetObject()) object.GetObject()->CallProperty(Name(name), out, unsigned(args.size()), args.data());
    vm_->ClearException();
    return out;
  }
  void Set(const Value& object, const char* name, const Value& value) {
    if (object.IsObject() && object.GetObject()) object.GetObject()->SetProperty(Name(name), value);
    vm_->ClearException();
  }
  Value Text(const char* text) { return Value(vm_->MakeString(text)); }
  static Value Null() {
    Value v;
    v.SetNull();
    return v;
  }

 private:
  Multiname Name(const char* name) const {
    return Multiname(vm_->GetPublicNamespace(), Value(vm_->MakeString(name)));
  }

  MovieDefImpl* def_ = nullptr;
  MovieImpl* movie_ = nullptr;
  VM* vm_ = nullptr;
  std::vector<Value> held_;
};

}  // namespace Calyxa::Orl::AS3::Testing
