/*
 * Binds calyxa.orl.IMEEx, an EventDispatcher whose five methods pass through to the movie and its
 * input-method service, and the IMECandidateListStyle value class. Styles travel both ways through
 * a record of ten ints plus a presence mask. getIMECandidateListStyle fills a new style only from
 * fields whose bit is set. setIMECandidateListStyle builds the record from fields that are not -1.
 * kPlaces fixes each field's record index and mask bit for both directions. The service methods
 * fetch a counted InputMethodState and release it before returning.
 */
#include "uikit/orl/as3/classes/orl/ime_ex.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/state_bag.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/orl/movie_access.h"
#include "uikit/orl/as3/classes/orl/orl_thunks.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/movie/input_method_state.h"
#include "uikit/orl/movie/movie_impl.h"

#include <cstddef>
#include <iterator>
#include <string>

namespace Calyxa::Orl::AS3 {

IMECandidateListStyleInstance::IMECandidateListStyleInstance(InstanceTraits* traits) : ObjectInstance(traits) {
  // -1 marks a field as unset: SetStyle skips such fields, and GetStyle leaves them at -1 when the
  // movie's mask lacks their bit.
  for (int32_t& field : Fields) field = -1;
}

namespace ImeExNatives {

using namespace OrlThunks;
using Style = IMECandidateListStyleInstance;

// Each field's place in the movie's style record, its bit in the record's presence mask, and
// whether it is one of the six colours kept without their alpha byte.
struct RecordPlace {
  Style::Field field;
  // Slot in the ten-int record.
  int index;
  // Bit in the presence mask; it differs from the index for places 6, 7 and 8.
  int bit;
  // Strip the top byte when reading from the movie.
  bool rgb;
};
// Example: with mask bit 6 set, GetStyle copies record[8] into FontSize unmasked; with bit 0 set,
// record[0] = 0xFF336699 becomes TextColor 0x336699.
constexpr RecordPlace kPlaces[] = {
    {Style::TextColor, 0, 0, true},
    {Style::BackgroundColor, 1, 1, true},
    {Style::IndexBackgroundColor, 2, 2, true},
    {Style::SelectedTextColor, 3, 3, true},
    {Style::SelectedBackgroundColor, 4, 4, true},
    {Style::SelectedIndexBackgroundColor, 5, 5, true},
    {Style::ReadingWindowTextColor, 6, 7, false},
    {Style::ReadingWindowBackgroundColor, 7, 8, false},
    {Style::FontSize, 8, 6, false},
    {Style::ReadingWindowFontSize, 9, 9, false},
};

// Returns null for non-objects and for class objects, so a script passing the class itself is
// ignored.
Style* StyleOf(const Value& value) {
  Object* object = value.IsObject() ? value.GetObject() : nullptr;
  if (!object || object->GetTraits()->IsClassTraits()) return nullptr;
  return dynamic_cast<Style*>(object);
}

void GetStyle(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  result.SetNull();
  MovieImpl* movie = MovieImplOf(vm);
  ClassTraits* traits = movie ? vm.GetClassTraitsForType(kIMECandidateListStyleType) : nullptr;
  // Without a movie or the registered style class, the result stays null.
  if (!traits) return;
  Value made;
  traits->GetInstanceTraits()->MakeInstance(made);
  Style* style = StyleOf(made);
  if (!style) return;
  // Ten values followed, at record[10], by the presence mask.
  int32_t record[11];
  movie->GetIMEStyle(record);
  for (const RecordPlace& place : kPlaces) {
    if (!(record[10] & (1 << place.bit))) continue;
    style->Fields[place.field] = place.rgb ? (record[place.index] & 0xFFFFFF) : record[place.index];
  }
  // Assigned only after the fields are filled, so a failed step leaves the result null.
  result = made;
}

void SetStyle(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  MovieImpl* movie = MovieImplOf(vm);
  Style* style = StyleOf(argv[0]);
  // Call(1, 1) guarantees that argv[0] exists; a non-style argument or a missing movie makes this
  // a no-op.
  if (!movie || !style) return;
  // Unset fields send 0 with their mask bit clear. Example: a style with only fontSize 12 sends
  // values[8] = 12 and mask 1 << 6 = 64.
  int32_t values[10] = {};
  int32_t mask = 0;
  for (const RecordPlace& place : kPlaces) {
    if (style->Fields[place.field] == -1) continue;
    values[place.index] = style->Fields[place.field];
    mask |= 1 << place.bit;
  }
  movie->SetIMECandidateListStyle(values, mask);
}

void SendLangBarMessage(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  InputMethodState* ime = InputMethodServiceOf(vm);
  if (!ime) return;
  ASString command = vm.GetBuiltin(0), parameter = vm.GetBuiltin(0);
  // The message is sent only when both the command and the parameter convert to strings.
  if (argv[1].ToString(command) && argv[2].ToString(parameter)) {
    ime->SendLangBarMessage(DisplayObjectOf(argv[0]), command.ToCStr(), parameter.ToCStr());
  }
  // InputMethodServiceOf handed over a reference, released here on every path once the service is
  // non-null.
  ime->Release();
}

void GetOSVersion(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  InputMethodState* ime = InputMethodServiceOf(vm);
  // Answers an empty string when there is no service.
  result.AssignString(vm.MakeString(ime ? ime->GetOSVersion() : ""));
  if (ime) ime->Release();
}

void GetCompositionString(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  InputMethodState* ime = InputMethodServiceOf(vm);
  result.AssignString(vm.GetBuiltin(0));
  if (!ime) return;
  size_t length = 0;
  // The service reports the length through the pointer; a null text is treated as empty.
  const char16_t* text = ime->GetCompositionString(&length);
  // The service's text need not end in a 0: a copy that does.
  std::u16string copy(text ? text : u"", text ? length : 0);
  result.AssignString(ASString(vm.GetStringManager()->CreateStringFromWide(copy.c_str())));
  ime->Release();
}

const ClassTypeRecord* const kStyleResult[1] = {&kIMECandidateListStyleType};
const ClassTypeRecord* const kStyleArg[2] = {nullptr, &kIMECandidateListStyleType};
// Entry 0 is the result type (none here), and the next three are the argument types: a Sprite,
// then the command and parameter strings.
const ClassTypeRecord* const kLangBarArgs[4] = {nullptr, &kSpriteType, &kStringType, &kStringType};
const MethodThunkEntry kMethods[] = {
    {&GetCompositionString, kString, "GetCompositionString", nullptr, Call(0, 0), nullptr},
    {&GetOSVersion, kString, "GetOSVersion", nullptr, Call(0, 0), nullptr},
    {&SendLangBarMessage, kLangBarArgs, "SendLangBarMessage", nullptr, Call(3, 3), nullptr},
    {&GetStyle, kStyleResult, "getIMECandidateListStyle", nullptr, Call(0, 0), nullptr},
    {&SetStyle, kStyleArg, "setIMECandidateListStyle", nullptr, Call(1, 1), nullptr},
};

// The fields follow the 64 bytes of the instance header.
constexpr unsigned kFieldsOffset = unsigned(sizeof(ObjectInstance));
// Listed in Field order; each reads an int at kFieldsOffset + 4 * field, so fontSize (field 2)
// sits at kFieldsOffset + 8.
const MemberSlotEntry kStyleMembers[] = {
    {"textColor", nullptr, PackMember(kFieldsOffset + 4 * Style::TextColor, Storage_Int)},
    {"selectedTextColor", nullptr, PackMember(kFieldsOffset + 4 * Style::SelectedTextColor, Storage_Int)},
    {"fontSize", nullptr, PackMember(kFieldsOffset + 4 * Style::FontSize, Storage_Int)},
    {"backgroundColor", nullptr, PackMember(kFieldsOffset + 4 * Style::BackgroundColor, Storage_Int)},
    {"selectedBackgroundColor", nullptr, PackMember(kFieldsOffset + 4 * Style::SelectedBackgroundColor, Storage_Int)},
    {"indexBackgroundColor", nullptr, PackMember(kFieldsOffset + 4 * Style::IndexBackgroundColor, Storage_Int)},
    {"selectedIndexBackgroundColor", nullptr, PackMember(kFieldsOffset + 4 * Style::SelectedIndexBackgroundColor, Storage_Int)},
    {"readingWindowTextColor", nullptr, PackMember(kFieldsOffset + 4 * Style::ReadingWindowTextColor, Storage_Int)},
    {"readingWindowBackgroundColor", nullptr, PackMember(kFieldsOffset + 4 * Style::ReadingWindowBackgroundColor, Storage_Int)},
    {"readingWindowFontSize", nullptr, PackMember(kFieldsOffset + 4 * Style::ReadingWindowFontSize, Storage_Int)},
};

GcPtr<ClassTraits>& StyleFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // Style instances are IMECandidateListStyleInstance objects, so StyleOf's dynamic_cast succeeds
  // on them.
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<Style>>(out, vm, kIMECandidateListStyleClassInfo, 0);
}
GcPtr<ClassTraits>& ImeExFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // IMEEx instances are plain EventDispatcherInstance objects; its methods ignore `this` and keep
  // no per-instance state.
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<EventDispatcherInstance>>(out, vm, kIMEExClassInfo, 0);
}

}  // namespace ImeExNatives

// Only members, with no methods or constants: scripts use it as a plain record.
const ClassTypeRecord kIMECandidateListStyleType = {ClassTypeRecord::Flag_Present,
                                                    uint16_t(sizeof(IMECandidateListStyleInstance)),
                                                    0,
                                                    0,
                                                    0,
                                                    uint16_t(std::size(ImeExNatives::kStyleMembers)),
                                                    "IMECandidateListStyle",
                                                    "calyxa.orl",
                                                    &kObjectType,
                                                    kNoInterfaces};
const ClassInfoRecord kIMECandidateListStyleClassInfo = {&kIMECandidateListStyleType, &ImeExNatives::StyleFactory, nullptr, nullptr,
                                                         nullptr, ImeExNatives::kStyleMembers};
const ClassTypeRecord kIMEExType = {ClassTypeRecord::Flag_Present,
                                    uint16_t(sizeof(EventDispatcherInstance)),
                                    uint16_t(std::size(ImeExNatives::kMethods)),
                                    0,
                                    0,
                                    0,
                                    "IMEEx",
                                    "calyxa.orl",
                                    &kEventDispatcherType,
                                    kNoInterfaces};
const ClassInfoRecord kIMEExClassInfo = {&kIMEExType, &ImeExNatives::ImeExFactory, ImeExNatives::kMethods, nullptr, nullptr, nullptr};

}  // namespace Calyxa::Orl::AS3
