// flash.text.TextSnapshot and flash.text.StaticText: the characters of static texts seen from
// script. Positions count characters over the texts in list order; the line breaks between text
// lines take no position.

#include "uikit/orl/as3/classes/text/text_snapshot_class.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/display/display_natives.h"
#include "uikit/orl/as3/classes/text/text_classes.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/text/static_text_character.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

// Sets out to null before anything else, so every early return leaves null in it. Only after the
// new instance is confirmed to be a TextSnapshotInstance are the container's texts added. Only
// then is the result swapped into out, so a caller never sees a half-built snapshot.
void MakeContainerTextSnapshot(VM& vm, DisplayObjContainer* container, Value& out) {
  out.SetNull();
  ClassTraits* traits = vm.GetClassTraitsForType(kTextSnapshotType);
  // A missing TextSnapshot class, or a lookup that left an exception pending, returns with out
  // still null.
  if (!traits || vm.IsExceptionPending()) return;
  Value made;
  traits->GetInstanceTraits()->MakeInstance(made);
  // MakeInstance may give a non-object or another instance type; the dynamic_cast turns both cases
  // into a null return.
  auto* snapshot = made.IsObject() ? dynamic_cast<TextSnapshotInstance*>(made.GetObject()) : nullptr;
  if (!snapshot) return;
  // A null container still yields a snapshot, one with no characters.
  if (container) snapshot->GetData().AddStaticTexts(container->GetDisplayList());
  // Swap hands the instance to out and leaves made holding the null that out held.
  out.Swap(made);
}

namespace {

// Every TextSnapshot method starts here. A null result makes the method return at once and leave
// its result untouched.
TextSnapshotData* TsDataOfThis(VM& vm, const Value& thisValue) {
  auto* self = NativeThis<TextSnapshotInstance>(vm, thisValue);
  return self ? &self->GetData() : nullptr;
}

// The argument is converted through int32 and then widened. An index past argc gives the absent
// value: TsIntArg(argv, 1, 1, 0) returns 0 without touching argv.
int64_t TsIntArg(const Value* argv, unsigned argc, unsigned index, int64_t absent) {
  int32_t n = int32_t(absent);
  if (index < argc) argv[index].ToInt32(n);
  return n;
}

// The end of getText, getSelected and setSelected: at least one character after begin.
int64_t TsRangeEnd(int64_t begin, int64_t end) { return end > begin ? end : begin + 1; }

// The VM string is built from the pointer and GetSize, so its length comes from the String and not
// from a terminator.
void TsSetText(VM& vm, Value& result, const String& text) { result.AssignString(vm.MakeString(text.ToCStr(), text.GetSize())); }

// The count is narrowed to int32 for the int result type that kTextSnapshotMethods declares.
void TsCharCount(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (TextSnapshotData* data = TsDataOfThis(vm, thisValue)) result.SetSInt32(int32_t(data->GetCharCount()));
}

// All three arguments are required. A pattern that fails ToString returns with result untouched. A
// true third argument matches case exactly and false ignores case, so "fGH" from 0 finds 5 in the
// tests.
void TsFindText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  TextSnapshotData* data = TsDataOfThis(vm, thisValue);
  ASString text(vm.GetBuiltin(0));
  if (!data || argc < 3 || !argv[1].ToString(text)) return;
  const String pattern(text.ToCStr(), text.GetSize());
  result.SetSInt32(int32_t(data->FindText(TsIntArg(argv, argc, 0, 0), pattern, argv[2].ToBoolean())));
}

// The end goes through TsRangeEnd, so getSelected(2, 2) asks about the range 2 to 3, which is
// character 2 alone.
void TsGetSelected(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  TextSnapshotData* data = TsDataOfThis(vm, thisValue);
  if (!data) return;
  const int64_t begin = TsIntArg(argv, argc, 0, 0);
  result.SetBool(data->IsSelected(begin, TsRangeEnd(begin, TsIntArg(argv, argc, 1, 0))));
}

// Without an argument the line-break flag is false, matching kTsNoBreaks.
void TsGetSelectedText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  if (TextSnapshotData* data = TsDataOfThis(vm, thisValue)) TsSetText(vm, result, data->GetSelectedText(argc > 0 && argv[0].ToBoolean()));
}

// getText(5, 2) and getText(5, 5) both become the range 5 to 6 through TsRangeEnd. A true third
// argument puts the line breaks between text lines into the string.
void TsGetText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  TextSnapshotData* data = TsDataOfThis(vm, thisValue);
  if (!data) return;
  const int64_t begin = TsIntArg(argv, argc, 0, 0);
  TsSetText(vm, result, data->GetText(begin, TsRangeEnd(begin, TsIntArg(argv, argc, 1, 0)), argc > 2 && argv[2].ToBoolean()));
}

// One plain object per glyph, its properties in a fixed order.
class TsRunArray final : public TextRunSink {
 public:
  // The array is borrowed and the sink lives only for one GetTextRunInfo call, which feeds it one
  // record per glyph.
  TsRunArray(VM& vm, ArrayInstance* array) : vm_(vm), array_(array) {}
  // A record whose object cannot be made is skipped. Otherwise the attributes are added in one
  // fixed order and the object is appended to the array.
  void AddRun(const TextRunRecord& r) override {
    GcPtr<Object> made;
    vm_.MakeObject(made);
    Object* o = made.Get();
    if (!o) return;
    Number(o, "indexInRun", double(r.IndexInRun));
    o->AddDynamicAttr(vm_.MakeConstString("selected"), Value(r.Selected), 0);
    Value font;
    // A null font name becomes an empty string rather than a null string.
    font.AssignString(vm_.MakeString(r.FontName ? r.FontName : ""));
    o->AddDynamicAttr(vm_.MakeConstString("font"), font, 0);
    Number(o, "color", double(float(r.Color)));
    Number(o, "height", double(r.Height));
    // matrix_b is read from M[1][0] and matrix_c from M[0][1]: the row index picks the output
    // coordinate.
    Number(o, "matrix_a", r.Matrix.M[0][0]);
    Number(o, "matrix_b", r.Matrix.M[1][0]);
    Number(o, "matrix_c", r.Matrix.M[0][1]);
    Number(o, "matrix_d", r.Matrix.M[1][1]);
    // Translations and corners are scaled by 0.05, the inverse of the times-20 scale that
    // hitTestTextNearPos applies to its inputs.
    Number(o, "matrix_tx", r.Matrix.M[0][3] * 0.05);
    Number(o, "matrix_ty", r.Matrix.M[1][3] * 0.05);
    const Render::RectF& c = r.Corners;
    // The corners run x1,y2 then x2,y2 then x2,y1 then x1,y1, so corner0 pairs the rectangle's x1
    // with its y2.
    const double corners[8] = {c.x1, c.y2, c.x2, c.y2, c.x2, c.y1, c.x1, c.y1};
    static constexpr const char* kCorners[8] = {"corner0x", "corner0y", "corner1x", "corner1y",
                                                "corner2x", "corner2y", "corner3x", "corner3y"};
    for (int i = 0; i < 8; ++i) Number(o, kCorners[i], corners[i] * 0.05);
    array_->Append(Value(o));
  }

 private:
  // Each numeric property is a dynamic attribute holding a Number value.
  void Number(Object* o, const char* name, double n) { o->AddDynamicAttr(vm_.MakeConstString(name), Value(n), 0); }
  VM& vm_;
  ArrayInstance* array_;
};

// The array is made before the data is asked for runs. If the made object is not an ArrayInstance
// the method returns with result untouched. Unlike getText, the two bounds are passed as given,
// without TsRangeEnd.
void TsGetTextRunInfo(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  TextSnapshotData* data = TsDataOfThis(vm, thisValue);
  if (!data) return;
  GcPtr<Object> made;
  vm.MakeArray(made);
  auto* array = dynamic_cast<ArrayInstance*>(made.Get());
  if (!array) return;
  TsRunArray sink(vm, array);
  data->GetTextRunInfo(TsIntArg(argv, argc, 0, 0), TsIntArg(argv, argc, 1, 0), &sink);
  result = Value(made.Get());
}

// At least two arguments are needed, and each given one must convert to a Number. A missing
// distance is 0. All three are scaled by 20 into floats, so x = 1.5 reaches the data as 30.
void TsHitTestTextNearPos(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  TextSnapshotData* data = TsDataOfThis(vm, thisValue);
  double x = 0, y = 0, distance = 0;
  if (!data || argc < 2 || !argv[0].ToNumber(x) || !argv[1].ToNumber(y) || (argc > 2 && !argv[2].ToNumber(distance))) return;
  result.SetNumber(double(data->HitTestTextNearPos(float(x * 20), float(y * 20), float(distance * 20))));
}

// Without an argument the colour is 0xFFFF00. A given argument that fails ToUInt32 leaves the
// colour unchanged.
void TsSetSelectColor(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextSnapshotData* data = TsDataOfThis(vm, thisValue);
  uint32_t color = 0xFFFF00;
  if (!data || (argc > 0 && !argv[0].ToUInt32(color))) return;
  // The top byte is forced to 0xFF, so 0x00FF00 is stored as 0xFF00FF00.
  data->SetSelectColor(0xFF000000u | color);
}

// All three arguments are required. setSelected(1, 3, true) marks characters 1 and 2.
void TsSetSelected(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextSnapshotData* data = TsDataOfThis(vm, thisValue);
  if (!data || argc < 3) return;
  const int64_t begin = TsIntArg(argv, argc, 0, 0);
  data->SetSelected(begin, TsRangeEnd(begin, TsIntArg(argv, argc, 1, 0)), argv[2].ToBoolean());
}

// StaticText.text: the text's characters with its line breaks.
void TsStaticTextText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // A this that is not a StaticTextCharacter yields the builtin string, unless an exception is
  // already pending.
  DisplayObject* object = DisplayObjectOfThis(vm, thisValue);
  auto* text = object ? dynamic_cast<StaticTextCharacter*>(object) : nullptr;
  if (!text) {
    if (!vm.IsExceptionPending()) result.AssignString(vm.GetBuiltin(0));
    return;
  }
  // A snapshot on the stack holds just this one text. Reading from 0 to its count with breaks
  // gives every character of the text.
  TextSnapshotData data;
  data.AddStaticText(text);
  TsSetText(vm, result, data.GetText(0, int64_t(data.GetCharCount()), true));
}

// The getter entries (charCount and text) take no arguments.
constexpr uint32_t TskGet = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
const ClassTypeRecord* const TskIntResult[1] = {&kIntType};
const ClassTypeRecord* const TskStringResult[1] = {&kStringType};

// These arrays give the default values of the optional trailing parameter. getSelectedText and
// getText take kTsNoBreaks, hitTestTextNearPos takes kTsNoDistance and setSelectColor takes
// kTsYellow.
const DefaultValueRef kTsNoBreaks[1] = {{DefaultValueRef::Kind_False, 0}};
const DefaultValueRef kTsNoDistance[1] = {{DefaultValueRef::Kind_Number, 0}};
// 0xFFFF00 in the shared pool of defaults.
const DefaultValueRef kTsYellow[1] = {{DefaultValueRef::Kind_UInt, 6}};

const MethodThunkEntry kTextSnapshotMethods[] = {
    {&TsCharCount, TskIntResult, "charCount", nullptr, TskGet, nullptr},
    {&TsFindText, kUntypedArgs, "findText", nullptr, PackMethod(0, 3, 3), nullptr},
    {&TsGetSelected, kUntypedArgs, "getSelected", nullptr, PackMethod(0, 2, 2), nullptr},
    {&TsGetSelectedText, kUntypedArgs, "getSelectedText", nullptr, PackMethod(0, 0, 1, false, 1), kTsNoBreaks},
    {&TsGetText, kUntypedArgs, "getText", nullptr, PackMethod(0, 2, 3, false, 1), kTsNoBreaks},
    {&TsGetTextRunInfo, kUntypedArgs, "getTextRunInfo", nullptr, PackMethod(0, 2, 2), nullptr},
    {&TsHitTestTextNearPos, kUntypedArgs, "hitTestTextNearPos", nullptr, PackMethod(0, 2, 3, false, 1), kTsNoDistance},
    {&TsSetSelectColor, kUntypedArgs, "setSelectColor", nullptr, PackMethod(0, 0, 1, false, 1), kTsYellow},
    {&TsSetSelected, kUntypedArgs, "setSelected", nullptr, PackMethod(0, 3, 3), nullptr},
};
// StaticText adds only the text getter to what it inherits from DisplayObject.
const MethodThunkEntry kStaticTextMethods[] = {
    {&TsStaticTextText, TskStringResult, "text", nullptr, TskGet, nullptr},
};

// The instance traits are NativeInstanceTraits<TextSnapshotInstance>, so
// MakeContainerTextSnapshot's MakeInstance can give an instance carrying TextSnapshotData.
GcPtr<ClassTraits>& TextSnapshotFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<TextSnapshotInstance>>(out, vm, kTextSnapshotClassInfo, 0);
}

}  // namespace

// The method count comes from std::size of the table, so adding an entry to kTextSnapshotMethods
// keeps the record in step.
const ClassTypeRecord kTextSnapshotType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(TextSnapshotInstance)), 0, 0,
                                           uint16_t(std::size(kTextSnapshotMethods)), 0, "TextSnapshot", "flash.text",
                                           &kObjectType, kNoInterfaces};
const ClassInfoRecord kTextSnapshotClassInfo = {&kTextSnapshotType, &TextSnapshotFactory, nullptr, nullptr, kTextSnapshotMethods,
                                                nullptr};

// Instances are sized as DisplayObjectInstance. The text getter finds its StaticTextCharacter
// through DisplayObjectOfThis, not through instance fields.
const ClassTypeRecord kStaticTextType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(DisplayObjectInstance)), 0, 0,
                                         uint16_t(std::size(kStaticTextMethods)), 0, "StaticText", "flash.text",
                                         &kDisplayObjectType, kNoInterfaces};
const ClassInfoRecord kStaticTextClassInfo = {
    &kStaticTextType, &DisplayFactory<DisplayObjectInstance, Traits::Type_DisplayObject, kStaticTextClassInfo>, nullptr,
    nullptr, kStaticTextMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
