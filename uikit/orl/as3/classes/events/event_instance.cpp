#include "uikit/orl/as3/classes/events/event_instance.h"

#include "uikit/kernel/kit_string.h"
#include "uikit/orl/as3/classes/events/event_classes.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cmath>

namespace Calyxa::Orl::AS3 {

EventInstance* AsEvent(const Value& value) {
  return value.IsObject() && value.GetObject() ? dynamic_cast<EventInstance*>(value.GetObject()) : nullptr;
}

EventInstance::EventInstance(InstanceTraits* traits) : ObjectInstance(traits), type_(GetVM().GetBuiltin(0)) {}

void EventInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  ObjectInstance::VisitChildren(collector, visit);
  Value::VisitChild(collector, target_, visit);
  Value::VisitChild(collector, currentTarget_, visit);
}

void EventInstance::Init(const ASString& type, bool bubbles, bool cancelable) {
  type_ = type;
  SetFlag(Flag_Bubbles, bubbles);
  SetFlag(Flag_Cancelable, cancelable);
}

void EventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  ASString type = GetVM().GetBuiltin(0);
  if (argc > 0 && !argv[0].ToString(type)) return;
  Init(type, argc > 1 && argv[1].ToBoolean(), argc > 2 && argv[2].ToBoolean());
}

void EventInstance::CopyFrom(const EventInstance& source) {
  type_ = source.type_;
  flags_ = source.flags_ & (Flag_Bubbles | Flag_Cancelable);
}

void EventInstance::AppendText(String& out) const {
  const ASString name = GetTraits()->GetName();
  out.AppendText("[");
  out.AppendText(name.ToCStr());
  out.AppendText(" type=\"");
  out.AppendText(type_.ToCStr());
  out.AppendText("\" bubbles=");
  out.AppendText(HasFlag(Flag_Bubbles) ? "true" : "false");
  out.AppendText(" cancelable=");
  out.AppendText(HasFlag(Flag_Cancelable) ? "true" : "false");
  out.AppendText(" eventPhase=");
  const char digit[2] = {char('0' + phase_), 0};
  out.AppendText(digit);
}

bool EventInstance::Clone(Value& out) {
  auto* traits = static_cast<InstanceTraits*>(GetTraits());
  Value made;
  traits->MakeInstance(made);
  EventInstance* copy = AsEvent(made);
  if (GetVM().IsExceptionPending() || !copy) return false;
  copy->CopyFrom(*this);
  out.Swap(made);
  return true;
}

void MouseEventInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  EventInstance::VisitChildren(collector, visit);
  Value::VisitChild(collector, RelatedObject, visit);
}

void MouseEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  EventInstance::AS3Constructor(argc, argv);
  if (argc < 2) SetFlag(Flag_Bubbles, true);
  double n = 0;
  if (argc > 3 && argv[3].ToNumber(n)) LocalX = n;
  if (argc > 4 && argv[4].ToNumber(n)) LocalY = n;
  if (argc > 5) RelatedObject.Assign(argv[5]);
  CtrlKey = argc > 6 && argv[6].ToBoolean();
  AltKey = argc > 7 && argv[7].ToBoolean();
  ShiftKey = argc > 8 && argv[8].ToBoolean();
  ButtonDown = argc > 9 && argv[9].ToBoolean();
  int32_t delta = 0;
  if (argc > 10 && argv[10].ToInt32(delta)) Delta = delta;
}

void MouseEventInstance::CopyFrom(const EventInstance& source) {
  EventInstance::CopyFrom(source);
  if (auto* mouse = dynamic_cast<const MouseEventInstance*>(&source)) {
    LocalX = mouse->LocalX, LocalY = mouse->LocalY, StageX = mouse->StageX, StageY = mouse->StageY;
    RelatedObject.Assign(mouse->RelatedObject);
    CtrlKey = mouse->CtrlKey, AltKey = mouse->AltKey, ShiftKey = mouse->ShiftKey, ButtonDown = mouse->ButtonDown;
    Delta = mouse->Delta;
  }
}

void ProgressEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  EventInstance::AS3Constructor(argc, argv);
  double n = 0;
  if (argc > 3 && argv[3].ToNumber(n)) BytesLoaded = n;
  if (argc > 4 && argv[4].ToNumber(n)) BytesTotal = n;
}

void ProgressEventInstance::CopyFrom(const EventInstance& source) {
  EventInstance::CopyFrom(source);
  if (auto* progress = dynamic_cast<const ProgressEventInstance*>(&source)) {
    BytesLoaded = progress->BytesLoaded;
    BytesTotal = progress->BytesTotal;
  }
}

void ProgressEventInstance::AppendText(String& out) const {
  EventInstance::AppendText(out);
  char text[64];
  out.AppendText(" bytesLoaded=");
  out.AppendText(text, ptrdiff_t(NumberToString(text, sizeof(text), BytesLoaded)));
  out.AppendText(" bytesTotal=");
  out.AppendText(text, ptrdiff_t(NumberToString(text, sizeof(text), BytesTotal)));
}

TextEventInstance::TextEventInstance(InstanceTraits* traits) : EventInstance(traits), Text(GetVM().GetBuiltin(0)) {}

void TextEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  EventInstance::AS3Constructor(argc, argv);
  ASString text = GetVM().GetBuiltin(0);
  if (argc > 3 && !argv[3].ToString(text)) return;
  Text = text;
  int32_t id = 0;
  if (argc > 4 && argv[4].ToInt32(id)) ErrorId = id;
}

void TextEventInstance::CopyFrom(const EventInstance& source) {
  EventInstance::CopyFrom(source);
  if (auto* text = dynamic_cast<const TextEventInstance*>(&source)) {
    Text = text->Text;
    ErrorId = text->ErrorId;
  }
}

void TextEventInstance::AppendText(String& out) const {
  EventInstance::AppendText(out);
  out.AppendText(" text=\"");
  out.AppendText(Text.ToCStr());
  out.AppendText("\"");
}

}  // namespace Calyxa::Orl::AS3
