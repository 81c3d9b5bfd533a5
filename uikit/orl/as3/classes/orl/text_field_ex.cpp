/*
 * Implements calyxa.orl.TextFieldEx as a class of static natives that take a text field as their
 * first argument. Every native first turns that argument into a TextField through FieldOf, which
 * throws for null or a non-field value. Switched setters and the selection-colour members go
 * through SwitchedFieldOf and then also stop while the extensions switch is off. Setters change
 * the field's view, editor or flags, then mark the field for a layout update. Getters read the
 * same state back as strings, booleans or uints. The method table, string constants and type
 * record at the end tie these natives to the class.
 */
#include "uikit/orl/as3/classes/orl/text_field_ex.h"

#include "uikit/kernel/log.h"
#include "uikit/orl/as3/classes/orl/display_object_ex.h"
#include "uikit/orl/as3/classes/orl/movie_access.h"
#include "uikit/orl/as3/classes/orl/orl_thunks.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/runtime/image_substitution.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/text/text_view.h"
#include "uikit/render/image/image.h"

#include <cstdint>
#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

// A null field does nothing. A null object and undefined both clear every substitution instead of
// adding any.
void SetImageSubstitutions(TextField* field, VM& vm, const Value& value) {
  if (!field) return;
  if (value.IsUndefined() || (value.IsObject() && !value.GetObject())) {
    field->ResetImageSubstitutions();
    return;
  }
  if (ArrayInstance* array = AsArray(value)) {
    const SparseArray& elements = array->GetStorage();
    const uint64_t length = elements.GetLength();
    // Stops at INT32_MAX so that the int32_t index handed on never wraps. Elements that are not
    // non-null objects are skipped, but they still use up their index: for [a, 5, b], b is added
    // with index 2.
    for (uint64_t i = 0; i < length && i <= uint64_t(INT32_MAX); ++i) {
      const Value& element = elements.At(i);
      if (element.IsObject() && element.GetObject()) ProceedImageSubstitution(field, vm, int32_t(i), element);
    }
    return;
  }
  if (value.IsObject()) {
    ProceedImageSubstitution(field, vm, 0, value);
    return;
  }
  // A field flagged as having no instance name is logged with an empty name.
  String name;
  if (!(field->GetFlags2() & DisplayObject::Flag2_NoInstanceName)) {
    if (DisplayNameHandle* handle = field->GetNameHandle()) name = handle->Name.ToCStr();
  }
  Log::LogMessageById(field->GetLog(), LogMessageId{LogMessageId::ScriptWarning},
                      "%s.setImageSubstitutions() failed: parameter should be either 'null', object or array", name.ToCStr());
}

namespace TextFieldExNatives {

using namespace OrlThunks;

// The text field of the first argument: ArgumentError 1507 for null, TypeError 1034 for an
// object that is no text field.
TextField* FieldOf(VM& vm, const Value& value) {
  // Null is checked before the type test, so null and undefined raise error 1507 rather than 1034.
  if (value.IsNullOrUndefined()) {
    vm.ThrowArgumentError(VM::Error(vm, 1507));
    return nullptr;
  }
  DisplayObject* object = DisplayObjectOf(value);
  if (!object || object->GetType() != DisplayObject::Type_TextField) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return nullptr;
  }
  return static_cast<TextField*>(object);
}

// The field for a switched member: null (nothing to do) while the switch is off.
TextField* SwitchedFieldOf(VM& vm, const Value& value) {
  // FieldOf runs before the switch is read, so a null field throws even while the extensions are
  // off; the test depends on this.
  TextField* field = FieldOf(vm, value);
  return field && ExtensionsEnabled(vm) ? field : nullptr;
}

// ToString can succeed while a script conversion leaves an exception pending; both must be clear
// before the text is used.
bool TextArg(VM& vm, const Value& value, ASString& out) { return value.ToString(out) && !vm.IsExceptionPending(); }

void AppendHtml(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  TextField* field = SwitchedFieldOf(vm, argv[0]);
  ASString html = vm.GetBuiltin(0);
  // Null or undefined HTML appends nothing.
  if (field && !argv[1].IsNullOrUndefined() && TextArg(vm, argv[1], html)) field->AppendHtml(html.ToCStr());
}

constexpr const char* kAlignNames[] = {"none", "top", "bottom", "center"};

// The index of the text among the names, or -1.
template <size_t N>
int Find(const char* const (&names)[N], const char* text) {
  for (size_t i = 0; i < N; ++i) {
    if (std::strcmp(names[i], text) == 0) return int(i);
  }
  return -1;
}

void SetVerticalAlign(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  TextField* field = SwitchedFieldOf(vm, argv[0]);
  ASString text = vm.GetBuiltin(0);
  // Unknown text leaves the alignment unchanged, but the layout update below still runs.
  if (!field || !TextArg(vm, argv[1], text)) return;
  const int align = Find(kAlignNames, text.ToCStr());
  if (align >= 0) field->GetView()->SetVerticalAlignment(TextView::VAlign(align));
  field->SetNeedsLayoutUpdate();
}

void GetVerticalAlign(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  if (TextField* field = FieldOf(vm, argv[0])) {
    // Masking with 3 keeps the index inside the four names: a stored value of 5 reads as "top".
    result.AssignString(vm.MakeConstString(kAlignNames[field->GetView()->GetVerticalAlignment() & 3]));
  }
}

void SetVerticalAutoSize(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  TextField* field = SwitchedFieldOf(vm, argv[0]);
  ASString text = vm.GetBuiltin(0);
  if (!field || !TextArg(vm, argv[1], text)) return;
  const int align = Find(kAlignNames, text.ToCStr());
  // "none" switches auto-size off and also resets the alignment, so a later getVerticalAlign
  // reports "none" as well.
  if (align == 0) {
    field->SetTextFieldFlag(TextField::Flag_VerticalAutoSize, false);
    field->GetView()->SetVerticalAlignment(TextView::VAlign_None);
  } else {
    // Any other text turns vertical auto-size on; the known ones also set the edge it keeps.
    field->SetTextFieldFlag(TextField::Flag_VerticalAutoSize, true);
    if (align > 0) field->GetView()->SetVerticalAlignment(TextView::VAlign(align));
  }
  field->SetNeedsLayoutUpdate();
}

void GetVerticalAutoSize(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  TextField* field = FieldOf(vm, argv[0]);
  if (!field) return;
  const bool on = (field->GetTextFieldFlags() & TextField::Flag_VerticalAutoSize) != 0;
  // While auto-size is off the answer is "none" whatever the alignment, so this getter and
  // getVerticalAlign can differ.
  result.AssignString(vm.MakeConstString(on ? kAlignNames[field->GetView()->GetVerticalAlignment() & 3] : "none"));
}

constexpr const char* kAutoSizeNames[] = {"none", "shrink", "fit"};

void SetTextAutoSize(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  TextField* field = SwitchedFieldOf(vm, argv[0]);
  ASString text = vm.GetBuiltin(0);
  if (!field || !TextArg(vm, argv[1], text)) return;
  // Each name's index in kAutoSizeNames is passed straight to SetAutoFit; unknown text changes
  // nothing.
  const int mode = Find(kAutoSizeNames, text.ToCStr());
  if (mode >= 0) field->GetView()->SetAutoFit(TextView::AutoFit(mode));
  field->SetNeedsLayoutUpdate();
}

void GetTextAutoSize(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  TextField* field = FieldOf(vm, argv[0]);
  if (!field) return;
  // After the shift, 1 reads as "shrink" and 2 as "fit"; every other value, including 0, reads as
  // "none".
  const unsigned mode = (field->GetView()->GetModeB() & TextView::ModeB_LongForm) >> 4;
  result.AssignString(vm.MakeConstString(mode == 1 ? "shrink" : mode == 2 ? "fit" : "none"));
}

// Not switched, and any value is accepted through ToBoolean.
void SetIMEEnabled(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  if (TextField* field = FieldOf(vm, argv[0])) field->SetIMEEnabled(argv[1].ToBoolean());
}

void SetImageSubstitutionsThunk(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  if (TextField* field = FieldOf(vm, argv[0])) SetImageSubstitutions(field, vm, argv[1]);
}

void UpdateImageSubstitution(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  TextField* field = FieldOf(vm, argv[0]);
  ASString id = vm.GetBuiltin(0);
  if (!field || !TextArg(vm, argv[1], id)) return;
  const String key(id.ToCStr());
  // An id with no existing entry is ignored, so this call can only change a substitution that
  // setImageSubstitutions added.
  if (!field->FindImageSubstitution(key)) return;
  Render::Image* image = nullptr;
  // A null or undefined image argument leaves image null, and the entry is then updated with no
  // image.
  if (!argv[2].IsNullOrUndefined()) {
    image = RenderImageOfBitmapData(field, vm, argv[2], "ImageCreator is null in UpdateImageSubstitution");
    // Without an image the entry keeps its place and shows nothing.
    if (!image) {
      if (ImageDesc* desc = field->FindImageSubstitution(key)) desc->SetRenderImage(nullptr);
      field->SetNeedsLayoutUpdate();
      return;
    }
  }
  field->UpdateImageSubstitution(key, image);
  // The image is released only after UpdateImageSubstitution has received it.
  if (image) image->Release();
  field->SetNeedsLayoutUpdate();
}

// One template serves both the force-vector and the no-translate bits. It is not switched.
template <uint32_t Bit>
void FlagSet(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  if (TextField* field = FieldOf(vm, argv[0])) field->SetTextFieldFlag(Bit, argv[1].ToBoolean());
}

void GetNoTranslate(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  TextField* field = FieldOf(vm, argv[0]);
  // A failed FieldOf answers false, with its error still pending.
  result.SetBool(field && field->GetNoTranslate());
}

void GetForceVector(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  // Answers 1 or 0 rather than a boolean, and is not switched.
  if (TextField* field = FieldOf(vm, argv[0])) result.SetUInt32((field->GetTextFieldFlags() & TextField::Flag_ForceVector) ? 1 : 0);
}

void SetBidirectional(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  if (TextField* field = FieldOf(vm, argv[0])) field->GetView()->SetModeC(TextView::ModeC_BidiText, argv[1].ToBoolean());
}

void GetBidirectional(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  TextField* field = FieldOf(vm, argv[0]);
  result.SetBool(field && (field->GetView()->GetModeC() & TextView::ModeC_BidiText) != 0);
}

template <TextEditor::SelectionColor Which>
void SelectionColorSet(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  // A field without an editor is skipped just as an off switch is. ApplySelectionColors runs only
  // after a successful ToUInt32.
  TextField* field = SwitchedFieldOf(vm, argv[0]);
  TextEditor* editor = field ? field->GetView()->GetEditor() : nullptr;
  uint32_t color = 0;
  if (editor && argv[1].ToUInt32(color)) {
    editor->SetSelectionColor(Which, color);
    editor->ApplySelectionColors();
  }
}

template <TextEditor::SelectionColor Which>
void SelectionColorGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  // Zero is set first, so an off switch, a null field, or a field without an editor all answer 0.
  result.SetUInt32(0);
  TextField* field = SwitchedFieldOf(vm, argv[0]);
  if (TextEditor* editor = field ? field->GetView()->GetEditor() : nullptr) result.SetUInt32(editor->GetSelectionColor(Which));
}

// Each list gives the result type first, then the argument types. The field's slot is null in
// every list, so the field argument reaches FieldOf as given.
const ClassTypeRecord* const kFieldText[3] = {nullptr, nullptr, &kStringType};
const ClassTypeRecord* const kFieldFlag[3] = {nullptr, nullptr, &kBooleanType};
const ClassTypeRecord* const kFieldUInt[3] = {nullptr, nullptr, &kUIntType};
const ClassTypeRecord* const kFieldAny[3] = {nullptr, nullptr, nullptr};
const ClassTypeRecord* const kFieldUpdate[4] = {nullptr, nullptr, &kStringType, nullptr};
const ClassTypeRecord* const kTextOfField[2] = {&kStringType, nullptr};
const ClassTypeRecord* const kFlagOfField[2] = {&kBooleanType, nullptr};
const ClassTypeRecord* const kUIntOfField[2] = {&kUIntType, nullptr};

// The minimum and maximum argument counts are equal, so each method takes exactly that many
// arguments.
constexpr uint32_t kOne = Call(1, 1);
constexpr uint32_t kTwo = Call(2, 2);

// Entries are listed in name order, and each pairs a native with its type list and argument
// counts.
const MethodThunkEntry kMethods[] = {
    {&AppendHtml, kFieldText, "appendHtml", nullptr, kTwo, nullptr},
    {&GetBidirectional, kFlagOfField, "getBidirectionalTextEnabled", nullptr, kOne, nullptr},
    {&GetForceVector, kUIntOfField, "getForceVector", nullptr, kOne, nullptr},
    {&SelectionColorGet<TextEditor::Color_UnfocusedBackground>, kUIntOfField, "getInactiveSelectionBkgColor", nullptr, kOne,
     nullptr},
    {&SelectionColorGet<TextEditor::Color_UnfocusedText>, kUIntOfField, "getInactiveSelectionTextColor", nullptr, kOne, nullptr},
    {&GetNoTranslate, kFlagOfField, "getNoTranslate", nullptr, kOne, nullptr},
    {&SelectionColorGet<TextEditor::Color_FocusedBackground>, kUIntOfField, "getSelectionBkgColor", nullptr, kOne, nullptr},
    {&SelectionColorGet<TextEditor::Color_FocusedText>, kUIntOfField, "getSelectionTextColor", nullptr, kOne, nullptr},
    {&GetTextAutoSize, kTextOfField, "getTextAutoSize", nullptr, kOne, nullptr},
    {&GetVerticalAlign, kTextOfField, "getVerticalAlign", nullptr, kOne, nullptr},
    {&GetVerticalAutoSize, kTextOfField, "getVerticalAutoSize", nullptr, kOne, nullptr},
    {&SetBidirectional, kFieldFlag, "setBidirectionalTextEnabled", nullptr, kTwo, nullptr},
    {&FlagSet<TextField::Flag_ForceVector>, kFieldFlag, "setForceVector", nullptr, kTwo, nullptr},
    {&SetIMEEnabled, kFieldFlag, "setIMEEnabled", nullptr, kTwo, nullptr},
    {&SetImageSubstitutionsThunk, kFieldAny, "setImageSubstitutions", nullptr, kTwo, nullptr},
    {&SelectionColorSet<TextEditor::Color_UnfocusedBackground>, kFieldUInt, "setInactiveSelectionBkgColor", nullptr, kTwo,
     nullptr},
    {&SelectionColorSet<TextEditor::Color_UnfocusedText>, kFieldUInt, "setInactiveSelectionTextColor", nullptr, kTwo, nullptr},
    {&FlagSet<TextField::Flag_NoTranslate>, kFieldFlag, "setNoTranslate", nullptr, kTwo, nullptr},
    {&SelectionColorSet<TextEditor::Color_FocusedBackground>, kFieldUInt, "setSelectionBkgColor", nullptr, kTwo, nullptr},
    {&SelectionColorSet<TextEditor::Color_FocusedText>, kFieldUInt, "setSelectionTextColor", nullptr, kTwo, nullptr},
    {&SetTextAutoSize, kFieldText, "setTextAutoSize", nullptr, kTwo, nullptr},
    {&SetVerticalAlign, kFieldText, "setVerticalAlign", nullptr, kTwo, nullptr},
    {&SetVerticalAutoSize, kFieldText, "setVerticalAutoSize", nullptr, kTwo, nullptr},
    {&UpdateImageSubstitution, kFieldUpdate, "updateImageSubstitution", nullptr, Call(3, 3), nullptr},
};

// The texts match kAlignNames and kAutoSizeNames, so a script can pass these constants straight to
// the setters. The VALIGN and VAUTOSIZE groups share the same strings.
constexpr StringConstant kConstants[] = {
    {"VALIGN_NONE", "none"},       {"VALIGN_TOP", "top"},         {"VALIGN_CENTER", "center"},
    {"VALIGN_BOTTOM", "bottom"},   {"TEXTAUTOSZ_NONE", "none"},   {"TEXTAUTOSZ_SHRINK", "shrink"},
    {"TEXTAUTOSZ_FIT", "fit"},     {"VAUTOSIZE_NONE", "none"},    {"VAUTOSIZE_TOP", "top"},
    {"VAUTOSIZE_CENTER", "center"}, {"VAUTOSIZE_BOTTOM", "bottom"},
};
using TextFieldExClass = ConstantsClass<kConstants, std::size(kConstants)>;
constexpr TextFieldExClass::Members kMembers;

// Builds the class traits with ObjectClassTraits and the constants class, from
// kTextFieldExClassInfo.
GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, TextFieldExClass>(out, vm, kTextFieldExClassInfo, 0);
}

}  // namespace TextFieldExNatives

// The method and constant counts are taken from the tables above, so adding an entry updates the
// record by itself.
const ClassTypeRecord kTextFieldExType = {ClassTypeRecord::Flag_Present,
                                          64,
                                          uint16_t(std::size(TextFieldExNatives::kMethods)),
                                          uint16_t(std::size(TextFieldExNatives::kConstants)),
                                          0,
                                          0,
                                          "TextFieldEx",
                                          "calyxa.orl",
                                          &kInteractiveObjectExType,
                                          kNoInterfaces};
const ClassInfoRecord kTextFieldExClassInfo = {&kTextFieldExType, &TextFieldExNatives::Factory, TextFieldExNatives::kMethods,
                                               TextFieldExNatives::kMembers.entries, nullptr, nullptr};

}  // namespace Calyxa::Orl::AS3
