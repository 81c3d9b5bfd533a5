// flash.text.TextField: the binding of script-made fields and the properties. Each property reads
// or writes one piece of the engine's field, view or editor, and asks for a new layout where the
// change shows.

#include "uikit/orl/as3/classes/text/text_field_class.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/display/display_natives.h"
#include "uikit/orl/as3/classes/text/style_sheet_class.h"
#include "uikit/orl/as3/classes/text/text_classes.h"
#include "uikit/orl/as3/classes/text/text_format_class.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/character_def.h"
#include "uikit/orl/movie_load_data.h"
#include "uikit/orl/text/edit_text_char.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/style_sheet.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_view.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

// Converts UTF-8 to zero-terminated UTF-16. A four-byte character yields two units and shorter
// sequences one unit each, so bytes + 1 units hold the result plus the terminator. When that fits
// in the inline buffer, nothing is allocated.
WideText::WideText(const char* utf8, size_t bytes) {
  if (bytes + 1 > kInline) {
    heap_.resize(bytes + 1);
    data_ = heap_.data();
  }
  const char* cursor = utf8;
  const char* end = utf8 + bytes;
  while (cursor < end) {
    const uint32_t c = UTF8::DecodeNextChar(&cursor, end);
    // A zero returned with the cursor at the end is taken as the end of input and is not stored as
    // a character.
    if (c == 0 && cursor >= end) break;
    // Characters past the basic plane become a surrogate pair. The top ten bits of c - 0x10000 go
    // into the high unit and the low ten bits into the low unit.
    if (c >= 0x10000 && c <= 0x10FFFF) {
      data_[count_++] = char16_t(0xD800 + ((c - 0x10000) >> 10));
      data_[count_++] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      // Anything above U+10FFFF is replaced by U+FFFD. Values up to 0xFFFF are stored as they are.
      data_[count_++] = char16_t(c > 0x10FFFF ? 0xFFFD : c);
    }
  }
  // count_ does not include this terminator.
  data_[count_] = 0;
}

// Drops the reference to the script StyleSheet when the field instance goes away.
TextFieldInstance::~TextFieldInstance() { styleSheet_.Reset(); }

// The style sheet reference is visited along with the base class's children, so the collector
// keeps the sheet alive for as long as the field holds it.
void TextFieldInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  InteractiveObjectInstance::VisitChildren(collector, visit);
  styleSheet_.Visit(collector, visit);
}

uint32_t TextFieldInstance::GetDisplayKind() const { return CharacterKind_TextField; }
uint32_t TextFieldInstance::GetEmptyCharacterId() const { return MovieLoadData::kDefaultTextFieldId; }

// `made` records whether a display object was missing before the base constructor ran. Only in
// that case does the new field get the 100 by 100 size and empty text; a field that already had a
// display object keeps its own size and text.
void TextFieldInstance::AS3Constructor(unsigned argc, const Value* argv) {
  const bool made = GetDisplayObject() == nullptr;
  InteractiveObjectInstance::AS3Constructor(argc, argv);
  TextField* field = made ? GetField() : nullptr;
  if (!field) return;
  field->SetWidth(100);
  field->SetHeight(100);
  field->SetText("", true, true);
}

// Null when there is no display object or when it is not a text field. Every accessor below treats
// null as "do nothing".
TextField* TextFieldInstance::GetField() const {
  DisplayObject* object = GetDisplayObject();
  return object && object->GetType() == DisplayObject::Type_TextField ? static_cast<TextField*>(object) : nullptr;
}

StyleSheetInstance* TextFieldInstance::GetStyleSheet() const {
  return styleSheet_ ? static_cast<StyleSheetInstance*>(styleSheet_.Get()) : nullptr;
}

// The script reference is stored first, even when there is no field, so the getter returns what
// was set. The engine field then receives the sheet's table and the script sheet, or null for
// both. A sheet whose GetSheet() is null is treated as no sheet by the engine, but the field still
// holds the script reference.
void TextFieldInstance::SetStyleSheet(StyleSheetInstance* sheet) {
  TextField* field = GetField();
  if (sheet) {
    styleSheet_.SetPtr(sheet);
  } else {
    styleSheet_.Reset();
  }
  if (!field) return;
  ScriptStyleSheet* table = sheet ? sheet->GetSheet() : nullptr;
  field->SetStyleSheet(table ? &table->GetTable() : nullptr);
  field->SetScriptStyleSheet(table);
  if (table) {
    // A field with a style sheet cannot be edited.
    if (TextEditor* editor = field->GetView()->GetEditor()) editor->SetReadOnly(true);
    field->SetNeedsLayoutUpdate();
  }
  // Link ranges are collected again and restyled, because the sheet change can alter how links
  // look. The changed flag marks the field as dirty.
  field->CollectLinkRanges();
  field->ApplyLinkStyles();
  field->SetTextFieldFlag(TextField::Flag_Changed, true);
}

// Null for a non-object, for a null object, or for an object that is not a TextFieldInstance.
TextFieldInstance* AsTextField(const Value& value) {
  return value.IsObject() && value.GetObject() ? dynamic_cast<TextFieldInstance*>(value.GetObject()) : nullptr;
}

// Null when `this` is not a TextFieldInstance or has no field yet. The getters then leave result
// untouched.
TextField* TextFieldOfThis(VM& vm, const Value& thisValue) {
  auto* self = NativeThis<TextFieldInstance>(vm, thisValue);
  return self ? self->GetField() : nullptr;
}

namespace {

using Native = void(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value*);

// Copies the engine string into a VM string, passing its size explicitly rather than relying on a
// terminator.
void SetString(VM& vm, Value& result, const String& text) { result.AssignString(vm.MakeString(text.ToCStr(), text.GetSize())); }

// ---- flags ----

template <uint32_t Bit>
void GetFieldFlag(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TextField* field = TextFieldOfThis(vm, thisValue)) result.SetBool((field->GetTextFieldFlags() & Bit) != 0);
}
template <uint32_t Bit>
void SetFieldFlag(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  // With no argument, or with no field, the flag stays as it was.
  if (TextField* field = TextFieldOfThis(vm, thisValue); field && argc) field->SetTextFieldFlag(Bit, argv[0].ToBoolean());
}

// Besides setting the field flag, the value is mirrored into the editor when there is one, so
// copying from the current editor uses it at once.
void SetUseRichTextClipboard(const MethodThunkEntry& e, VM& vm, const Value& thisValue, Value& r, unsigned argc, Value* argv) {
  SetFieldFlag<TextField::Flag_RichClipboard>(e, vm, thisValue, r, argc, argv);
  TextField* field = TextFieldOfThis(vm, thisValue);
  TextEditor* editor = field && argc ? field->GetView()->GetEditor() : nullptr;
  if (editor) editor->SetCopyRich(argv[0].ToBoolean());
}

void GetAlwaysShowSelection(const MethodThunkEntry& e, VM& vm, const Value& t, Value& r, unsigned c, Value* a) {
  GetFieldFlag<TextField::Flag_AlwaysShowSelection>(e, vm, t, r, c, a);
}

// ---- view settings ----

void GetAntiAliasType(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (!field) return;
  // The mode comes from the shared definition's flags. The setter does not change it, so this
  // always reports the definition's value.
  const bool advanced = (field->GetDefinition()->TextFlags & EditTextChar::AdvancedAA) != 0;
  result.AssignString(vm.MakeConstString(advanced ? "advanced" : "normal"));
}
void SetAntiAliasType(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  ASString text(vm.GetBuiltin(0));
  if (!field || !argc || !argv[0].ToString(text)) return;
  // The engine reads the anti-aliasing mode from the definition the field shares; a script's
  // choice only takes effect in the layout request.
  field->SetNeedsLayoutUpdate();
}

// Reports "none" unless auto-size was requested. The % 3 keeps the index inside the three names
// whatever the view returns.
void GetAutoSize(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (!field) return;
  static constexpr const char* kNames[] = {"left", "right", "center"};
  const char* name = "none";
  if (field->GetTextFieldFlags() & TextField::Flag_AutoSizeRequested) name = kNames[field->GetView()->GetAutoSizeAlignment() % 3];
  result.AssignString(vm.MakeConstString(name));
}
// "none" turns auto-size off; any other text turns it on, and the three known ones set the edge
// that stays put.
void SetAutoSize(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  ASString text(vm.GetBuiltin(0));
  if (!field || !argc || !argv[0].ToString(text)) return;
  TextView* view = field->GetView();
  const char* name = text.ToCStr();
  // "none" also puts the alignment back to left. An unknown text such as "bottom" turns auto-size
  // on and keeps the previous alignment.
  if (std::strcmp(name, "none") == 0) {
    view->SetAutoSizeAlignment(TextView::AutoSizeAlign_Left);
    field->SetAutoSize(false);
  } else {
    if (std::strcmp(name, "left") == 0) view->SetAutoSizeAlignment(TextView::AutoSizeAlign_Left);
    if (std::strcmp(name, "right") == 0) view->SetAutoSizeAlignment(TextView::AutoSizeAlign_Right);
    if (std::strcmp(name, "center") == 0) view->SetAutoSizeAlignment(TextView::AutoSizeAlign_Center);
    field->SetAutoSize(true);
  }
  field->SetNeedsLayoutUpdate();
}

// The border or background counts as shown when its color has any bit above the low 24. For
// example, 0xFF000000 is shown and 0x00FFFFFF is hidden.
template <bool Border>
void GetFrameShown(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (!field) return;
  const uint32_t color = Border ? field->GetView()->GetBorderColor() : field->GetView()->GetBackgroundColor();
  result.SetBool(color > 0xFFFFFF);
}
template <bool Border>
void SetFrameShown(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (!field || !argc) return;
  if (Border) {
    field->SetBorder(argv[0].ToBoolean());
  } else {
    field->SetBackground(argv[0].ToBoolean());
  }
}
// Only the RGB part is reported: a stored 0xFF336699 reads as 0x336699.
template <bool Border>
void GetFrameColor(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (!field) return;
  const uint32_t color = Border ? field->GetView()->GetBorderColor() : field->GetView()->GetBackgroundColor();
  result.SetUInt32(color & 0xFFFFFF);
}
// The converted value goes to the engine as it is. A failed conversion or a missing argument
// leaves the color unchanged.
template <bool Border>
void SetFrameColor(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  uint32_t color = 0;
  if (!field || !argc || !argv[0].ToUInt32(color)) return;
  if (Border) {
    field->SetBorderColor(color);
  } else {
    field->SetBackgroundColor(color);
  }
}

// The view counts lines from 0 and script counts from 1, so the engine value 0 reads as 1. scrollV
// and maxScrollV use the same shift.
void GetBottomScrollV(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TextField* field = TextFieldOfThis(vm, thisValue)) result.SetSInt32(int32_t(field->GetView()->GetBottomVScroll()) + 1);
}

void GetCaretIndex(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TextField* field = TextFieldOfThis(vm, thisValue)) result.SetSInt32(int32_t(field->GetCaretIndex()));
}

// Makes a new TextFormat and fills it from the document's defaults. A missing default is replaced
// by an empty format, so its fields read null in script.
void GetDefaultTextFormat(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  StyledText* document = field ? field->GetView()->GetDocument() : nullptr;
  if (!document || !MakeTextFormat(vm, result)) return;
  const ParagraphFormat empty;
  const TextFormat none;
  const ParagraphFormat* paragraph = document->GetDefaultParagraphFormat();
  const TextFormat* text = document->GetDefaultTextFormat();
  AsTextFormat(result)->ConvertFromEngine(paragraph ? *paragraph : empty, text ? *text : none);
}
// The set properties laid over the current defaults; null, or a field with a style sheet, changes
// nothing. Text already in the field keeps its formats.
void SetDefaultTextFormat(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  auto* self = NativeThis<TextFieldInstance>(vm, thisValue);
  TextField* field = self ? self->GetField() : nullptr;
  TextFormatInstance* format = field && argc ? AsTextFormat(argv[0]) : nullptr;
  StyledText* document = format ? field->GetView()->GetDocument() : nullptr;
  // Also returns when the argument is not a TextFormat, because then format is null and document
  // stays null.
  if (!document || self->HasStyleSheet()) return;
  TextFormat text;
  ParagraphFormat paragraph;
  format->ConvertToEngine(text, paragraph);
  // The current defaults are copied and the script's format is merged over them. Fields the script
  // left unset therefore keep their present default values.
  if (const TextFormat* current = document->GetDefaultTextFormat()) {
    TextFormat merged(*current, nullptr);
    merged.MergeInPlace(text);
    document->SetDefaultTextFormat(merged);
  } else {
    document->SetDefaultTextFormat(text);
  }
  if (const ParagraphFormat* current = document->GetDefaultParagraphFormat()) {
    // Merge returns a new format that must be released after use. When it returns null, the
    // paragraph default is left unchanged.
    if (ParagraphFormat* merged = current->Merge(paragraph)) {
      document->SetDefaultParagraphFormat(*merged);
      merged->Release();
    }
  } else {
    document->SetDefaultParagraphFormat(paragraph);
  }
  field->SetTextFieldFlag(TextField::Flag_Changed, true);
}

void GetDisplayAsPassword(const MethodThunkEntry& e, VM& vm, const Value& t, Value& r, unsigned c, Value* a) {
  GetFieldFlag<TextField::Flag_Password>(e, vm, t, r, c, a);
}
// SetPassword runs only when the value actually changes, but a layout is requested in every case.
void SetDisplayAsPassword(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (!field || !argc) return;
  const bool on = argv[0].ToBoolean();
  if (on != ((field->GetTextFieldFlags() & TextField::Flag_Password) != 0)) field->SetPassword(on);
  field->SetNeedsLayoutUpdate();
}

// embedFonts is the inverse of the view's device-font bit: true means device fonts are off.
void GetEmbedFonts(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TextField* field = TextFieldOfThis(vm, thisValue)) result.SetBool(!(field->GetView()->GetModeA() & TextView::ModeA_DeviceFont));
}
void SetEmbedFonts(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (field && argc) field->GetView()->SetModeA(TextView::ModeA_DeviceFont, !argv[0].ToBoolean());
}

// Writes the warning only when the VM has an output; otherwise the call is silent.
void NotImplemented(VM& vm, const char* text) {
  if (VMOutput* output = vm.GetOutput()) output->Output(VMOutput::Kind_Warning, text);
}
void GetGridFitType(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  NotImplemented(vm, "The method TextField::gridFitTypeGet() is not implemented\n");
}
void SetGridFitType(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  NotImplemented(vm, "The method TextField::gridFitTypeSet() is not implemented\n");
}
// sharpness and thickness read as NaN; their setters only warn.
void GetSharpness(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  NotImplemented(vm, "The method TextField::sharpnessGet() is not implemented\n");
  result.SetNumber(std::nan(""));
}
void SetSharpness(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  NotImplemented(vm, "The method TextField::sharpnessSet() is not implemented\n");
}
void GetThickness(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  NotImplemented(vm, "The method TextField::thicknessGet() is not implemented\n");
  result.SetNumber(std::nan(""));
}
void SetThickness(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  NotImplemented(vm, "The method TextField::thicknessSet() is not implemented\n");
}

// One template serves both text and htmlText; Html chooses between the HTML and the plain form of
// the field's text.
template <bool Html>
void GetText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TextField* field = TextFieldOfThis(vm, thisValue)) SetString(vm, result, Html ? field->GetHtmlText() : field->GetText(false));
}
template <bool Html>
void SetText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  ASString text(vm.GetBuiltin(0));
  if (!field || !argc || !argv[0].ToString(text)) return;
  field->SetTextFieldFlag(TextField::Flag_Html, Html);
  field->SetText(text.ToCStr(), Html, true);
}

void GetLength(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TextField* field = TextFieldOfThis(vm, thisValue)) result.SetSInt32(int32_t(field->GetView()->GetTextLength()));
}

void GetMaxChars(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TextField* field = TextFieldOfThis(vm, thisValue)) result.SetSInt32(int32_t(field->GetView()->GetMaxLength()));
}
void SetMaxChars(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  int32_t count = 0;
  if (field && argc && argv[0].ToInt32(count) && count >= 0) field->GetView()->SetMaxLength(uint32_t(count));
}

// The view scrolls in twips, and 0.05 turns them into pixels: 400 twips reads as 20.
void GetMaxScrollH(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TextField* field = TextFieldOfThis(vm, thisValue)) result.SetSInt32(int32_t(float(field->GetView()->GetMaxHScroll()) * 0.05f));
}
void GetMaxScrollV(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TextField* field = TextFieldOfThis(vm, thisValue)) result.SetSInt32(int32_t(field->GetView()->GetMaxVScroll()) + 1);
}
void GetScrollH(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TextField* field = TextFieldOfThis(vm, thisValue)) result.SetSInt32(int32_t(float(field->GetView()->GetHScroll()) * 0.05f));
}
// Negative pixel values are raised to 0 and then scaled by 20 to twips: 5 becomes 100.
void SetScrollH(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  int32_t pixels = 0;
  if (!field || !argc || !argv[0].ToInt32(pixels)) return;
  field->GetView()->SetHScroll(uint32_t(std::max(pixels, 0)) * 20u);
  field->SetNeedsLayoutUpdate();
}
void GetScrollV(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TextField* field = TextFieldOfThis(vm, thisValue)) result.SetSInt32(int32_t(field->GetView()->GetVScroll()) + 1);
}
void SetScrollV(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  int32_t line = 0;
  if (!field || !argc || !argv[0].ToInt32(line)) return;
  field->GetView()->SetVScroll(line <= 0 ? 0u : uint32_t(line - 1));
  field->SetNeedsLayoutUpdate();
}

template <bool Multiline>
void GetLayoutFlag(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (field) result.SetBool(Multiline ? field->GetView()->IsMultiline() : field->GetView()->IsWordWrap());
}
// The field is changed only when the value differs. A layout is requested in every case.
template <bool Multiline>
void SetLayoutFlag(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (!field || !argc) return;
  TextView* view = field->GetView();
  const bool on = argv[0].ToBoolean();
  const bool current = Multiline ? view->IsMultiline() : view->IsWordWrap();
  if (on != current) {
    if (Multiline) {
      field->SetMultiline(on);
    } else {
      field->SetWordWrap(on);
    }
    // The auto-size flags follow: the width only without word wrap.
    if (field->GetTextFieldFlags() & TextField::Flag_AutoSizeRequested) field->SetAutoSize(true);
  }
  field->SetNeedsLayoutUpdate();
}

void GetNumLines(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TextField* field = TextFieldOfThis(vm, thisValue)) result.SetSInt32(int32_t(field->GetView()->GetNumLines()));
}

// Null when no restriction is set. Otherwise the UTF-16 restriction is encoded to UTF-8 in a
// buffer one byte longer than the encoded length.
void GetRestrict(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (!field) return;
  const char16_t* restrict = field->GetRestrict();
  if (!restrict) {
    result.SetNull();
    return;
  }
  const ptrdiff_t bytes = UTF8::GetWideEncodedLength(restrict);
  std::vector<char> utf8(size_t(bytes) + 1);
  UTF8::EncodeWide(utf8.data(), bytes, restrict);
  result.AssignString(vm.MakeString(utf8.data(), size_t(bytes)));
}
// Null clears it; any other text, the empty one included, sets it.
void SetRestrict(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (!field || !argc) return;
  // Absent values clear the restriction instead of becoming the text "null".
  if (IsAbsentValue(argv[0])) {
    field->SetRestrict(nullptr);
    return;
  }
  ASString text(vm.GetBuiltin(0));
  if (!argv[0].ToString(text)) return;
  const WideText wide(text.ToCStr(), text.GetSize());
  field->SetRestrict(wide.Get());
}

void GetSelectable(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TextField* field = TextFieldOfThis(vm, thisValue)) result.SetBool(field->IsSelectable());
}
void SetSelectable(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (field && argc) field->SetSelectable(argv[0].ToBoolean());
}
template <bool End>
void GetSelectionIndex(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (field) result.SetSInt32(int32_t(End ? field->GetSelectionEnd() : field->GetSelectionBegin()));
}

// Returns the script StyleSheet object the field holds, so it is the same instance that was set;
// otherwise null.
void GetStyleSheet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* self = NativeThis<TextFieldInstance>(vm, thisValue);
  if (!self) return;
  if (StyleSheetInstance* sheet = self->GetStyleSheet()) {
    result = Value(static_cast<Object*>(sheet));
  } else {
    result.SetNull();
  }
}
// The argument goes through AsStyleSheet. When that yields null, the field's sheet is removed.
void SetStyleSheet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  auto* self = NativeThis<TextFieldInstance>(vm, thisValue);
  if (self && argc) self->SetStyleSheet(AsStyleSheet(argv[0]));
}

void GetTextColor(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TextField* field = TextFieldOfThis(vm, thisValue)) result.SetUInt32(field->GetTextColor());
}
// Alpha is dropped before the color is stored: 0xFF123456 is stored as 0x123456.
void SetTextColor(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  uint32_t color = 0;
  if (field && argc && argv[0].ToUInt32(color)) field->SetTextColor(color & 0xFFFFFF);
}

template <bool Width>
void GetTextExtent(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TextField* field = TextFieldOfThis(vm, thisValue)) result.SetNumber(double(Width ? field->GetTextWidth() : field->GetTextHeight()));
}

void GetType(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TextField* field = TextFieldOfThis(vm, thisValue)) result.AssignString(vm.MakeConstString(field->IsReadOnly() ? "dynamic" : "input"));
}
// Only "dynamic" and "input" have an effect. "input" is refused while a style sheet is attached,
// which keeps such fields read-only as SetStyleSheet made them.
void SetType(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  auto* self = NativeThis<TextFieldInstance>(vm, thisValue);
  TextField* field = self ? self->GetField() : nullptr;
  ASString text(vm.GetBuiltin(0));
  if (!field || !argc || !argv[0].ToString(text)) return;
  if (std::strcmp(text.ToCStr(), "dynamic") == 0) field->SetInputType(false);
  if (std::strcmp(text.ToCStr(), "input") == 0 && !self->HasStyleSheet()) field->SetInputType(true);
}

constexpr uint32_t kGet = kDisplayGetter;
constexpr uint32_t kSet = kDisplaySetter;
// Packs the least and greatest argument counts for a plain method.
constexpr uint32_t Method(unsigned minArgs, unsigned maxArgs) { return PackMethod(0, minArgs, maxArgs); }
// Index 0 of each array is the result type and the rest are argument types; nullptr stands for
// void. A getter and a setter of one property share the same two-entry array.
const ClassTypeRecord* const kBool[2] = {&kBooleanType, &kBooleanType};
const ClassTypeRecord* const kInt[2] = {&kIntType, &kIntType};
const ClassTypeRecord* const kUInt[2] = {&kUIntType, &kUIntType};
const ClassTypeRecord* const kNumber[2] = {&kNumberType, &kNumberType};
const ClassTypeRecord* const kString[2] = {&kStringType, &kStringType};
const ClassTypeRecord* const kFormat[2] = {&kTextFormatType, &kTextFormatType};
const ClassTypeRecord* const kSheet[2] = {&kStyleSheetType, &kStyleSheetType};
const ClassTypeRecord* const kIntInt[2] = {&kIntType, &kIntType};
const ClassTypeRecord* const kVoidString[2] = {nullptr, &kStringType};
const ClassTypeRecord* const kVoidIntIntString[4] = {nullptr, &kIntType, &kIntType, &kStringType};
const ClassTypeRecord* const kVoidIntInt[3] = {nullptr, &kIntType, &kIntType};
const ClassTypeRecord* const kFormatIntInt[3] = {&kTextFormatType, &kIntType, &kIntType};
const ClassTypeRecord* const kVoidFormatIntInt[4] = {nullptr, &kTextFormatType, &kIntType, &kIntType};
const ClassTypeRecord* const kIntNumNum[3] = {&kIntType, &kNumberType, &kNumberType};
const ClassTypeRecord* const kStringInt[2] = {&kStringType, &kIntType};
const ClassTypeRecord* const kBoolStringString[3] = {&kBooleanType, &kStringType, &kStringType};
// -1 and -1 in the shared pool of defaults: the whole text, or the first character.
const DefaultValueRef kRangeDefaults[2] = {{DefaultValueRef::Kind_Int, 4}, {DefaultValueRef::Kind_Int, 4}};

namespace M = TextFieldMethods;

// Instance members of TextField. A getter and a setter with the same name form one property. The
// restrict setter takes untyped arguments, so null reaches SetRestrict without being coerced to a
// string. The last two methods take default range arguments from kRangeDefaults.
const MethodThunkEntry kTextFieldMethods[] = {
    {&GetAlwaysShowSelection, kBool, "alwaysShowSelection", nullptr, kGet, nullptr},
    {&SetFieldFlag<TextField::Flag_AlwaysShowSelection>, kBool, "alwaysShowSelection", nullptr, kSet, nullptr},
    {&GetAntiAliasType, kString, "antiAliasType", nullptr, kGet, nullptr},
    {&SetAntiAliasType, kString, "antiAliasType", nullptr, kSet, nullptr},
    {&GetAutoSize, kString, "autoSize", nullptr, kGet, nullptr},
    {&SetAutoSize, kString, "autoSize", nullptr, kSet, nullptr},
    {&GetFrameShown<false>, kBool, "background", nullptr, kGet, nullptr},
    {&SetFrameShown<false>, kBool, "background", nullptr, kSet, nullptr},
    {&GetFrameColor<false>, kUInt, "backgroundColor", nullptr, kGet, nullptr},
    {&SetFrameColor<false>, kUInt, "backgroundColor", nullptr, kSet, nullptr},
    {&GetFrameShown<true>, kBool, "border", nullptr, kGet, nullptr},
    {&SetFrameShown<true>, kBool, "border", nullptr, kSet, nullptr},
    {&GetFrameColor<true>, kUInt, "borderColor", nullptr, kGet, nullptr},
    {&SetFrameColor<true>, kUInt, "borderColor", nullptr, kSet, nullptr},
    {&GetBottomScrollV, kInt, "bottomScrollV", nullptr, kGet, nullptr},
    {&GetCaretIndex, kInt, "caretIndex", nullptr, kGet, nullptr},
    {&GetFieldFlag<TextField::Flag_CondenseWhite>, kBool, "condenseWhite", nullptr, kGet, nullptr},
    {&SetFieldFlag<TextField::Flag_CondenseWhite>, kBool, "condenseWhite", nullptr, kSet, nullptr},
    {&GetDefaultTextFormat, kFormat, "defaultTextFormat", nullptr, kGet, nullptr},
    {&SetDefaultTextFormat, kFormat, "defaultTextFormat", nullptr, kSet, nullptr},
    {&GetDisplayAsPassword, kBool, "displayAsPassword", nullptr, kGet, nullptr},
    {&SetDisplayAsPassword, kBool, "displayAsPassword", nullptr, kSet, nullptr},
    {&GetEmbedFonts, kBool, "embedFonts", nullptr, kGet, nullptr},
    {&SetEmbedFonts, kBool, "embedFonts", nullptr, kSet, nullptr},
    {&GetGridFitType, kString, "gridFitType", nullptr, kGet, nullptr},
    {&SetGridFitType, kString, "gridFitType", nullptr, kSet, nullptr},
    {&GetText<true>, kString, "htmlText", nullptr, kGet, nullptr},
    {&SetText<true>, kString, "htmlText", nullptr, kSet, nullptr},
    {&GetLength, kInt, "length", nullptr, kGet, nullptr},
    {&GetMaxChars, kInt, "maxChars", nullptr, kGet, nullptr},
    {&SetMaxChars, kInt, "maxChars", nullptr, kSet, nullptr},
    {&GetMaxScrollH, kInt, "maxScrollH", nullptr, kGet, nullptr},
    {&GetMaxScrollV, kInt, "maxScrollV", nullptr, kGet, nullptr},
    {&GetFieldFlag<TextField::Flag_MouseWheel>, kBool, "mouseWheelEnabled", nullptr, kGet, nullptr},
    {&SetFieldFlag<TextField::Flag_MouseWheel>, kBool, "mouseWheelEnabled", nullptr, kSet, nullptr},
    {&GetLayoutFlag<true>, kBool, "multiline", nullptr, kGet, nullptr},
    {&SetLayoutFlag<true>, kBool, "multiline", nullptr, kSet, nullptr},
    {&GetNumLines, kInt, "numLines", nullptr, kGet, nullptr},
    {&GetRestrict, kString, "restrict", nullptr, kGet, nullptr},
    {&SetRestrict, kUntypedArgs, "restrict", nullptr, kSet, nullptr},
    {&GetScrollH, kInt, "scrollH", nullptr, kGet, nullptr},
    {&SetScrollH, kInt, "scrollH", nullptr, kSet, nullptr},
    {&GetScrollV, kInt, "scrollV", nullptr, kGet, nullptr},
    {&SetScrollV, kInt, "scrollV", nullptr, kSet, nullptr},
    {&GetSelectable, kBool, "selectable", nullptr, kGet, nullptr},
    {&SetSelectable, kBool, "selectable", nullptr, kSet, nullptr},
    {&GetSelectionIndex<false>, kInt, "selectionBeginIndex", nullptr, kGet, nullptr},
    {&GetSelectionIndex<true>, kInt, "selectionEndIndex", nullptr, kGet, nullptr},
    {&GetSharpness, kNumber, "sharpness", nullptr, kGet, nullptr},
    {&SetSharpness, kNumber, "sharpness", nullptr, kSet, nullptr},
    {&GetStyleSheet, kSheet, "styleSheet", nullptr, kGet, nullptr},
    {&SetStyleSheet, kSheet, "styleSheet", nullptr, kSet, nullptr},
    {&GetText<false>, kString, "text", nullptr, kGet, nullptr},
    {&SetText<false>, kString, "text", nullptr, kSet, nullptr},
    {&GetTextColor, kUInt, "textColor", nullptr, kGet, nullptr},
    {&SetTextColor, kUInt, "textColor", nullptr, kSet, nullptr},
    {&GetTextExtent<false>, kNumber, "textHeight", nullptr, kGet, nullptr},
    {&GetTextExtent<true>, kNumber, "textWidth", nullptr, kGet, nullptr},
    {&GetThickness, kNumber, "thickness", nullptr, kGet, nullptr},
    {&SetThickness, kNumber, "thickness", nullptr, kSet, nullptr},
    {&GetType, kString, "type", nullptr, kGet, nullptr},
    {&SetType, kString, "type", nullptr, kSet, nullptr},
    {&GetFieldFlag<TextField::Flag_RichClipboard>, kBool, "useRichTextClipboard", nullptr, kGet, nullptr},
    {&SetUseRichTextClipboard, kBool, "useRichTextClipboard", nullptr, kSet, nullptr},
    {&GetLayoutFlag<false>, kBool, "wordWrap", nullptr, kGet, nullptr},
    {&SetLayoutFlag<false>, kBool, "wordWrap", nullptr, kSet, nullptr},
    {&M::AppendText, kVoidString, "appendText", nullptr, Method(1, 1), nullptr},
    {&M::GetCharBoundaries, kUntypedArgs, "getCharBoundaries", nullptr, Method(1, 1), nullptr},
    {&M::GetCharIndexAtPoint, kIntNumNum, "getCharIndexAtPoint", nullptr, Method(2, 2), nullptr},
    {&M::GetFirstCharInParagraph, kIntInt, "getFirstCharInParagraph", nullptr, Method(1, 1), nullptr},
    {&M::GetImageReference, kVoidString, "getImageReference", nullptr, Method(1, 1), nullptr},
    {&M::GetLineIndexAtPoint, kIntNumNum, "getLineIndexAtPoint", nullptr, Method(2, 2), nullptr},
    {&M::GetLineIndexOfChar, kIntInt, "getLineIndexOfChar", nullptr, Method(1, 1), nullptr},
    {&M::GetLineLength, kIntInt, "getLineLength", nullptr, Method(1, 1), nullptr},
    {&M::GetLineMetrics, kUntypedArgs, "getLineMetrics", nullptr, Method(1, 1), nullptr},
    {&M::GetLineOffset, kIntInt, "getLineOffset", nullptr, Method(1, 1), nullptr},
    {&M::GetLineText, kStringInt, "getLineText", nullptr, Method(1, 1), nullptr},
    {&M::GetParagraphLength, kIntInt, "getParagraphLength", nullptr, Method(1, 1), nullptr},
    {&M::GetTextFormat, kFormatIntInt, "getTextFormat", nullptr, PackMethod(0, 0, 2, false, 2), kRangeDefaults},
    {&M::ReplaceSelectedText, kVoidString, "replaceSelectedText", nullptr, Method(1, 1), nullptr},
    {&M::ReplaceText, kVoidIntIntString, "replaceText", nullptr, Method(3, 3), nullptr},
    {&M::SetSelection, kVoidIntInt, "setSelection", nullptr, Method(2, 2), nullptr},
    {&M::SetTextFormat, kVoidFormatIntInt, "setTextFormat", nullptr, PackMethod(0, 1, 3, false, 2), kRangeDefaults},
};

// Static members of the class; these are counted separately from the instance methods in
// kTextFieldType.
const MethodThunkEntry kTextFieldClassMethods[] = {
    {&M::IsFontCompatible, kBoolStringString, "isFontCompatible", nullptr, Method(2, 2), nullptr},
};

// Builds the class with event-dispatcher class traits. Its instances are native TextFieldInstance
// objects, typed as interactive objects.
GcPtr<ClassTraits>& TextFieldFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<EventDispatcherClassTraits, NativeInstanceTraits<TextFieldInstance>>(out, vm, kTextFieldClassInfo,
                                                                                              Traits::Type_InteractiveObject);
}

}  // namespace

// The instance size and both method counts come from the type and the tables themselves, so they
// stay in step when entries are added. The parent type is InteractiveObject.
const ClassTypeRecord kTextFieldType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(TextFieldInstance)),
                                        uint16_t(std::size(kTextFieldClassMethods)), 0, uint16_t(std::size(kTextFieldMethods)), 0,
                                        "TextField", "flash.text", &kInteractiveObjectType, kNoInterfaces};
// Ties the type, the factory and the static and instance method tables into the record the library
// registers.
const ClassInfoRecord kTextFieldClassInfo = {&kTextFieldType, &TextFieldFactory, kTextFieldClassMethods, nullptr,
                                             kTextFieldMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
