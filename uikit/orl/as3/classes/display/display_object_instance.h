#pragma once
// The script face of a movie-layer display object: flash.display.DisplayObject's native
// instance, the base of every display class's. It holds a counted reference to its display
// object; the object's script part leads back to the instance. The display traits kind (24 to
// 35, the traits' type code) tells display classes apart without a class lookup.

#include "uikit/kernel/ref_count.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/traits.h"

#include <cstdint>

namespace Calyxa::Orl {
class DisplayObject;
class MovieImpl;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

// Keeps a display object alive past its instance while the collector runs: the collector's
// deferred chain releases it once the collection ends.
class DisplayObjectReleaseRecord : public DeferredReleaseObject {
 public:
  DisplayObjectReleaseRecord() = default;
  ~DisplayObjectReleaseRecord() override;
  // Takes a reference to the object (releasing one held).
  void Hold(DisplayObject* object);

 private:
  DisplayObject* object_ = nullptr;
};

class DisplayObjectInstance : public EventDispatcherInstance {
 public:
  explicit DisplayObjectInstance(InstanceTraits* traits);
  ~DisplayObjectInstance() override;
  // The dispatcher's walk, then loaderInfo.
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  // The bound display object; DisplayObject itself makes none on demand.
  DisplayObject* GetDisplayObject() const override { return displayObject_; }
  // Binds the instance to the object (counted; the one held before is released).
  void SetDisplayObject(DisplayObject* object);

  Object* GetLoaderInfo() const { return loaderInfo_.Get(); }
  // The instance must not be null; null clears the field.
  static void StoreLoaderInfo(DisplayObjectInstance* instance, Object* loaderInfo);

  // Display traits kinds.
  static bool IsDisplayKind(uint32_t kind) { return kind >= Traits::Type_DisplayObject && kind <= Traits::Type_Loader; }
  static bool IsContainerKind(uint32_t kind) { return IsDisplayKind(kind) && kind > Traits::Type_SimpleButton; }
  static bool IsSpriteKind(uint32_t kind) { return kind == Traits::Type_Sprite || kind == Traits::Type_MovieClip; }
  // The kind of an object's instance traits (a class object never counts); 0 for other objects.
  static uint32_t KindOf(const Object* object);

  // The script object of a display object as its part holds it (none is made), or null.
  static Object* InstanceOf(const DisplayObject* object);
  // The same, made first when the object has none yet and its part can make one.
  static Object* EnsureInstanceOf(DisplayObject* object);
  // The movie a display object plays in, or null.
  static MovieImpl* MovieOf(const DisplayObject* object);
  // The first display object from `object` up whose script object has a loaderInfo (a movie
  // root), or null. The walk is bounded.
  static DisplayObject* FindRoot(DisplayObject* object);
  // Whether the topmost ancestor of `object` is its movie's stage.
  static bool IsOnStage(const DisplayObject* object);

 private:
  GcPtr<Object> loaderInfo_;
  DisplayObject* displayObject_ = nullptr;
  DisplayObjectReleaseRecord* releaseRecord_ = nullptr;
};

// The display instance a value holds, or null.
DisplayObjectInstance* AsDisplayObjectInstance(const Value& value);

}  // namespace Calyxa::Orl::AS3
