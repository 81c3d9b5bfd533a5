/*
 * Implements the native side of flash.events.Event: construction from script arguments, the
 * reference-counted type string, GC visiting of the two targets, cloning into a fresh object of
 * the event class, and the bracketed text form. Clone and FormatToString report failure by
 * returning false with an exception left pending on the VM, so callers must check the return
 * value, not the output. For classes defined by loaded code, Clone reads type, flags, targets and
 * phase through public properties, so script overrides are honoured. Each piece of the text form
 * is capped at kMaxPieceBytes by CutAtCharacter without splitting a UTF-8 character.
 */
#include "uikit/orl/as3/classes/events/event_instance.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

namespace {

// A property of an object read by its public name; false when it has none (with an exception
// pending when reading it threw).
bool ReadPublic(Object& object, const char* name, Value& out) {
  VM& vm = object.GetVM();
  // A false return alone does not tell "absent" from "threw"; callers check the VM's pending
  // exception to tell them apart.
  return object.GetProperty(Multiname(vm.GetPublicNamespace(), Value(vm.MakeConstString(name))), out);
}

// The node a String-typed field takes from a value: null, undefined and the null string give the
// null string, as the String type's coercion does; anything else its text.
bool StringFieldOf(VM& vm, const Value& v, ASString& out) {
  // For example, a null type argument gives the null node, not the four-character text "null".
  if (v.IsUndefined() || v.IsNullObject() || v.IsNullString()) {
    out = ASString(vm.GetStringManager()->GetNullNode());
    return true;
  }
  return v.ToString(out);
}

// Appends at most kMaxPieceBytes of a text.
bool AppendPiece(StringBuffer& text, const char* piece, size_t size) {
  // The piece is cut before it is appended, so each piece is bounded on its own, not the whole
  // buffer.
  return text.AppendText(piece, ptrdiff_t(CutAtCharacter(piece, size, EventInstance::kMaxPieceBytes)));
}

}  // namespace

// text[max] is the first byte that would be dropped. Since size > max it exists, and while it is a
// continuation byte the cut moves left. Example: "€€" (E2 82 AC E2 82 AC) with max 4: byte 4 is
// 0x82, so n becomes 3; byte 3 is 0xE2, so 3 is returned.
size_t CutAtCharacter(const char* text, size_t size, size_t max) {
  if (size <= max) return size;
  // The byte after the cut must start a character: back over the continuation bytes of the
  // character that would be split.
  size_t n = max;
  while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

EventInstance* AsEvent(const Value& v) {
  // A value whose traits are class traits is a class object, not an instance, so it is rejected
  // before the cast.
  if (!v.IsObject() || !v.GetObject() || v.GetObject()->GetTraits()->IsClassTraits()) return nullptr;
  return dynamic_cast<EventInstance*>(v.GetObject());
}

EventInstance::EventInstance(InstanceTraits* traits) : ObjectInstance(traits) {
  // The empty built-in string is referenced here so the destructor's Release is balanced from the
  // start.
  type_ = traits->GetVM().GetBuiltin(BuiltinStrings::Str_Empty).GetNode();
  type_->AddRef();
}

EventInstance::~EventInstance() {
  currentTarget_.Reset();
  target_.Reset();
  type_->Release();
}

void EventInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  ObjectInstance::VisitChildren(collector, visit);
  // Only the two targets are GC references. type_ is kept alive by its reference count instead.
  currentTarget_.Visit(collector, visit);
  target_.Visit(collector, visit);
}

void EventInstance::SetType(ASStringNode* type) {
  // AddRef comes before Release so that setting the node already held cannot free it in between.
  type->AddRef();
  type_->Release();
  type_ = type;
}

void EventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  VM& vm = GetVM();
  if (argc == 0) {
    vm.ThrowArgumentError(VM::Error(vm, 1063));
    return;
  }
  // Cancelable and bubbles are touched only when passed. With one argument both keep the false of
  // the field initialiser.
  if (argc >= 3) SetCancelable(argv[2].ToBoolean());
  if (argc >= 2) SetBubbles(argv[1].ToBoolean());
  ASString type = vm.GetBuiltin(BuiltinStrings::Str_Empty);
  // A conversion that throws returns false, and the type keeps its previous value.
  if (StringFieldOf(vm, argv[0], type)) SetType(type.GetNode());
}

bool EventInstance::IsScriptDefined() const { return GetTraits()->IsAbcTraits(); }

ClassTraits* GetEventClassTraits(VM& vm) {
  if (auto* movieVM = dynamic_cast<MovieVM*>(&vm)) {
    // A cache miss falls back to a lookup by the type record.
    if (ClassTraits* cached = movieVM->GetCachedClass(MovieVM::Cache_Event)) return cached;
  }
  return vm.GetClassTraitsForType(kEventType);
}

ClassTraits* EventInstance::GetEventClass() const { return GetEventClassTraits(GetVM()); }

bool EventInstance::Clone(GcPtr<EventInstance>& out) {
  out.Reset();
  VM& vm = GetVM();
  // The arguments start from the native fields. For script-defined classes these are only defaults
  // that the properties below may replace.
  Value args[3] = {Value(ASString(type_)), Value(Bubbles()), Value(IsCancelable())};
  const bool script = IsScriptDefined();
  if (script) {
    // A script class may answer these itself.
    static const char* const kNames[3] = {"type", "bubbles", "cancelable"};
    for (int i = 0; i < 3; ++i) {
      Value found;
      // A found property replaces the native value. An absent one without an exception keeps the
      // native value.
      if (ReadPublic(*this, kNames[i], found)) {
        args[i] = found;
      } else if (vm.IsExceptionPending()) {
        return false;
      }
    }
  }
  ClassTraits* eventClass = GetEventClass();
  InstanceTraits* instances = eventClass ? eventClass->GetInstanceTraits() : nullptr;
  Class* classObject = instances ? instances->GetClass() : nullptr;
  if (!classObject) {
    // An exception already pending from the class lookup is kept rather than replaced by TypeError
    // 2007.
    if (!vm.IsExceptionPending()) vm.ThrowTypeError(VM::Error(vm, 2007));
    return false;
  }
  Value made;
  classObject->Construct(made, 3, args);
  if (vm.IsExceptionPending()) return false;
  EventInstance* copy = AsEvent(made);
  if (!copy) {
    vm.ThrowTypeError(VM::Error(vm, 2007));
    return false;
  }
  // The targets are shared by pointer, not copied.
  copy->currentTarget_.Assign(currentTarget_);
  copy->target_.Assign(target_);
  copy->eventPhase_ = eventPhase_;
  // The default and stop bits go along; the copy itself was never dispatched.
  constexpr uint8_t kCopied = Flag_DefaultPrevented | Flag_StopPropagation | Flag_StopImmediatePropagation;
  // Bubbles and cancelable keep what the copy's constructor set, the three copied bits come from
  // this event, and Flag_Dispatched stays as the fresh copy has it. Example: original 0x2F, copy
  // 0x03 after construction, result 0x03 | (0x2F & 0x1C) = 0x0F.
  copy->flags_ = uint8_t((copy->flags_ & ~kCopied) | (flags_ & kCopied));
  if (script) {
    Value found;
    // A script's target replaces the native one only when it reads as an object. A non-object
    // result keeps the target copied above.
    if (ReadPublic(*this, "target", found) && found.IsObject()) copy->target_.SetPtr(found.GetObject());
    if (vm.IsExceptionPending()) return false;
    if (ReadPublic(*this, "currentTarget", found) && found.IsObject()) copy->currentTarget_.SetPtr(found.GetObject());
    if (vm.IsExceptionPending()) return false;
    if (ReadPublic(*this, "eventPhase", found)) {
      uint32_t phase = 0;
      // A failed phase conversion returns false with the conversion's exception pending.
      if (!found.ToUInt32(phase)) return false;
      copy->eventPhase_ = phase;
    } else if (vm.IsExceptionPending()) {
      return false;
    }
  }
  out.SetPtr(copy);
  return true;
}

bool EventInstance::FormatToString(ASString& out, const Value& className, unsigned nameCount, const Value* names) {
  VM& vm = GetVM();
  ASString text = vm.GetBuiltin(BuiltinStrings::Str_Empty);
  if (!className.ToString(text)) return false;
  StringBuffer buffer(vm.GetHeap());
  // The opening piece is "[" with the class name.
  StringBuffer opening(vm.GetHeap());
  // "[" and the class name are built in their own buffer so the cap applies to both together. A
  // 1100-byte name therefore keeps 1022 bytes after the "[".
  bool ok = opening.AppendText("[") && opening.AppendText(text.ToCStr(), ptrdiff_t(text.GetSize())) &&
            AppendPiece(buffer, opening.ToCStr(), opening.GetSize());
  for (unsigned i = 0; ok && i < nameCount; ++i) {
    ASString name = vm.GetBuiltin(BuiltinStrings::Str_Empty);
    if (!names[i].ToString(name)) return false;
    Value value;
    if (!GetProperty(Multiname(vm.GetPublicNamespace(), Value(name)), value)) {
      // A missing property gives ReferenceError 1069 unless reading it already threw. Either way
      // no partial text is returned.
      if (!vm.IsExceptionPending()) vm.ThrowReferenceError(VM::Error(vm, 1069));
      return false;
    }
    ASString valueText = vm.GetBuiltin(BuiltinStrings::Str_Empty);
    if (!value.ToString(valueText)) return false;
    // The name piece is " name=".
    StringBuffer piece(vm.GetHeap());
    // " name=" is capped as one piece, so a very long name is cut together with its separators.
    ok = piece.AppendText(" ") && piece.AppendText(name.ToCStr(), ptrdiff_t(name.GetSize())) && piece.AppendText("=") &&
         AppendPiece(buffer, piece.ToCStr(), piece.GetSize());
    // Only non-null Strings are quoted. The null string and values of other types print bare, as
    // in target=null.
    const bool quoted = value.IsString() && !value.IsNullString();
    // The quotes sit outside the capped piece, so a cut value still ends with its closing quote.
    ok = ok && (!quoted || buffer.AppendText("\"")) && AppendPiece(buffer, valueText.ToCStr(), valueText.GetSize()) &&
         (!quoted || buffer.AppendText("\""));
  }
  ok = ok && buffer.AppendText("]");
  // Any failed append is treated as an allocation failure.
  if (!ok) {
    vm.RaiseMemoryError();
    return false;
  }
  out = vm.MakeString(buffer.ToCStr(), buffer.GetSize());
  return true;
}

bool EventInstance::ToText(ASString& out) {
  VM& vm = GetVM();
  const Value names[4] = {Value(vm.MakeConstString("type")), Value(vm.MakeConstString("bubbles")),
                          Value(vm.MakeConstString("cancelable")), Value(vm.MakeConstString("eventPhase"))};
  // GetClassName is virtual, so a derived event class prints its own name with these four
  // properties.
  return FormatToString(out, Value(vm.MakeConstString(GetClassName())), 4, names);
}

}  // namespace Calyxa::Orl::AS3
