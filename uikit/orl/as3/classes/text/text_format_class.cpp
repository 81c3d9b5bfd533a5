// flash.text.TextFormat: eighteen properties stored as given, and their conversions to and from
// the text engine's character and paragraph formats.

#include "uikit/orl/as3/classes/text/text_format_class.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/text/text_classes.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_this.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/text_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

// Every field starts null, so a TextFormat built with no arguments reports each property as
// absent, and ConvertToEngine then leaves both engine formats unset.
TextFormatInstance::TextFormatInstance(InstanceTraits* traits) : ObjectInstance(traits) {
  for (Value& field : fields_) field.SetNull();
}

// Drops the reference to the tab-stop array when the object is destroyed.
TextFormatInstance::~TextFormatInstance() { tabStops_.Reset(); }

// Marks each stored Value and the tab-stop array so the collector keeps them alive while this
// object is reachable. Any new GC-held member added outside fields_ or tabStops_ must be visited
// here too.
void TextFormatInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  ObjectInstance::VisitChildren(collector, visit);
  for (Value& field : fields_) Value::VisitChild(collector, field, visit);
  tabStops_.Visit(collector, visit);
}

void TextFormatInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // Positional order of the constructor's arguments, which differs from the enum order: argument i
  // is stored in field kOrder[i]. For example, new TextFormat("Arial", 12) sets Field_Font and
  // Field_Size and leaves the rest null. blockIndent, bullet, kerning, letterSpacing and tab stops
  // cannot be passed positionally.
  static constexpr Field kOrder[] = {Field_Font,  Field_Size,   Field_Color,      Field_Bold,        Field_Italic,
                                     Field_Underline, Field_Url, Field_Target, Field_Align, Field_LeftMargin,
                                     Field_RightMargin, Field_Indent, Field_Leading};
  // More than 13 arguments raises ArgumentError 1063 and stores nothing. Fewer arguments leave the
  // remaining fields null.
  if (argc > std::size(kOrder)) {
    GetVM().ThrowArgumentError(VM::Error(GetVM(), 1063));
    return;
  }
  // Arguments are stored as given, without conversion; only ConvertToEngine interprets them.
  for (unsigned i = 0; i < argc; ++i) fields_[kOrder[i]].Assign(argv[i]);
}

// A null pointer clears the tab-stop list, so the property reads back as null.
void TextFormatInstance::SetTabStops(Object* array) {
  if (array) {
    tabStops_.SetPtr(array);
  } else {
    tabStops_.Reset();
  }
}

// Absent properties are skipped by ConvertToEngine, and the String getters return them as null.
bool IsAbsentValue(const Value& value) { return value.IsUndefined() || value.IsNullObject() || value.IsNullString(); }

namespace {

// Converts to int32 and clamps to [low, high]. If the conversion fails it returns 0 when low is
// negative, otherwise low. For example, 900 with (0, 720) gives 720, and a failed conversion with
// (-720, 720) gives 0.
int32_t TfClampedInt(const Value& value, int32_t low, int32_t high) {
  int32_t n = 0;
  if (!value.ToInt32(n)) return low < 0 ? 0 : low;
  return std::clamp(n, low, high);
}

bool TfStringOf(const Value& value, ASString& out) { return value.ToString(out); }

}  // namespace

void TextFormatInstance::ConvertToEngine(TextFormat& text, ParagraphFormat& paragraph) const {
  // A single scratch string is reused for align, font and url; each successful ToString overwrites
  // it before it is read.
  ASString string(GetVM().GetBuiltin(0));
  const Value& align = fields_[Field_Align];
  if (!IsAbsentValue(align) && TfStringOf(align, string)) {
    // The index in this table is the ParagraphFormat::Align value, and it must match the table in
    // ConvertFromEngine. Comparison is exact and case-sensitive, so "LEFT" or an unknown name
    // leaves the alignment unset.
    static constexpr const char* kNames[] = {"left", "right", "justify", "center"};
    for (unsigned i = 0; i < 4; ++i) {
      if (std::strcmp(string.ToCStr(), kNames[i]) == 0) paragraph.SetAlignment(ParagraphFormat::Align(i));
    }
  }
  // blockIndent, leftMargin and rightMargin are clamped to 0..720, and indent and leading to
  // -720..720, before narrowing, so the 16-bit casts cannot wrap.
  if (!IsAbsentValue(fields_[Field_BlockIndent])) paragraph.SetBlockIndent(uint16_t(TfClampedInt(fields_[Field_BlockIndent], 0, 720)));
  if (!IsAbsentValue(fields_[Field_Bold])) text.SetBold(fields_[Field_Bold].ToBoolean());
  if (!IsAbsentValue(fields_[Field_Italic])) text.SetItalic(fields_[Field_Italic].ToBoolean());
  if (!IsAbsentValue(fields_[Field_Underline])) text.SetUnderline(fields_[Field_Underline].ToBoolean());
  if (!IsAbsentValue(fields_[Field_Bullet])) paragraph.SetBullet(fields_[Field_Bullet].ToBoolean());
  // Only the low 24 bits of the color are kept, and the top byte is forced to 0xFF. For example,
  // 0x12345678 becomes 0xFF345678.
  uint32_t color = 0;
  if (!IsAbsentValue(fields_[Field_Color]) && fields_[Field_Color].ToUInt32(color)) {
    text.SetColor(0xFF000000u | (color & 0xFFFFFF));
  }
  if (!IsAbsentValue(fields_[Field_Font]) && TfStringOf(fields_[Field_Font], string)) text.SetFontName(string.ToCStr(), string.GetSize());
  if (!IsAbsentValue(fields_[Field_Indent])) paragraph.SetIndent(int16_t(TfClampedInt(fields_[Field_Indent], -720, 720)));
  if (!IsAbsentValue(fields_[Field_Leading])) paragraph.SetLeading(int16_t(TfClampedInt(fields_[Field_Leading], -720, 720)));
  if (!IsAbsentValue(fields_[Field_LeftMargin])) paragraph.SetLeftMargin(uint16_t(TfClampedInt(fields_[Field_LeftMargin], 0, 720)));
  if (!IsAbsentValue(fields_[Field_RightMargin])) {
    paragraph.SetRightMargin(uint16_t(TfClampedInt(fields_[Field_RightMargin], 0, 720)));
  }
  // Negative sizes are ignored. Other sizes are capped at 127 and stored in twips, 20 per unit: 12
  // becomes 240, and 200 becomes 2540.
  int32_t size = 0;
  if (!IsAbsentValue(fields_[Field_Size]) && fields_[Field_Size].ToInt32(size) && size >= 0) {
    text.SetFontSizeTwips(uint16_t(std::min(size, 127) * 20));
  }
  if (!IsAbsentValue(fields_[Field_Url]) && TfStringOf(fields_[Field_Url], string)) text.SetUrl(string.ToCStr(), string.GetSize());
  // NaN becomes 0. The value is then clamped to ±720 and multiplied by 20, so 1.5 is stored as 30.
  double spacing = 0;
  if (!IsAbsentValue(fields_[Field_LetterSpacing]) && fields_[Field_LetterSpacing].ToNumber(spacing)) {
    if (std::isnan(spacing)) spacing = 0;
    text.SetLetterSpacing(float(std::clamp(spacing, -720.0, 720.0)) * 20.0f);
  }
  if (!IsAbsentValue(fields_[Field_Kerning])) text.SetKerning(fields_[Field_Kerning].ToBoolean());
  // Only an actual Array is used; any other object given to SetTabStops is ignored here. At most
  // kMaxTabStops entries are copied. If AllocTabStops fails, no stops are written and the present
  // flag stays clear.
  if (auto* stops = dynamic_cast<ArrayInstance*>(tabStops_.Get())) {
    const uint32_t count = std::min(stops->GetLength(), kMaxTabStops);
    if (paragraph.AllocTabStops(count)) {
      for (uint32_t i = 0; i < count; ++i) {
        double n = 0;
        // Entries that are non-numeric or non-finite become 0. Other entries are clamped into
        // int64 range, truncated toward zero and narrowed to uint32, so 72.9 gives 72.
        if (!stops->At(i).ToNumber(n) || !std::isfinite(n)) n = 0;
        paragraph.SetTabStop(i, uint32_t(int64_t(std::trunc(std::clamp(n, -9.2e18, 9.2e18)))));
      }
      // The tab-stop present bit is added only after the stops are filled; ConvertFromEngine reads
      // the stops only when this bit is set.
      paragraph.SetFlagsWord(uint16_t(paragraph.GetFlags() | ParagraphFormat::Present_TabStops));
    }
  }
}

void TextFormatInstance::ConvertFromEngine(const ParagraphFormat& paragraph, const TextFormat& text) {
  VM& vm = GetVM();
  // Clearing everything first makes each property that the engine formats do not mark present come
  // back as null rather than keeping an old value.
  for (Value& field : fields_) field.SetNull();
  tabStops_.Reset();
  if (paragraph.IsPresent(ParagraphFormat::Present_Align)) {
    static constexpr const char* kNames[] = {"left", "right", "justify", "center"};
    // Masking with 3 keeps the index inside the four-name table.
    fields_[Field_Align].AssignString(vm.MakeConstString(kNames[paragraph.GetAlignment() & 3]));
  }
  if (paragraph.IsPresent(ParagraphFormat::Present_BlockIndent)) fields_[Field_BlockIndent].SetUInt32(paragraph.GetBlockIndent());
  if (text.IsPresent(TextFormat::Present_Bold)) fields_[Field_Bold].SetBool(text.IsBold());
  if (text.IsPresent(TextFormat::Present_Italic)) fields_[Field_Italic].SetBool(text.IsItalic());
  if (text.IsPresent(TextFormat::Present_Underline)) fields_[Field_Underline].SetBool(text.IsUnderline());
  if (paragraph.IsPresent(ParagraphFormat::Present_Bullet)) fields_[Field_Bullet].SetBool(paragraph.IsBullet());
  // Drops the top byte, returning the 24-bit RGB number that ConvertToEngine accepts.
  if (text.IsPresent(TextFormat::Present_Color)) fields_[Field_Color].SetNumber(double(text.GetColor() & 0xFFFFFF));
  if (text.IsPresent(TextFormat::Present_FontName)) {
    const String& name = text.GetFontName();
    fields_[Field_Font].AssignString(vm.MakeString(name.ToCStr(), name.GetSize()));
  }
  if (paragraph.IsPresent(ParagraphFormat::Present_Indent)) fields_[Field_Indent].SetNumber(paragraph.GetIndent());
  if (text.IsPresent(TextFormat::Present_Kerning)) fields_[Field_Kerning].SetBool(text.IsKerning());
  if (paragraph.IsPresent(ParagraphFormat::Present_Leading)) fields_[Field_Leading].SetNumber(paragraph.GetLeading());
  if (paragraph.IsPresent(ParagraphFormat::Present_LeftMargin)) fields_[Field_LeftMargin].SetNumber(paragraph.GetLeftMargin());
  if (text.IsPresent(TextFormat::Present_LetterSpacing)) {
    // Reverses the ×20 scaling of ConvertToEngine. Letter spacing and size are multiplied by 0.05,
    // so 240 twips read back as 12.
    fields_[Field_LetterSpacing].SetNumber(double(text.GetLetterSpacing() * 0.05f));
  }
  if (paragraph.IsPresent(ParagraphFormat::Present_RightMargin)) fields_[Field_RightMargin].SetNumber(paragraph.GetRightMargin());
  if (text.IsPresent(TextFormat::Present_FontSize)) fields_[Field_Size].SetNumber(double(float(text.GetFontSizeTwips()) * 0.05f));
  // An empty URL counts as absent and leaves the property null.
  if (text.HasUrl() && text.GetUrl().GetSize() > 0) {
    const String& url = text.GetUrl();
    fields_[Field_Url].AssignString(vm.MakeString(url.ToCStr(), url.GetSize()));
  }
  uint32_t count = 0;
  // The stop data and its count are fetched only when the present bit is set; otherwise count
  // stays 0.
  const uint32_t* stops = paragraph.IsPresent(ParagraphFormat::Present_TabStops) ? paragraph.GetTabStops(&count) : nullptr;
  if (paragraph.IsPresent(ParagraphFormat::Present_TabStops)) {
    GcPtr<Object> array;
    vm.MakeArray(array);
    auto* elements = dynamic_cast<ArrayInstance*>(array.Get());
    // A present flag with no stop data yields an empty array. If MakeArray does not produce an
    // ArrayInstance, the property stays null.
    for (uint32_t i = 0; elements && stops && i < count; ++i) elements->Append(Value(double(stops[i])));
    if (elements) tabStops_.SetPtr(elements);
  }
}

// Returns null for non-objects, for null objects and for objects of any other class.
TextFormatInstance* AsTextFormat(const Value& value) {
  return value.IsObject() && value.GetObject() ? dynamic_cast<TextFormatInstance*>(value.GetObject()) : nullptr;
}

bool MakeTextFormat(VM& vm, Value& out) {
  ClassTraits* traits = nullptr;
  // Uses the MovieVM's cached class when there is one, and falls back to the lookup by type
  // otherwise.
  if (auto* movieVM = dynamic_cast<MovieVM*>(&vm)) traits = movieVM->GetCachedClass(MovieVM::Cache_TextFormat);
  if (!traits) traits = vm.GetClassTraitsForType(kTextFormatType);
  // An exception raised during the class lookup makes this return false before any instance is
  // constructed.
  if (vm.IsExceptionPending()) return false;
  Value made;
  if (traits) traits->GetInstanceTraits()->MakeInstance(made);
  // Any failure to produce a TextFormatInstance, including missing traits, is reported as a memory
  // error.
  if (!AsTextFormat(made)) {
    vm.RaiseMemoryError();
    return false;
  }
  // out is changed only on success.
  out.Swap(made);
  return true;
}

namespace {

template <TextFormatInstance::Field F>
void TfGetField(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // When NativeThis yields null, result is left untouched.
  if (auto* self = NativeThis<TextFormatInstance>(vm, thisValue)) result.Assign(self->Get(F));
}
template <TextFormatInstance::Field F>
void TfSetField(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  auto* self = NativeThis<TextFormatInstance>(vm, thisValue);
  // Setters store the first argument unconverted; with no arguments nothing changes.
  if (self && argc) self->Get(F).Assign(argv[0]);
}
// The String properties: the stored text, or null.
template <TextFormatInstance::Field F>
void TfGetText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // Any absent form (undefined, null object or null string) is returned as plain null.
  auto* self = NativeThis<TextFormatInstance>(vm, thisValue);
  if (!self) return;
  if (IsAbsentValue(self->Get(F))) {
    result.SetNull();
  } else {
    result.Assign(self->Get(F));
  }
}

void TfGetTabStops(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* self = NativeThis<TextFormatInstance>(vm, thisValue);
  if (!self) return;
  if (Object* stops = self->GetTabStops()) {
    // Returns the stored array object itself, which is the same object a later ConvertToEngine
    // reads.
    result = Value(stops);
  } else {
    result.SetNull();
  }
}
void TfSetTabStops(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  auto* self = NativeThis<TextFormatInstance>(vm, thisValue);
  // A non-object argument clears the tab-stop list.
  if (self && argc) self->SetTabStops(argv[0].IsObject() ? argv[0].GetObject() : nullptr);
}

// Packed method codes: getters take no arguments, and setters take exactly one.
constexpr uint32_t TfkGet = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t TfkSet = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
const ClassTypeRecord* const TfkStringResult[1] = {&kStringType};
// In the setter type lists, slot 0 is null and slot 1 holds the argument's type.
const ClassTypeRecord* const TfkStringArg[2] = {nullptr, &kStringType};
const ClassTypeRecord* const TfkArrayResult[1] = {&kArrayType};
const ClassTypeRecord* const TfkArrayArg[2] = {nullptr, &kArrayType};

using F = TextFormatInstance::Field;

// Each macro expands to a getter and setter pair under one property name. The STRING variant types
// the value as String and returns null for absent values.
#define TEXT_FORMAT_ANY(name, field)                                             \
  {&TfGetField<F::field>, kUntypedArgs, name, nullptr, TfkGet, nullptr},              \
  {                                                                               \
    &TfSetField<F::field>, kUntypedArgs, name, nullptr, TfkSet, nullptr               \
  }
#define TEXT_FORMAT_STRING(name, field)                                          \
  {&TfGetText<F::field>, TfkStringResult, name, nullptr, TfkGet, nullptr},              \
  {                                                                               \
    &TfSetField<F::field>, TfkStringArg, name, nullptr, TfkSet, nullptr                 \
  }

// Entries are in alphabetical property order. kTextFormatType takes its method count from this
// array's size, so adding an entry updates it automatically.
const MethodThunkEntry kTextFormatMethods[] = {
    TEXT_FORMAT_STRING("align", Field_Align),
    TEXT_FORMAT_ANY("blockIndent", Field_BlockIndent),
    TEXT_FORMAT_ANY("bold", Field_Bold),
    TEXT_FORMAT_ANY("bullet", Field_Bullet),
    TEXT_FORMAT_ANY("color", Field_Color),
    TEXT_FORMAT_STRING("font", Field_Font),
    TEXT_FORMAT_ANY("indent", Field_Indent),
    TEXT_FORMAT_ANY("italic", Field_Italic),
    TEXT_FORMAT_ANY("kerning", Field_Kerning),
    TEXT_FORMAT_ANY("leading", Field_Leading),
    TEXT_FORMAT_ANY("leftMargin", Field_LeftMargin),
    TEXT_FORMAT_ANY("letterSpacing", Field_LetterSpacing),
    TEXT_FORMAT_ANY("rightMargin", Field_RightMargin),
    TEXT_FORMAT_ANY("size", Field_Size),
    {&TfGetTabStops, TfkArrayResult, "tabStops", nullptr, TfkGet, nullptr},
    {&TfSetTabStops, TfkArrayArg, "tabStops", nullptr, TfkSet, nullptr},
    TEXT_FORMAT_STRING("target", Field_Target),
    TEXT_FORMAT_ANY("underline", Field_Underline),
    TEXT_FORMAT_STRING("url", Field_Url),
};

#undef TEXT_FORMAT_ANY
#undef TEXT_FORMAT_STRING

// NativeInstanceTraits<TextFormatInstance> makes every instance of the class a TextFormatInstance,
// which AsTextFormat and NativeThis rely on.
GcPtr<ClassTraits>& TextFormatFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<TextFormatInstance>>(out, vm, kTextFormatClassInfo, 0);
}

}  // namespace

// The instance size comes from sizeof(TextFormatInstance), so it follows any change to the fields.
const ClassTypeRecord kTextFormatType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(TextFormatInstance)), 0, 0,
                                         uint16_t(std::size(kTextFormatMethods)), 0, "TextFormat", "flash.text",
                                         &kObjectType, kNoInterfaces};
const ClassInfoRecord kTextFormatClassInfo = {&kTextFormatType, &TextFormatFactory, nullptr, nullptr, kTextFormatMethods,
                                              nullptr};

}  // namespace Calyxa::Orl::AS3
