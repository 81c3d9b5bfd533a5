// The movie layer's event records as script events: a mouse record becomes a MouseEvent with the
// pointer's position in the target's space, its buttons, modifiers and related object; a key
// record a KeyboardEvent with a copy of the key; a device record the event of its sensor; a
// frame or stage record a plain Event for this object alone. Nothing is made when nobody would
// hear it.

#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"
#include "uikit/orl/as3/classes/orl/extension_events.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/movie/key_translation.h"
#include "uikit/orl/movie/mouse_state.h"
#include "uikit/orl/movie/movie_impl.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

namespace {

// Each road names the way a record becomes a script event. Here records go out as a plain Event to
// this object's own listeners. Every other road picks its class in ClassFor and its filler in
// DispatchMovieEvent.
enum class Road : uint8_t { Here, Mouse, Key, GamePad, Accelerometer, Geolocation, Status };

// One row per movie-layer record id: the builtin string that names the script event, the road it
// takes and whether the made event bubbles. Here rows never read the bubbles flag, because they
// skip MakeEventOfClass.
struct MovieType {
  uint32_t id;
  unsigned text;
  Road road;
  bool bubbles;
};
// Searched front to back by DispatchMovieEvent, which ignores an id missing from the table.
// Accelerometer and geolocation rows share the name "update", so only their road tells them apart.
// Roll rows do not bubble, yet ancestors' capture listeners still hear them.
constexpr MovieType kMovieTypes[] = {
    {EventId::Event_EnterFrame, BuiltinStrings::Str_enterFrame, Road::Here, false},
    {EventId::Event_MouseMove, BuiltinStrings::Str_mouseMove, Road::Mouse, true},
    {EventId::Event_MouseDown, BuiltinStrings::Str_mouseDown, Road::Mouse, true},
    {EventId::Event_MouseUp, BuiltinStrings::Str_mouseUp, Road::Mouse, true},
    {EventId::Event_KeyDown, BuiltinStrings::Str_keyDown, Road::Key, true},
    {EventId::Event_KeyUp, BuiltinStrings::Str_keyUp, Road::Key, true},
    {EventId::Event_RollOver, BuiltinStrings::Str_rollOver, Road::Mouse, false},
    {EventId::Event_RollOut, BuiltinStrings::Str_rollOut, Road::Mouse, false},
    {EventId::Event_MouseOver, BuiltinStrings::Str_mouseOver, Road::Mouse, true},
    {EventId::Event_MouseOut, BuiltinStrings::Str_mouseOut, Road::Mouse, true},
    {EventId::Event_Click, BuiltinStrings::Str_click, Road::Mouse, true},
    {EventId::Event_DoubleClick, BuiltinStrings::Str_doubleClick, Road::Mouse, true},
    {EventId::Event_MouseWheel, BuiltinStrings::Str_mouseWheel, Road::Mouse, true},
    {EventId::Event_Activate, BuiltinStrings::Str_activate, Road::Here, false},
    {EventId::Event_Deactivate, BuiltinStrings::Str_deactivate, Road::Here, false},
    {EventId::Event_Render, BuiltinStrings::Str_render, Road::Here, false},
    {EventId::Event_Resize, BuiltinStrings::Str_resize, Road::Here, false},
    {EventId::Event_GamePadAnalogChange, BuiltinStrings::Str_gamePadAnalogChange, Road::GamePad, true},
    {EventId::Event_AccelerometerUpdate, BuiltinStrings::Str_update, Road::Accelerometer, true},
    {EventId::Event_GeolocationUpdate, BuiltinStrings::Str_update, Road::Geolocation, true},
    {EventId::Event_Status, BuiltinStrings::Str_status, Road::Status, true},
};

// The extension classes are used only when the VM is a MovieVM with extensions enabled. Any other
// VM gets the plain classes.
bool ExtensionsOn(VM& vm) {
  auto* movieVM = dynamic_cast<MovieVM*>(&vm);
  return movieVM && movieVM->IsExtensionsEnabled();
}

// The display object a script object stands for, when it is a display object.
DisplayObject* DisplayOf(Object* object) {
  // The kind check has to come first. The static_cast below is valid only for display kinds. A
  // null or non-display object yields nullptr, which makes FillMouseFields stop before positions.
  if (!object || !DisplayObjectInstance::IsDisplayKind(DisplayObjectInstance::KindOf(object))) return nullptr;
  return static_cast<DisplayObjectInstance*>(object)->GetDisplayObject();
}

// The pointer's fields: modifiers, wheel, the position in the target's space (twips), the
// buttons and, for over and out, the object now under the mouse.
void FillMouseFields(MouseEventInstance& made, const EventId& record, Object* target, bool extensions) {
  // Modifier bits are 0x04 Alt, 0x02 Ctrl and 0x01 Shift. A value of 0x07 sets all three. Higher
  // bits are not read here.
  made.AltKey = (record.Modifiers & 0x04) ? 1 : 0;
  made.CtrlKey = (record.Modifiers & 0x02) ? 1 : 0;
  made.ShiftKey = (record.Modifiers & 0x01) ? 1 : 0;
  made.Delta = record.WheelDelta;
  // The controller byte is read as signed, so 200 becomes -56. That skips GetMouse, and MouseIdx
  // below then holds 4294967240.
  const int32_t mouseIndex = int8_t(record.Controller);
  if (extensions) {
    // Only the Ex class carries these fields. The cast leaves a plain MouseEvent untouched, even
    // if the extensions flag is set.
    if (auto* ex = dynamic_cast<MouseEventExInstance*>(&made)) {
      ex->MouseIdx = uint32_t(mouseIndex);
      ex->NestingIdx = record.MiceOver;
      ex->ButtonIdx = record.Button;
    }
  }
  DisplayObject* object = DisplayOf(target);
  MovieImpl* movie = object ? DisplayObjectInstance::MovieOf(object) : nullptr;
  MouseState* state = movie && mouseIndex >= 0 ? movie->GetMouse(uint32_t(mouseIndex)) : nullptr;
  // Without a display target, its movie or a mouse state, the event keeps position 0, buttons 0
  // and no related object.
  if (!state) return;
  Render::Matrix2x4 world;
  world.SetIdentity();
  object->GetWorldMatrix(&world);
  float local[2] = {0, 0};
  // Maps the mouse's stage twips into the target's space. For example, with scale 2 and x offset
  // 2000, mouse x 2200 gives (2200 - 2000) / 2 = 100 twips.
  world.TransformByInverse(local, state->X, state->Y);
  made.LocalX = double(local[0]);
  made.LocalY = double(local[1]);
  // Roll and over/out events report PreviousButtons, the mask before the latest change. With
  // Buttons 0x6 and PreviousButtons 0x5, an over reports 0x5 and a move reports 0x6.
  const bool crossing = record.Id == EventId::Event_RollOver || record.Id == EventId::Event_RollOut ||
                        record.Id == EventId::Event_MouseOver || record.Id == EventId::Event_MouseOut;
  made.Buttons = crossing ? state->PreviousButtons : state->Buttons;
  if (record.Id == EventId::Event_MouseOver || record.Id == EventId::Event_MouseOut) {
    // The related object is the script instance the mouse state targets now. For mouseOut it is
    // cleared when that instance is the target itself. Roll events never get one here.
    Object* related = DisplayObjectInstance::InstanceOf(state->GetTarget());
    if (record.Id == EventId::Event_MouseOut && related == target) related = nullptr;
    made.RelatedObject.SetPtr(related);
  }
}

// A copy of the key record; a missing character comes from the key with Shift and Caps Lock.
void FillKeyFields(KeyboardEventInstance& made, const EventId& record, bool extensions) {
  // The key record's bytes are copied as given. Only the character code can be supplied from
  // elsewhere.
  made.EventId = record.Id;
  made.WideCharCode = record.WideChar;
  made.KeyCode = record.KeyCode;
  made.CharCode = uint8_t(record.AsciiCode);
  // A zero ASCII code is worked out from the key code and modifiers. Key 65 gives 'a' with no
  // modifiers, 'A' with 0x01 or 0x08, and 'a' with 0x09. A nonzero code such as 'q' is kept.
  if (made.CharCode == 0) made.CharCode = KeyToAscii(record.KeyCode, record.Modifiers);
  // The record's MiceOver and WheelDelta fields carry key bytes here. KeyByteB keeps only the low
  // 8 bits of the delta.
  made.KeyByteA = record.MiceOver;
  made.KeyboardIndex = record.Controller;
  made.Modifiers = record.Modifiers;
  made.KeyByteB = uint8_t(record.WheelDelta);
  made.KeyLocation = 0;
  if (extensions) {
    // Sign-extended from the byte, so a controller of 255 gives 0xFFFFFFFF. KeyboardIndex instead
    // keeps the raw value.
    if (auto* ex = dynamic_cast<KeyboardEventExInstance*>(&made)) ex->ControllerIdx = uint32_t(int32_t(int8_t(record.Controller)));
  }
}

// Returns the VM's cached class for each road, with the Ex variants for mouse and key when
// extensions are on. Here returns nullptr, but DispatchMovieEvent returns before asking for it.
ClassTraits* ClassFor(VM& vm, Road road, bool extensions) {
  switch (road) {
    case Road::Mouse:
      return extensions ? CachedEventClass(vm, MovieVM::Cache_MouseEventEx, kMouseEventExType)
                        : CachedEventClass(vm, MovieVM::Cache_MouseEvent, kMouseEventType);
    case Road::Key:
      return extensions ? CachedEventClass(vm, MovieVM::Cache_KeyboardEventEx, kKeyboardEventExType)
                        : CachedEventClass(vm, MovieVM::Cache_KeyboardEvent, kKeyboardEventType);
    case Road::GamePad:
      return CachedEventClass(vm, MovieVM::Cache_GamePadAnalogEvent, kGamePadAnalogEventType);
    case Road::Accelerometer:
      return CachedEventClass(vm, MovieVM::Cache_AccelerometerEvent, kAccelerometerEventType);
    case Road::Geolocation:
      return CachedEventClass(vm, MovieVM::Cache_GeolocationEvent, kGeolocationEventType);
    case Road::Status:
      return CachedEventClass(vm, MovieVM::Cache_StatusEvent, kStatusEventType);
    case Road::Here:
      break;
  }
  return nullptr;
}

void FillDeviceFields(EventInstance& made, Road road, const EventId& record) {
  // A record without device values reads this default-built set instead, so no branch below needs
  // a null check.
  static const DeviceValues kNone;
  const DeviceValues& values = record.Device ? *record.Device : kNone;
  VM& vm = made.GetVM();
  if (auto* pad = dynamic_cast<GamePadAnalogEventInstance*>(&made)) {
    pad->Code = values.Code;
    pad->ControllerIdx = record.Controller;
    pad->XValue = double(values.X);
    pad->YValue = double(values.Y);
  } else if (auto* accel = dynamic_cast<AccelerometerEventInstance*>(&made); accel && road == Road::Accelerometer) {
    // The record's first number goes last. Numbers 1.5, 3, 4.5, 6 give Values {3, 4.5, 6, 1.5}.
    accel->Values[3] = values.Numbers[0];
    for (int i = 0; i < 3; ++i) accel->Values[i] = values.Numbers[1 + i];
  } else if (auto* location = dynamic_cast<GeolocationEventInstance*>(&made)) {
    // Copies as many numbers as Values holds, index for index.
    std::memcpy(location->Values, values.Numbers, sizeof(location->Values));
  } else if (auto* status = dynamic_cast<StatusEventInstance*>(&made)) {
    // A null text leaves Code or Level as it was.
    if (values.Texts[0]) status->Code = vm.MakeString(values.Texts[0]);
    if (values.Texts[1]) status->Level = vm.MakeString(values.Texts[1]);
  }
}

}  // namespace

// Returns false only when a listener prevented the default. An unknown id, no listener or a failed
// creation all return true.
bool EventDispatcherInstance::DispatchMovieEvent(const EventId& movieEvent, DisplayObject* object) {
  const MovieType* kind = nullptr;
  for (const MovieType& k : kMovieTypes) {
    if (k.id == movieEvent.Id) {
      kind = &k;
      break;
    }
  }
  if (!kind) return true;
  VM& vm = GetVM();
  ASStringNode* type = vm.GetBuiltins().Get(kind->text);
  // Frame and stage events: this object's own listeners, no path.
  if (kind->road == Road::Here) {
    // Only this object's own listeners count. No path is walked for frame and stage events.
    if (!HasListenerFor(type, false)) return true;
    return DispatchSimpleEvent(type, GetEventObject(), false, object);
  }
  // Nobody would hear it: no event object is made.
  if (!WillTrigger(type)) return true;
  const bool extensions = ExtensionsOn(vm);
  GcPtr<EventInstance> event;
  if (!MakeEventOfClass(vm, ClassFor(vm, kind->road, extensions), type, kind->bubbles, false, event)) {
    // A pending exception from creation is reported and dropped, so the caller sees true and no
    // exception is left behind.
    if (vm.IsExceptionPending()) vm.OutputAndIgnoreException();
    return true;
  }
  Object* target = GetEventObject();
  // The target is set before dispatch. Stage positions are later read through the event's target,
  // and a non-display target yields 0.
  event->SetTarget(target);
  if (kind->road == Road::Mouse) {
    if (auto* mouse = dynamic_cast<MouseEventInstance*>(event.Get())) FillMouseFields(*mouse, movieEvent, target, extensions);
  } else if (kind->road == Road::Key) {
    if (auto* key = dynamic_cast<KeyboardEventInstance*>(event.Get())) FillKeyFields(*key, movieEvent, extensions);
  } else {
    FillDeviceFields(*event, kind->road, movieEvent);
  }
  // Listeners run along the path of `object`: ancestors' capture listeners first, then the
  // target's, then bubbling ancestors' when the event bubbles.
  DispatchToPath(event.Get(), object);
  return !event->IsDefaultPrevented();
}

}  // namespace Calyxa::Orl::AS3
