#include "uikit/orl/as3/classes/display/display_object_instance.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/runtime/as3_support.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/button_display_object.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_load_data.h"
#include "uikit/orl/script_part.h"

namespace Calyxa::Orl::AS3 {

namespace {

// Parent chains are walked at most this far: a broken tree cannot hold a walk.
constexpr int kMaxDepth = 4096;

}  // namespace

DisplayObjectReleaseRecord::~DisplayObjectReleaseRecord() { Hold(nullptr); }

void DisplayObjectReleaseRecord::Hold(DisplayObject* object) {
  if (object) object->AddRef();
  if (object_) object_->Release();
  object_ = object;
}

DisplayObjectInstance::DisplayObjectInstance(InstanceTraits* traits) : EventDispatcherInstance(traits) {
  releaseRecord_ = new (GlobalHeap) DisplayObjectReleaseRecord;
}

DisplayObjectInstance::~DisplayObjectInstance() {
  if (displayObject_) {
    // The part must not keep a pointer to an instance that goes.
    if (ScriptCompanion* part = GetCompanion()) part->ForgetInstance(this);
    // A display object released while the collector runs could reach script objects the
    // collection is freeing: the collector lets it go once the collection ended.
    GcCollector* collector = GetVM().GetCollector();
    if (counted_ && collector && collector->IsCollecting() && releaseRecord_) {
      releaseRecord_->Hold(displayObject_);
      releaseRecord_->AddRef();
      collector->DeferRelease(releaseRecord_);
    }
  }
  if (releaseRecord_) releaseRecord_->Release();
  SetDisplayObject(nullptr, false);
  loaderInfo_.Reset();
}

void DisplayObjectInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  EventDispatcherInstance::VisitChildren(collector, visit);
  loaderInfo_.Visit(collector, visit);
}

ScriptCompanion* DisplayObjectInstance::GetCompanion() const { return ScriptCompanion::Of(displayObject_); }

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

void DisplayObjectInstance::StoreLoaderInfo(DisplayObjectInstance* instance, Object* loaderInfo) {
  instance->AddRef();
  if (loaderInfo) {
    instance->loaderInfo_.SetPtr(loaderInfo);
  } else {
    instance->loaderInfo_.Reset();
  }
  instance->Release();
}

uint32_t DisplayObjectInstance::KindOf(const Object* object) {
  if (!object) return 0;
  const Traits* traits = object->GetTraits();
  if (traits->IsClassTraits()) return 0;
  const uint32_t kind = traits->GetTypeCode();
  return IsDisplayKind(kind) ? kind : 0;
}

Object* DisplayObjectInstance::InstanceOf(const DisplayObject* object) {
  ScriptPart* part = object ? object->GetScriptPart() : nullptr;
  return part ? part->GetAS3Object() : nullptr;
}

Object* DisplayObjectInstance::EnsureInstanceOf(DisplayObject* object) {
  ScriptPart* part = object ? object->GetScriptPart() : nullptr;
  if (!part) return nullptr;
  if (!part->GetAS3Object()) {
    if (ScriptCompanion* companion = ScriptCompanion::Of(object)) companion->EnsureInstance();
  }
  return part->GetAS3Object();
}

MovieImpl* DisplayObjectInstance::MovieOf(const DisplayObject* object) { return object ? object->GetMovieImpl() : nullptr; }

DisplayObject* DisplayObjectInstance::FindRoot(DisplayObject* object) {
  for (int depth = 0; object && depth < kMaxDepth; ++depth, object = object->GetParent()) {
    auto* instance = dynamic_cast<DisplayObjectInstance*>(InstanceOf(object));
    if (instance && instance->GetLoaderInfo()) return object;
  }
  return nullptr;
}

bool DisplayObjectInstance::IsOnStage(const DisplayObject* object) {
  MovieImpl* movie = MovieOf(object);
  const DisplayObject* stage = movie ? movie->GetStage() : nullptr;
  if (!stage) return false;
  for (int depth = 0; object && depth < kMaxDepth; ++depth) {
    if (!object->GetParent()) return object == stage;
    object = object->GetParent();
  }
  return false;
}

MovieRoot* DisplayObjectInstance::RootOf(VM& vm) {
  auto* movieVM = dynamic_cast<MovieVM*>(&vm);
  return movieVM ? movieVM->GetMovieRoot() : nullptr;
}

bool DisplayObjectInstance::FindClassSymbol(MovieRoot* root, uint32_t* id, MovieDefImpl** movieDef) {
  MovieImpl* movie = root->GetMovieImpl();
  MovieDefImpl* main = movie ? movie->GetMovieDef() : nullptr;
  // The class, then its parents, as long as they are classes of script code: each looked up in
  // the definition its code came from (a loaded movie links its own symbols), else the movie's.
  unsigned depth = 0;
  for (Traits* traits = GetTraits(); traits && traits->IsAbcTraits() && depth < Traits::kMaxChainDepth;
       traits = traits->GetParent(), ++depth) {
    MovieDefImpl* def = root->GetAbcFileMovieDef(traits->GetAbcFile());
    if (!def) def = main;
    if (!def || !def->GetDataDef()) continue;
    const ASString name = traits->GetQualifiedName();
    if (def->GetDataDef()->FindSymbolOfClass(name.ToCStr(), id)) {
      *movieDef = def;
      return true;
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
  // The object belongs to the definition whose code makes it: a script class's own, else that of
  // the code running. A loaded movie's objects thus leave the root's tables when it unloads.
  MovieDefImpl* def = GetTraits()->IsAbcTraits() ? root->GetAbcFileMovieDef(GetTraits()->GetAbcFile()) : nullptr;
  if (!def) def = root->GetRunningMovieDef();
  uint32_t id = GetEmptyCharacterId();
  MovieDefImpl* owner = def;
  FindClassSymbol(root, &id, &owner);
  CharacterLookup lookup;
  CharacterDef* character = owner && owner->LookupCharacter(id, &lookup) ? lookup.Def : nullptr;
  DisplayObject* object = AS3Support::CreateCharacterInstance(root, character, owner, nullptr, int32_t(id), kind);
  if (!object) return;
  BindCreated(object);
  object->Release();
}

void DisplayObjectInstance::BindCreated(DisplayObject* object) {
  VM& vm = GetVM();
  MovieRoot* root = RootOf(vm);
  MovieImpl* movie = root ? root->GetMovieImpl() : nullptr;
  SetDisplayObject(object, true);
  if (ScriptCompanion* part = GetCompanion()) {
    part->SetRawInstance(this);
    // A class of loaded code looks its classes up where that code lives. A library class keeps
    // the companion's default: counting the system domain from a display object that a script
    // keeps in a static would keep the machine alive.
    if (GetTraits()->IsAbcTraits()) part->SetAppDomain(GetTraits()->GetAppDomain());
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
uint32_t SimpleButtonInstance::GetDisplayKind() const { return CharacterKind_Button; }
uint32_t SimpleButtonInstance::GetEmptyCharacterId() const { return MovieLoadData::kEmptyButtonId; }

void SimpleButtonInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  InteractiveObjectInstance::VisitChildren(collector, visit);
  for (GcPtr<Object>& state : states_) state.Visit(collector, visit);
}

void SimpleButtonInstance::AS3Constructor(unsigned argc, const Value* argv) {
  InteractiveObjectInstance::AS3Constructor(argc, argv);
  for (unsigned i = 0; i < argc && i < 4; ++i) {
    if (DisplayObjectInstance* state = AsDisplayObjectInstance(argv[i])) SetState(int(i), state);
  }
}

void SimpleButtonInstance::SetState(int state, DisplayObjectInstance* object) {
  DisplayObject* self = GetDisplayObject();
  auto* button = self && self->GetType() == DisplayObject::Type_Button ? static_cast<ButtonDisplayObject*>(self) : nullptr;
  DisplayObject* child = object ? object->GetDisplayObject() : nullptr;
  // A button never holds itself or one of its ancestors: that would close a loop in the tree.
  for (DisplayObject* up = button; child && up; up = up->GetParent()) {
    if (up == child) return;
  }
  if (button) {
    if (child) {
      button->SetStateObject(state & 3, child);
    } else {
      button->ReleaseState(state & 3);
    }
  }
  states_[state & 3] = GcPtr<Object>(object);
}

void ShapeInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  DisplayObjectInstance::VisitChildren(collector, visit);
  graphics_.Visit(collector, visit);
}

void SpriteInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  DisplayObjectContainerInstance::VisitChildren(collector, visit);
  graphics_.Visit(collector, visit);
}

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

DisplayObjectInstance* AsDisplayObjectInstance(const Value& value) {
  return value.IsObject() && value.GetObject() ? dynamic_cast<DisplayObjectInstance*>(value.GetObject()) : nullptr;
}

}  // namespace Calyxa::Orl::AS3
