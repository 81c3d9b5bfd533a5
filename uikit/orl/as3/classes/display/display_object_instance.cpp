#include "uikit/orl/as3/classes/display/display_object_instance.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_load_data.h"

namespace Calyxa::Orl::AS3 {

DisplayObjectInstance* AsDisplayObjectInstance(const Value& value) {
  return value.IsObject() && value.GetObject() ? dynamic_cast<DisplayObjectInstance*>(value.GetObject()) : nullptr;
}

MovieRoot* DisplayObjectInstance::RootOf(VM& vm) {
  auto* movieVM = dynamic_cast<MovieVM*>(&vm);
  return movieVM ? movieVM->GetMovieRoot() : nullptr;
}

DisplayObjectInstance::~DisplayObjectInstance() {
  if (!displayObject_) return;
  if (ScriptCompanion* part = GetCompanion()) part->ForgetInstance(this);
  DisplayObject* object = displayObject_;
  displayObject_ = nullptr;
  if (counted_) object->Release();
}

void DisplayObjectInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  EventDispatcherInstance::VisitChildren(collector, visit);
  Value::VisitChild(collector, loaderInfo_, visit);
}

ScriptCompanion* DisplayObjectInstance::GetCompanion() const {
  return ScriptCompanion::Of(displayObject_);
}

void DisplayObjectInstance::SetDisplayObject(DisplayObject* object, bool counted) {
  counted = counted && object;
  if (object == displayObject_ && counted == counted_) return;
  // The new count first: the same object may change from counted to plain.
  if (counted) object->AddRef();
  DisplayObject* old = displayObject_;
  const bool oldCounted = counted_;
  displayObject_ = object;
  counted_ = counted;
  if (old && oldCounted) old->Release();
}

Object* DisplayObjectInstance::InstanceOf(DisplayObject* object) {
  ScriptPart* part = object ? object->GetScriptPart() : nullptr;
  if (!part) return nullptr;
  auto* companion = static_cast<ScriptCompanion*>(part);
  companion->EnsureInstance();
  return companion->GetAS3Object();
}

bool DisplayObjectInstance::FindClassSymbol(MovieRoot* root, uint32_t* id, MovieDefImpl** movieDef) {
  MovieImpl* movie = root->GetMovieImpl();
  MovieDefImpl* def = movie ? movie->GetMovieDef() : nullptr;
  if (!def || !def->GetDataDef()) return false;
  // The class, then its parents, as long as they are classes of the movie's code.
  unsigned depth = 0;
  for (Traits* traits = GetTraits(); traits && traits->IsAbcTraits() && depth < Traits::kMaxChainDepth;
       traits = traits->GetParent(), ++depth) {
    const ASString name = traits->GetQualifiedName();
    for (MovieDefImpl* candidate : {def}) {
      if (candidate->GetDataDef()->FindSymbolOfClass(name.ToCStr(), id)) {
        *movieDef = candidate;
        return true;
      }
    }
  }
  return false;
}

void DisplayObjectInstance::AS3Constructor(unsigned, const Value*) {
  // Made for a display object the movie placed: it has its object already.
  if (displayObject_) return;
  VM& vm = GetVM();
  MovieRoot* root = RootOf(vm);
  const uint32_t kind = GetDisplayKind();
  if (!root || kind == 0) return;
  MovieImpl* movie = root->GetMovieImpl();
  MovieDefImpl* def = movie ? movie->GetMovieDef() : nullptr;
  uint32_t id = GetEmptyCharacterId();
  MovieDefImpl* owner = def;
  FindClassSymbol(root, &id, &owner);
  CharacterLookup lookup;
  CharacterDef* character = owner && owner->LookupCharacter(id, &lookup) ? lookup.Def : nullptr;
  DisplayObject* object = AS3Support::CreateCharacterInstance(root, character, owner, nullptr, int32_t(id), kind);
  if (!object) return;
  SetDisplayObject(object, true);
  object->Release();
  if (ScriptCompanion* part = GetCompanion()) {
    part->SetRawInstance(this);
    // A class of loaded code looks its classes up where that code lives.
    part->SetAppDomain(GetTraits()->GetAppDomain());
    if (ContainerScriptPart* container = part->AsContainerPart()) container->EnsureFirstFrame();
  }
  if (object->GetFlags() & DisplayObject::Flag_Interactive) {
    // The name every unnamed object gets: "instance1", "instance2"...
    if (movie && (object->GetFlags2() & DisplayObject::Flag2_NoInstanceName)) {
      const String name = movie->MakeDefaultInstanceName();
      object->SetName(vm.MakeString(name.ToCStr(), name.GetSize()));
      object->SetFlags2(DisplayObject::Flag2_NoInstanceName, true);
    }
  }
}

uint32_t ShapeInstance::GetDisplayKind() const { return CharacterKind_Shape; }
uint32_t ShapeInstance::GetEmptyCharacterId() const { return MovieLoadData::kEmptyShapeId; }
uint32_t SpriteInstance::GetDisplayKind() const { return AS3Support::kKindPlainSprite; }
uint32_t SpriteInstance::GetEmptyCharacterId() const { return MovieLoadData::kEmptySpriteId; }
uint32_t MovieClipInstance::GetDisplayKind() const { return CharacterKind_Sprite; }

void MovieClipInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  SpriteInstance::VisitChildren(collector, visit);
  for (size_t i = 0; i < frameScripts_.GetSize(); ++i) Value::VisitChild(collector, frameScripts_[i], visit);
}

bool MovieClipInstance::GetFrameScript(uint32_t frame, Value& out) const {
  if (frame >= frameScripts_.GetSize()) return false;
  const Value& script = frameScripts_[frame];
  if (script.IsUndefined() || script.IsNullObject()) return false;
  out.Assign(script);
  return true;
}

bool MovieClipInstance::SetFrameScript(uint32_t frame, const Value& function) {
  if (frame >= frameScripts_.GetSize()) {
    if (function.IsUndefined() || function.IsNullObject()) return true;
    if (!frameScripts_.Resize(size_t(frame) + 1)) return false;
  }
  frameScripts_[frame].Assign(function);
  return true;
}

}  // namespace Calyxa::Orl::AS3
