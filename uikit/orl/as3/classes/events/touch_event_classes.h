#pragma once
// The touch and gesture events of flash.events: TouchEvent (one touch point), GestureEvent (a
// two-finger tap, and the base of the others), TransformGestureEvent (pan, rotate, swipe,
// zoom), PressAndTapGestureEvent, and the constants of GesturePhase. Nothing in the kit makes
// them: scripts construct and dispatch them. Positions are kept in stage twips; the local ones
// a script reads are derived once, on first need, from the target's world matrix, unless a
// script or the constructor set them.

#include "uikit/orl/as3/classes/events/event_instance.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

class TouchEventInstance : public EventInstance {
 public:
  explicit TouchEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  ~TouchEventInstance() override { relatedObject.Reset(); }
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // (type, bubbles, cancelable, touchPointID, isPrimaryTouchPoint, localX, localY, sizeX,
  // sizeY, pressure, relatedObject, ctrlKey, altKey, shiftKey, commandKey, controlKey).
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "TouchEvent"; }
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;
  // localX, localY, sizeX and sizeY from the stage values, once.
  void Derive();

  uint8_t altKey = 0, ctrlKey = 0, shiftKey = 0, commandKey = 0, controlKey = 0;  // modifier keys
  GcPtr<Object> relatedObject;
  double localX = 0, localY = 0, sizeX = 0, sizeY = 0, stageX = 0, stageY = 0;  // twips
  double pressure = 1.0;
  int32_t touchPointID = 0;
  uint8_t isPrimaryTouchPoint = 0;
  uint8_t localDone = 0;
};

class GestureEventInstance : public EventInstance {
 public:
  explicit GestureEventInstance(InstanceTraits* traits) : EventInstance(traits) {}
  // (type, bubbles, cancelable, phase, localX, localY, ctrlKey, altKey, shiftKey, commandKey,
  // controlKey).
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "GestureEvent"; }
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;
  void DeriveLocal();
  // "all", "begin", "end", "update" (exactly) → 1 to 4; anything else, null included, 0.
  void SetPhase(const Value& phase);

  uint8_t altKey = 0, ctrlKey = 0, shiftKey = 0, commandKey = 0, controlKey = 0;  // modifier keys
  double localX = 0, localY = 0, stageX = 0, stageY = 0;  // twips
  int32_t phase = 1;
  uint8_t localDone = 0;

 protected:
  void CopyGestureFields(GestureEventInstance& copy) const;
};

class PressAndTapGestureEventInstance : public GestureEventInstance {
 public:
  using GestureEventInstance::GestureEventInstance;
  // (type, bubbles, cancelable, phase, localX, localY, tapLocalX, tapLocalY, ctrlKey, altKey,
  // shiftKey, commandKey, controlKey).
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "PressAndTapGestureEvent"; }
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;
  void DeriveTap();

  double tapLocalX = 0, tapLocalY = 0, tapStageX = 0, tapStageY = 0;  // twips
  uint8_t tapStageValid = 0;
  uint8_t tapLocalDone = 0;
};

class TransformGestureEventInstance : public GestureEventInstance {
 public:
  using GestureEventInstance::GestureEventInstance;
  // (type, bubbles, cancelable, phase, localX, localY, scaleX, scaleY, rotation, offsetX,
  // offsetY, ctrlKey, altKey, shiftKey, commandKey, controlKey).
  void AS3Constructor(unsigned argc, const Value* argv) override;
  const char* GetClassName() const override { return "TransformGestureEvent"; }
  ClassTraits* GetEventClass() const override;
  bool Clone(GcPtr<EventInstance>& out) override;
  void DeriveOffsets();

  double stageOffsetX = 0, stageOffsetY = 0;  // twips, stage space
  double offsetX = 0, offsetY = 0;            // twips, the parent's space
  double scaleX = 1.0, scaleY = 1.0, rotation = 0;
  uint8_t offsetDone = 0;
};

extern const ClassTypeRecord kTouchEventType;
extern const ClassTypeRecord kGestureEventType;
extern const ClassTypeRecord kTransformGestureEventType;
extern const ClassTypeRecord kPressAndTapGestureEventType;
extern const ClassTypeRecord kGesturePhaseType;

extern const ClassInfoRecord* const kTouchEventClassList[];
extern const size_t kTouchEventClassCount;

}  // namespace Calyxa::Orl::AS3
