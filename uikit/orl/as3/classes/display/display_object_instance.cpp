#include "uikit/orl/as3/classes/display/display_object_instance.h"

#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/movie/movie_impl.h"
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
    ScriptPart* part = displayObject_->GetScriptPart();
    // The part must not keep a pointer to an instance that goes.
    if (part && part->GetAS3Object() == this) {
      if (auto* companion = dynamic_cast<ScriptCompanion*>(part)) companion->ForgetInstance(this);
    }
    // A display object released while the collector runs could reach script objects the
    // collection is freeing: the collector lets it go once the collection ended.
    GcCollector* collector = GetVM().GetCollector();
    if (collector && collector->IsCollecting() && releaseRecord_) {
      releaseRecord_->Hold(displayObject_);
      releaseRecord_->AddRef();
      collector->DeferRelease(releaseRecord_);
    }
  }
  if (releaseRecord_) releaseRecord_->Release();
  SetDisplayObject(nullptr);
  loaderInfo_.Reset();
}

void DisplayObjectInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  EventDispatcherInstance::VisitChildren(collector, visit);
  loaderInfo_.Visit(collector, visit);
}

void DisplayObjectInstance::SetDisplayObject(DisplayObject* object) {
  if (object) object->AddRef();
  if (displayObject_) displayObject_->Release();
  displayObject_ = object;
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
    if (auto* companion = dynamic_cast<ScriptCompanion*>(part)) companion->EnsureInstance();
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

DisplayObjectInstance* AsDisplayObjectInstance(const Value& value) {
  return value.IsObject() && value.GetObject() ? dynamic_cast<DisplayObjectInstance*>(value.GetObject()) : nullptr;
}

}  // namespace Calyxa::Orl::AS3
