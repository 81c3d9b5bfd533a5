// flash.display.InteractiveObject and flash.display.DisplayObjectContainer: the input, tab and
// focus settings of interactive objects, and the child list of containers. The re-parenting and
// its added and removed events are the container companion's; a move inside one container sends
// none.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/display/display_natives.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/geom/geom_classes.h"
#include "uikit/orl/as3/classes/text/text_snapshot_class.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/movie/interactive_cast.h"

#include <cstdint>
#include <iterator>
#include <utility>

namespace Calyxa::Orl::AS3 {

// Native thunks for the InteractiveObject and DisplayObjectContainer classes, gathered into two
// MethodThunkEntry tables that the class records and class infos at the end hand to the VM with a
// display factory per instance class. Each thunk resolves the receiver to its display object or
// container script part, converts and checks its arguments, raising the VM's Type, Range or
// Argument errors, then works on the interactive flags or the container's child list. The tab
// setters then send a bubbling change event from the receiver, while the mouse setters send none.
// Child-list edits go through the script part's AddChild, AddChildAt and RemoveChild, and an
// object handed back by RemoveChild is released by its caller here. Interactive instances also
// hold a context menu that they trace for the collector.
InteractiveObjectInstance::~InteractiveObjectInstance() { contextMenu_.Reset(); }

// Keeps the context menu reachable for the collector in addition to whatever the display base
// visits.
void InteractiveObjectInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  DisplayObjectInstance::VisitChildren(collector, visit);
  contextMenu_.Visit(collector, visit);
}

// The base constructor runs only when the instance already has a display object or its class may
// be constructed; otherwise ArgumentError 2012 is thrown and construction stops.
void InteractiveObjectInstance::AS3Constructor(unsigned argc, const Value* argv) {
  if (!GetDisplayObject() && !IsConstructible()) {
    GetVM().ThrowArgumentError(VM::Error(GetVM(), 2012));
    return;
  }
  DisplayObjectInstance::AS3Constructor(argc, argv);
}

// A null menu resets the held pointer instead of storing null, so GetContextMenu then answers
// null.
void InteractiveObjectInstance::SetContextMenu(Object* menu) {
  if (menu) {
    contextMenu_.SetPtr(menu);
  } else {
    contextMenu_.Reset();
  }
}

// Besides its own fields, visits the instance held by each child's script companion, in list
// order; a container without a script part, or children without a companion, add nothing.
void DisplayObjectContainerInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  InteractiveObjectInstance::VisitChildren(collector, visit);
  ContainerScriptPart* part = ContainerPartOf(GetDisplayObject());
  DisplayObjContainer* container = part ? part->GetContainer() : nullptr;
  for (size_t i = 0; container && i < container->GetChildCount(); ++i) {
    if (ScriptCompanion* child = ScriptCompanion::Of(container->GetChildAt(i))) child->VisitHeldInstance(collector, visit);
  }
}

namespace {

// Package name shared by both class records below.
constexpr char kIoPackage[] = "flash.display";

// Null when the receiver has no display object or it is not interactive, which makes each flag
// thunk below do nothing.
InteractiveObject* InteractiveOfThis(VM& vm, const Value& thisValue) { return AsInteractive(DisplayObjectOfThis(vm, thisValue)); }

// A bubbling Event of the type from the receiver along its display chain.
void DispatchChange(VM& vm, const Value& thisValue, const char* type) {
  // Nothing is sent when the receiver is no display instance or the event cannot be created; the
  // receiver's own display object is passed as where dispatch starts.
  auto* self = AsEventDispatcher(thisValue);
  auto* display = self ? dynamic_cast<DisplayObjectInstance*>(self) : nullptr;
  if (!display) return;
  const ASString name = vm.MakeConstString(type);
  GcPtr<EventInstance> event;
  if (!EventDispatcherInstance::CreateEventObject(vm, event, name.GetNode(), true, false)) return;
  display->Dispatch(event.Get(), display->GetDisplayObject());
}

// ---- InteractiveObject ----

InteractiveScriptPart* InteractivePartOf(DisplayObject* object) {
  // Null unless the object is interactive and its companion is an InteractiveScriptPart.
  return AsInteractive(object) ? dynamic_cast<InteractiveScriptPart*>(ScriptCompanion::Of(object)) : nullptr;
}

void GetDoubleClickEnabled(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  InteractiveScriptPart* part = InteractivePartOf(DisplayObjectOfThis(vm, thisValue));
  // When resolving the receiver left an exception pending the result is untouched; otherwise a
  // missing part reads as false.
  if (!vm.IsExceptionPending()) result.SetBool(part && part->IsDoubleClickEnabled());
}
void SetDoubleClickEnabled(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  InteractiveScriptPart* part = InteractivePartOf(DisplayObjectOfThis(vm, thisValue));
  // Without a part or an argument the call does nothing and raises no error.
  if (part && argc) part->SetDoubleClickEnabled(argv[0].ToBoolean());
}

// Settings stored as "off" bits: the getter answers the opposite.
template <uint32_t Flag>
void GetInteractiveOff(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // Example: with IFlag_MouseOff set, mouseEnabled reads false; with it clear it reads true, so an
  // object with no off bits reports the setting on.
  if (InteractiveObject* object = InteractiveOfThis(vm, thisValue)) result.SetBool(!(object->GetInteractiveFlags() & Flag));
}
template <uint32_t Flag>
void SetInteractiveOffQuiet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  InteractiveObject* object = InteractiveOfThis(vm, thisValue);
  // Stores the inverted argument and sends no change event; used for mouseEnabled and
  // mouseChildren.
  if (object && argc) object->SetInteractiveFlags(Flag, !argv[0].ToBoolean());
}

void SetTabChildren(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  InteractiveObject* object = InteractiveOfThis(vm, thisValue);
  if (!object || !argc) return;
  // The flag is written before the event goes out, so listeners read the new value.
  object->SetInteractiveFlags(InteractiveObject::IFlag_TabChildrenOff, !argv[0].ToBoolean());
  DispatchChange(vm, thisValue, "tabChildrenChange");
}

void GetTabEnabled(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  InteractiveObject* object = InteractiveOfThis(vm, thisValue);
  if (!object) return;
  // True only when both bits are set: a value never assigned reads false, as does one assigned
  // false.
  const uint32_t both = InteractiveObject::IFlag_TabEnabledValue | InteractiveObject::IFlag_TabEnabledSet;
  result.SetBool((object->GetInteractiveFlags() & both) == both);
}
void SetTabEnabled(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  InteractiveObject* object = InteractiveOfThis(vm, thisValue);
  if (!object || !argc) return;
  // Marks the value as assigned before storing it, so later reads depend only on the value bit.
  object->SetInteractiveFlags(InteractiveObject::IFlag_TabEnabledSet, true);
  object->SetInteractiveFlags(InteractiveObject::IFlag_TabEnabledValue, argv[0].ToBoolean());
  DispatchChange(vm, thisValue, "tabEnabledChange");
}

void GetTabIndex(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (InteractiveObject* object = InteractiveOfThis(vm, thisValue)) result.SetSInt32(object->GetTabIndex());
}
void SetTabIndex(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  InteractiveObject* object = InteractiveOfThis(vm, thisValue);
  int32_t index = 0;
  // A failed integer conversion stores nothing and sends no event.
  if (!object || !argc || !argv[0].ToInt32(index)) return;
  object->SetTabIndex(index);
  DispatchChange(vm, thisValue, "tabIndexChange");
}

// null until set; undefined clears it again.
void GetFocusRect(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  InteractiveObject* object = InteractiveOfThis(vm, thisValue);
  if (!object) return;
  const uint32_t flags = object->GetInteractiveFlags();
  // The Set bit is clear both before any assignment and after an undefined one.
  if (flags & InteractiveObject::IFlag_FocusRectSet) {
    result.SetBool((flags & InteractiveObject::IFlag_FocusRectValue) != 0);
  } else {
    result.SetNull();
  }
}
void SetFocusRect(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  InteractiveObject* object = InteractiveOfThis(vm, thisValue);
  if (!object || !argc) return;
  if (argv[0].IsUndefined()) {
    // Clearing both bits returns the getter to null.
    object->SetInteractiveFlags(InteractiveObject::IFlag_FocusRectSet | InteractiveObject::IFlag_FocusRectValue, false);
    return;
  }
  // Any other value, null included, becomes a boolean through ToBoolean, so null stores false.
  object->SetInteractiveFlags(InteractiveObject::IFlag_FocusRectSet, true);
  object->SetInteractiveFlags(InteractiveObject::IFlag_FocusRectValue, argv[0].ToBoolean());
}

void GetContextMenu(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // For a receiver that is not an InteractiveObject instance the result is left unchanged.
  auto* self = NativeThis<InteractiveObjectInstance>(vm, thisValue);
  if (!self) return;
  if (Object* menu = self->GetContextMenu()) {
    result = Value(menu);
  } else {
    result.SetNull();
  }
}
// Any instance, or null; other values (undefined, primitives, class objects) are no menu.
void SetContextMenu(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  auto* self = NativeThis<InteractiveObjectInstance>(vm, thisValue);
  if (!self || !argc) return;
  const Value& menu = argv[0];
  // An object value holding no object skips the class check and reaches SetContextMenu as a null
  // pointer, which clears the menu; a class object raises TypeError 1034 like a primitive does.
  if (!menu.IsObject() || (menu.GetObject() && menu.GetObject()->GetTraits()->IsClassTraits())) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  self->SetContextMenu(menu.GetObject());
}

// Signature tables: the first slot is the return type and the rest are the parameters; nullptr
// leaves a slot untyped.
const ClassTypeRecord* const kIoFlagResult[1] = {&kBooleanType};
const ClassTypeRecord* const kIoFlagArg[2] = {nullptr, &kBooleanType};
const ClassTypeRecord* const kIoIntResult[1] = {&kIntType};
const ClassTypeRecord* const kIoIntArg[2] = {nullptr, &kIntType};
const ClassTypeRecord* const kIoObjectResult[1] = {&kObjectType};

}  // namespace

// One getter and one setter entry per property, paired by name and marked kDisplayGetter or
// kDisplaySetter.
const MethodThunkEntry kInteractiveObjectMethods[] = {
    {&GetContextMenu, kIoObjectResult, "contextMenu", nullptr, kDisplayGetter, nullptr},
    {&SetContextMenu, kUntypedArgs, "contextMenu", nullptr, kDisplaySetter, nullptr},
    {&GetDoubleClickEnabled, kIoFlagResult, "doubleClickEnabled", nullptr, kDisplayGetter, nullptr},
    {&SetDoubleClickEnabled, kIoFlagArg, "doubleClickEnabled", nullptr, kDisplaySetter, nullptr},
    {&GetFocusRect, kUntypedArgs, "focusRect", nullptr, kDisplayGetter, nullptr},
    {&SetFocusRect, kUntypedArgs, "focusRect", nullptr, kDisplaySetter, nullptr},
    {&GetInteractiveOff<InteractiveObject::IFlag_MouseOff>, kIoFlagResult, "mouseEnabled", nullptr, kDisplayGetter, nullptr},
    {&SetInteractiveOffQuiet<InteractiveObject::IFlag_MouseOff>, kIoFlagArg, "mouseEnabled", nullptr, kDisplaySetter, nullptr},
    {&GetTabEnabled, kIoFlagResult, "tabEnabled", nullptr, kDisplayGetter, nullptr},
    {&SetTabEnabled, kIoFlagArg, "tabEnabled", nullptr, kDisplaySetter, nullptr},
    {&GetTabIndex, kIoIntResult, "tabIndex", nullptr, kDisplayGetter, nullptr},
    {&SetTabIndex, kIoIntArg, "tabIndex", nullptr, kDisplaySetter, nullptr},
};

namespace {

// ---- DisplayObjectContainer ----

// The child argument of the container methods: TypeError 2007 for a missing or null one; null
// without an error for a display instance that has no display object.
DisplayObjectInstance* ChildInstance(VM& vm, unsigned argc, const Value* argv, unsigned index = 0) {
  DisplayObjectInstance* child = index < argc ? AsDisplayObjectInstance(argv[index]) : nullptr;
  if (!child) vm.ThrowTypeError(VM::Error(vm, 2007));
  return child;
}

ContainerScriptPart* ContainerPartOfThis(VM& vm, const Value& thisValue) {
  return ContainerPartOf(DisplayObjectOfThis(vm, thisValue));
}

// An index argument inside 0 to count - 1 (count itself when `orEnd`); RangeError 2006 outside.
bool IndexArgument(VM& vm, const Value& value, size_t count, bool orEnd, size_t* out) {
  // Example with three children: 0, 1 and 2 pass; 3 passes only when orEnd is set, as when
  // addChildAt appends; -1 or 4 raise RangeError 2006. A failed conversion returns false without
  // raising here.
  int32_t index = 0;
  if (!value.ToInt32(index)) return false;
  if (index < 0 || size_t(index) > count || (size_t(index) == count && !orEnd)) {
    vm.ThrowRangeError(VM::Error(vm, 2006));
    return false;
  }
  *out = size_t(index);
  return true;
}

void AddChildThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ContainerScriptPart* part = ContainerPartOfThis(vm, thisValue);
  // ChildInstance runs only when the receiver has a container part, so a receiver without one
  // answers nothing and raises no TypeError.
  DisplayObjectInstance* child = part ? ChildInstance(vm, argc, argv) : nullptr;
  DisplayObject* object = child ? child->GetDisplayObject() : nullptr;
  // The argument is returned only when AddChild reports success; a child instance without a
  // display object answers nothing.
  if (object && part->AddChild(object)) result.Assign(argv[0]);
}

void AddChildAtThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ContainerScriptPart* part = ContainerPartOfThis(vm, thisValue);
  DisplayObjectInstance* child = part ? ChildInstance(vm, argc, argv) : nullptr;
  DisplayObject* object = child ? child->GetDisplayObject() : nullptr;
  if (!object) return;
  // Adding a container to itself raises ArgumentError 2024 before the index is looked at.
  if (object == part->GetContainer()) {
    vm.ThrowArgumentError(VM::Error(vm, 2024));
    return;
  }
  size_t index = 0;
  // The index may equal the child count, which appends; a missing second argument returns quietly.
  if (argc < 2 || !IndexArgument(vm, argv[1], part->GetContainer()->GetChildCount(), true, &index)) return;
  if (part->AddChildAt(object, int64_t(index))) result.Assign(argv[0]);
}

// Takes any arguments and uses the first: a value that is no display object answers null; a
// display object that is not a child changes nothing and is returned.
void RemoveChildThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ContainerScriptPart* part = ContainerPartOfThis(vm, thisValue);
  if (!part) return;
  // Only a missing, non-object or null first argument raises TypeError 2007; unlike ChildInstance,
  // an object that is no display instance gets null instead.
  if (argc == 0 || !argv[0].IsObject() || !argv[0].GetObject()) {
    vm.ThrowTypeError(VM::Error(vm, 2007));
    return;
  }
  DisplayObjectInstance* child = AsDisplayObjectInstance(argv[0]);
  if (!child) {
    result.SetNull();
    return;
  }
  if (DisplayObject* object = child->GetDisplayObject()) {
    // The object RemoveChild hands back is released here, after it has left the list.
    if (DisplayObject* removed = part->RemoveChild(object)) removed->Release();
  }
  result.Assign(argv[0]);
}

// The child's instance as its part holds it: none is made for the answer.
void RemoveAt(ContainerScriptPart* part, size_t index, Value& result) {
  // Callers have already range-checked the index against the current count.
  DisplayObject* child = part->GetContainer()->GetChildAt(index);
  if (!child) return;
  // The answer is taken before the removal, while the child is still in the list; a child without
  // an instance answers null.
  if (Object* instance = DisplayObjectInstance::InstanceOf(child)) {
    result = Value(instance);
  } else {
    result.SetNull();
  }
  // As in removeChild, the object handed back is released only after the answer is set.
  if (DisplayObject* removed = part->RemoveChild(child)) removed->Release();
}

void RemoveChildAtThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ContainerScriptPart* part = ContainerPartOfThis(vm, thisValue);
  size_t index = 0;
  // orEnd is false, so the index must name an existing child; an index equal to the count raises
  // RangeError 2006.
  if (part && argc && IndexArgument(vm, argv[0], part->GetContainer()->GetChildCount(), false, &index)) {
    RemoveAt(part, index, result);
  }
}

// Children [begin, end) as counted when the call began; each removal takes the child that now
// stands at begin.
void RemoveChildrenThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  ContainerScriptPart* part = ContainerPartOfThis(vm, thisValue);
  if (!part) return;
  // Missing or undefined arguments keep these defaults, so a call with no arguments removes every
  // child.
  int32_t begin = 0, end = 0x7FFFFFFF;
  if ((argc > 0 && !argv[0].IsUndefined() && !argv[0].ToInt32(begin)) ||
      (argc > 1 && !argv[1].IsUndefined() && !argv[1].ToInt32(end))) {
    return;
  }
  const size_t count = part->GetContainer()->GetChildCount();
  // Begin may equal the count, which removes nothing; end is never compared with begin, and an end
  // at or before begin removes nothing.
  if (begin < 0 || size_t(begin) > count || end < 0) {
    vm.ThrowRangeError(VM::Error(vm, 2006));
    return;
  }
  // Example: five children, begin 1, end 3: i takes 1 and 2, and both removals take index 1, first
  // the old second child, then the old third. The loop stops early once a removal leaves an
  // exception pending.
  for (size_t i = size_t(begin); i < size_t(end) && i < count && !vm.IsExceptionPending(); ++i) {
    Value ignored;
    RemoveAt(part, size_t(begin), ignored);
  }
}

void GetChildAtThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ContainerScriptPart* part = ContainerPartOfThis(vm, thisValue);
  size_t index = 0;
  if (part && argc && IndexArgument(vm, argv[0], part->GetContainer()->GetChildCount(), false, &index)) {
    AssignDisplayInstance(result, part->GetContainer()->GetChildAt(index));
  }
}

// The first child of that exact name that has a script part.
void GetChildByNameThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ContainerScriptPart* part = ContainerPartOfThis(vm, thisValue);
  // The name starts as a builtin string and is replaced by the argument; when conversion fails the
  // result is left untouched.
  ASString name(vm.GetBuiltin(0));
  if (!part || !StringArgument(vm, argc, argv, 0, name)) return;
  // Null answers when no child matches, including for an empty name, which skips the search
  // entirely.
  result.SetNull();
  DisplayObjContainer* container = part->GetContainer();
  for (size_t i = 0; i < container->GetChildCount() && !name.IsEmpty(); ++i) {
    DisplayObject* child = container->GetChildAt(i);
    // Children without a script part or without Flag_Named are skipped whatever their name.
    if (!child->GetScriptPart() || !(child->GetFlags() & DisplayObject::Flag_Named)) continue;
    ASString own(name);
    child->GetName(&own);
    if (own == name) {
      AssignDisplayInstance(result, child);
      return;
    }
  }
}

void GetChildIndexThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ContainerScriptPart* part = ContainerPartOfThis(vm, thisValue);
  DisplayObjectInstance* child = part ? ChildInstance(vm, argc, argv) : nullptr;
  if (!child) return;
  const DisplayObject* object = child->GetDisplayObject();
  // A child instance without a display object counts as index -1 and so raises the same
  // ArgumentError 2025 as a stranger.
  const int64_t index = object ? part->GetContainer()->GetDisplayList().FindDisplayIndex(object) : -1;
  if (index < 0) {
    vm.ThrowArgumentError(VM::Error(vm, 2025));
    return;
  }
  result.SetSInt32(int32_t(index));
}

void NumChildrenThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  ContainerScriptPart* part = ContainerPartOfThis(vm, thisValue);
  // A container without an object (a Stage a script made) has no children.
  if (!vm.IsExceptionPending()) result.SetSInt32(part ? int32_t(part->GetContainer()->GetChildCount()) : 0);
}

void ContainsThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ContainerScriptPart* part = ContainerPartOfThis(vm, thisValue);
  DisplayObjectInstance* child = part ? ChildInstance(vm, argc, argv) : nullptr;
  if (!child) return;
  const DisplayObject* object = child->GetDisplayObject();
  // A child instance without a display object answers false rather than raising.
  result.SetBool(object && part->GetContainer()->ContainsObject(object));
}

// Within the container only: a stranger, or an object without a display object, changes nothing.
void SetChildIndexThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  ContainerScriptPart* part = ContainerPartOfThis(vm, thisValue);
  DisplayObjectInstance* child = part ? ChildInstance(vm, argc, argv) : nullptr;
  size_t index = 0;
  // The index is validated before the parent check, so an out-of-range index raises RangeError
  // even for a stranger.
  if (!child || argc < 2 || !IndexArgument(vm, argv[1], part->GetContainer()->GetChildCount(), false, &index)) return;
  DisplayObject* object = child->GetDisplayObject();
  // AddChildAt on a child already in this list moves it to the given index.
  if (object && object->GetParent() == part->GetContainer()) part->AddChildAt(object, int64_t(index));
}

// Two moves inside the list: the later child to the earlier place, then the earlier one (now one
// further on) to the later place. No events.
void SwapAt(ContainerScriptPart* part, size_t a, size_t b) {
  // Equal indexes change nothing; the pair is ordered so the earlier place is filled first.
  if (a == b) return;
  if (a > b) std::swap(a, b);
  DisplayObjContainer* container = part->GetContainer();
  DisplayObject* first = container->GetChildAt(a);
  DisplayObject* second = container->GetChildAt(b);
  if (!first || !second) return;
  // Holds a reference on the first child until both moves are done.
  first->AddRef();
  // Example with [A, B, C, D], a 1, b 3: D moves to 1 giving [A, D, B, C], then B moves to 3
  // giving [A, D, C, B].
  part->AddChildAt(second, int64_t(a));
  part->AddChildAt(first, int64_t(b));
  first->Release();
}

void SwapChildrenThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  ContainerScriptPart* part = ContainerPartOfThis(vm, thisValue);
  DisplayObjectInstance* a = part ? ChildInstance(vm, argc, argv, 0) : nullptr;
  // The second argument is checked only after the first passed, so a bad first argument raises a
  // single TypeError.
  DisplayObjectInstance* b = a ? ChildInstance(vm, argc, argv, 1) : nullptr;
  if (!b || !a->GetDisplayObject() || !b->GetDisplayObject()) return;
  const DisplayList& list = part->GetContainer()->GetDisplayList();
  const int64_t ia = list.FindDisplayIndex(a->GetDisplayObject());
  const int64_t ib = list.FindDisplayIndex(b->GetDisplayObject());
  // Either child outside this container leaves the list untouched with no error.
  if (ia >= 0 && ib >= 0) SwapAt(part, size_t(ia), size_t(ib));
}

void SwapChildrenAtThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  ContainerScriptPart* part = ContainerPartOfThis(vm, thisValue);
  if (!part || argc < 2) return;
  const size_t count = part->GetContainer()->GetChildCount();
  size_t a = 0, b = 0;
  // The second index is checked only if the first passed; both use the count read once, which a
  // swap does not change.
  if (IndexArgument(vm, argv[0], count, false, &a) && IndexArgument(vm, argv[1], count, false, &b)) SwapAt(part, a, b);
}

// Every descendant that is no container and whose shape holds the point, in drawing order (the
// container's list order, depth first); the walk keeps its own stack.
void CollectUnderPoint(DisplayObjContainer* root, float x, float y, ArrayBuf<DisplayObject*>& out) {
  struct Level {
    DisplayObjContainer* container;
    size_t next;
  };
  ArrayBuf<Level> stack;
  // If the first push fails the output stays empty.
  if (!stack.PushBack({root, 0})) return;
  while (stack.GetSize() > 0) {
    // top is fetched again on every pass because PushBack may move the stack's storage.
    Level& top = stack[stack.GetSize() - 1];
    if (top.next >= top.container->GetChildCount()) {
      stack.Truncate(stack.GetSize() - 1);
      continue;
    }
    // The cursor advances before any push, so the parent resumes at its next child once the inner
    // level is popped.
    DisplayObject* child = top.container->GetChildAt(top.next++);
    // Only a child carrying Flag_Interactive that is also a DisplayObjContainer is descended into
    // instead of tested; any other child, container or not, is hit-tested as one shape.
    if (auto* inner = (child->GetFlags() & DisplayObject::Flag_Interactive) ? dynamic_cast<DisplayObjContainer*>(child) : nullptr) {
      // At kMaxTreeDepth levels an inner container is skipped with its whole subtree, neither
      // entered nor tested.
      if (stack.GetSize() < size_t(DisplayObjContainer::kMaxTreeDepth)) stack.PushBack({inner, 0});
      continue;
    }
    Render::Matrix2x4 world;
    child->GetWorldMatrix(&world);
    float lx = 0, ly = 0;
    // The inverse of the child's world matrix takes the movie-space point into the child's own
    // space for the shape test.
    MapPointByInverse(world, x, y, &lx, &ly);
    if (child->HitTestLocalPoint(lx, ly, HitTest_Shape)) out.PushBack(child);
  }
}

void GetObjectsUnderPointThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                               Value* argv) {
  ContainerScriptPart* part = ContainerPartOfThis(vm, thisValue);
  // The point is read only for a receiver with a container part; without one nothing is returned
  // and no error raised.
  PointInstance* point = part && argc ? AsPoint(argv[0]) : nullptr;
  if (!part) return;
  if (!point) {
    vm.ThrowTypeError(VM::Error(vm, 2007));
    return;
  }
  GcPtr<Object> array;
  vm.MakeArray(array);
  auto* elements = dynamic_cast<ArrayInstance*>(array.Get());
  // If the VM's new array is not an ArrayInstance the result is left unchanged.
  if (!elements) return;
  // The point is in the container's space; the walk takes it into movie space once.
  DisplayObjContainer* container = part->GetContainer();
  Render::Matrix2x4 world;
  container->GetWorldMatrix(&world);
  float mx = 0, my = 0;
  MapPoint(world, float(point->x * 20), float(point->y * 20), &mx, &my);
  ArrayBuf<DisplayObject*> found;
  CollectUnderPoint(container, mx, my, found);
  for (size_t i = 0; i < found.GetSize(); ++i) {
    // Objects without a script part are left out; for the rest AssignDisplayInstance supplies the
    // instance, and non-object answers are skipped.
    if (!found[i]->GetScriptPart()) continue;
    Value instance;
    AssignDisplayInstance(instance, found[i]);
    if (instance.IsObject() && instance.GetObject() && !elements->Append(instance)) {
      // A failed append raises a memory error and leaves the result unset, dropping the partly
      // filled array.
      vm.RaiseMemoryError();
      return;
    }
  }
  result = Value(array.Get());
}

void AreInaccessibleObjectsUnderPoint(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  if (VMOutput* output = vm.GetOutput()) {
    output->Output(VMOutput::Kind_Warning,
                   "The method DisplayObjectContainer::areInaccessibleObjectsUnderPoint() is not implemented\n");
  }
  result.SetBool(false);
}

void TextSnapshotThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // Without a container part the result is left unchanged.
  if (ContainerScriptPart* part = ContainerPartOfThis(vm, thisValue)) MakeContainerTextSnapshot(vm, part->GetContainer(), result);
}

const ClassTypeRecord* const kIoChildArgs[2] = {&kDisplayObjectType, &kDisplayObjectType};
const ClassTypeRecord* const kIoChildIndexArgs[3] = {&kDisplayObjectType, &kDisplayObjectType, &kIntType};
const ClassTypeRecord* const kIoIndexArg[2] = {&kDisplayObjectType, &kIntType};
const ClassTypeRecord* const kIoNameArg[2] = {&kDisplayObjectType, &kStringType};
// getChildIndex answers int and contains answers Boolean, each taking one DisplayObject.
const ClassTypeRecord* const kIoIndexOfArgs[2] = {&kIntType, &kDisplayObjectType};
const ClassTypeRecord* const kIoContainsArgs[2] = {&kBooleanType, &kDisplayObjectType};
const ClassTypeRecord* const kIoSetIndexArgs[3] = {nullptr, &kDisplayObjectType, &kIntType};
const ClassTypeRecord* const kIoSwapArgs[3] = {nullptr, &kDisplayObjectType, &kDisplayObjectType};
const ClassTypeRecord* const kIoSwapAtArgs[3] = {nullptr, &kIntType, &kIntType};
const ClassTypeRecord* const kIoRangeArgs[3] = {nullptr, &kIntType, &kIntType};
// 0 and 2147483647 in the shared pool of defaults.
const DefaultValueRef kIoRangeDefaults[2] = {{DefaultValueRef::Kind_Int, 0}, {DefaultValueRef::Kind_Int, 1}};
const ClassTypeRecord* const kIoPointArgs[2] = {&kArrayType, &kPointType};
const ClassTypeRecord* const kIoInaccessibleArgs[2] = {&kBooleanType, &kPointType};
const ClassTypeRecord* const kIoSnapshotResult[1] = {nullptr};

}  // namespace

const MethodThunkEntry kContainerMethods[] = {
    {&NumChildrenThunk, kIoIntResult, "numChildren", nullptr, kDisplayGetter, nullptr},
    {&GetInteractiveOff<InteractiveObject::IFlag_MouseChildrenOff>, kIoFlagResult, "mouseChildren", nullptr, kDisplayGetter,
     nullptr},
    {&SetInteractiveOffQuiet<InteractiveObject::IFlag_MouseChildrenOff>, kIoFlagArg, "mouseChildren", nullptr, kDisplaySetter,
     nullptr},
    {&GetInteractiveOff<InteractiveObject::IFlag_TabChildrenOff>, kIoFlagResult, "tabChildren", nullptr, kDisplayGetter,
     nullptr},
    {&SetTabChildren, kIoFlagArg, "tabChildren", nullptr, kDisplaySetter, nullptr},
    {&TextSnapshotThunk, kIoSnapshotResult, "textSnapshot", nullptr, kDisplayGetter, nullptr},
    {&AddChildThunk, kIoChildArgs, "addChild", nullptr, PackMethod(0, 1, 1), nullptr},
    {&AddChildAtThunk, kIoChildIndexArgs, "addChildAt", nullptr, PackMethod(0, 2, 2), nullptr},
    {&AreInaccessibleObjectsUnderPoint, kIoInaccessibleArgs, "areInaccessibleObjectsUnderPoint", nullptr, PackMethod(0, 1, 1),
     nullptr},
    {&ContainsThunk, kIoContainsArgs, "contains", nullptr, PackMethod(0, 1, 1), nullptr},
    {&GetChildAtThunk, kIoIndexArg, "getChildAt", nullptr, PackMethod(0, 1, 1), nullptr},
    {&GetChildByNameThunk, kIoNameArg, "getChildByName", nullptr, PackMethod(0, 1, 1), nullptr},
    {&GetChildIndexThunk, kIoIndexOfArgs, "getChildIndex", nullptr, PackMethod(0, 1, 1), nullptr},
    {&GetObjectsUnderPointThunk, kIoPointArgs, "getObjectsUnderPoint", nullptr, PackMethod(0, 1, 1), nullptr},
    {&RemoveChildThunk, kUntypedArgs, "removeChild", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&RemoveChildAtThunk, kIoIndexArg, "removeChildAt", nullptr, PackMethod(0, 1, 1), nullptr},
    {&RemoveChildrenThunk, kIoRangeArgs, "removeChildren", nullptr, PackMethod(0, 0, 2, false, 2), kIoRangeDefaults},
    {&SetChildIndexThunk, kIoSetIndexArgs, "setChildIndex", nullptr, PackMethod(0, 2, 2), nullptr},
    {&SwapChildrenThunk, kIoSwapArgs, "swapChildren", nullptr, PackMethod(0, 2, 2), nullptr},
    {&SwapChildrenAtThunk, kIoSwapAtArgs, "swapChildrenAt", nullptr, PackMethod(0, 2, 2), nullptr},
};

// Method counts come from std::size of each table, so entries added to a table are counted without
// further edits.
const ClassTypeRecord kInteractiveObjectType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(InteractiveObjectInstance)), 0, 0,
                                                uint16_t(std::size(kInteractiveObjectMethods)), 0, "InteractiveObject", kIoPackage,
                                                &kDisplayObjectType, kNoInterfaces};
// The container record names the InteractiveObject record as its base, and that one the display
// object record, forming the class chain.
const ClassTypeRecord kDisplayObjectContainerType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(DisplayObjectContainerInstance)),
                                                     0, 0, uint16_t(std::size(kContainerMethods)), 0, "DisplayObjectContainer",
                                                     kIoPackage, &kInteractiveObjectType, kNoInterfaces};

// Each info pairs its type record and method table with a DisplayFactory instantiated for its
// instance class, its traits type and the info itself.
const ClassInfoRecord kInteractiveObjectClassInfo = {
    &kInteractiveObjectType,
    &DisplayFactory<InteractiveObjectInstance, Traits::Type_InteractiveObject, kInteractiveObjectClassInfo>, nullptr, nullptr,
    kInteractiveObjectMethods, nullptr};
const ClassInfoRecord kContainerClassInfo = {
    &kDisplayObjectContainerType,
    &DisplayFactory<DisplayObjectContainerInstance, Traits::Type_DisplayObjectContainer, kContainerClassInfo>, nullptr,
    nullptr, kContainerMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
