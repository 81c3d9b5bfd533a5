// flash.text.TextField's methods: editing, formats over ranges, and the line, paragraph and
// character queries of the laid-out text. Indices count UTF-16 units from 0, lines from 0; no
// method throws for an index outside the text.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/as3/classes/geom/geom_classes.h"
#include "uikit/orl/as3/classes/text/text_classes.h"
#include "uikit/orl/as3/classes/text/text_field_class.h"
#include "uikit/orl/as3/classes/text/text_format_class.h"
#include "uikit/orl/as3/classes/toplevel/native_this.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_view.h"

#include <algorithm>
#include <vector>

namespace Calyxa::Orl::AS3::TextFieldMethods {

namespace {

// The receiver's field when it may be edited by these methods: a style sheet stops them.
TextField* EditableField(VM& vm, const Value& thisValue) {
  // NativeThis gives null when the receiver is not a TextFieldInstance, and every editing method
  // then returns without touching its result.
  auto* self = NativeThis<TextFieldInstance>(vm, thisValue);
  // A field with a style sheet gives null here, so appendText, replaceText and replaceSelectedText
  // do nothing on it. The query and format methods use TextFieldOfThis and are not stopped by a
  // sheet.
  return self && !self->HasStyleSheet() ? self->GetField() : nullptr;
}

// Counted copies of formats for the length of a call.
struct HeldFormats {
  // These are held by value because they are read before ReplaceText changes the document and are
  // applied to the new range afterwards.
  TextFormat text;
  ParagraphFormat paragraph;
  // A negative `at` skips the lookup and takes the document's defaults. A found format whose text
  // or paragraph pointer is null leaves that member default-constructed rather than using the
  // default.
  HeldFormats(const StyledText* document, int64_t at) {
    const TextFormat* t = nullptr;
    const ParagraphFormat* p = nullptr;
    if (at >= 0 && document->GetTextAndParagraphFormatAt(at, &t, &p)) {
      if (t) text = *t;
      if (p) paragraph = *p;
      return;
    }
    if (const TextFormat* d = document->GetDefaultTextFormat()) text = *d;
    if (const ParagraphFormat* d = document->GetDefaultParagraphFormat()) paragraph = *d;
  }
};

// A missing or undefined argument gives `absent`. The methods pass -1 when a value must be
// supplied and check for it afterwards.
int32_t IntArg(const Value* argv, unsigned argc, unsigned index, int32_t absent) {
  int32_t n = absent;
  if (index < argc && !argv[index].IsUndefined()) argv[index].ToInt32(n);
  return n;
}

}  // namespace

// A missing argument, or one that does not convert to a string, returns silently. Otherwise the
// UTF-8 bytes are appended, the field is marked changed, and layout is requested.
void AppendText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = EditableField(vm, thisValue);
  ASString text(vm.GetBuiltin(0));
  if (!field || !argc || !argv[0].ToString(text)) return;
  field->GetView()->AppendText(text.ToCStr(), ptrdiff_t(text.GetSize()));
  field->SetTextFieldFlag(TextField::Flag_Changed, true);
  field->SetNeedsLayoutUpdate();
}

// All three arguments are needed, and begin and end must satisfy 0 <= begin <= end. An end past
// the text is allowed and counts only up to the text's length.
void ReplaceText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = EditableField(vm, thisValue);
  ASString text(vm.GetBuiltin(0));
  if (!field || argc < 3 || !argv[2].ToString(text)) return;
  const int64_t begin = IntArg(argv, argc, 0, -1), end = IntArg(argv, argc, 1, -1);
  if (begin < 0 || end < 0 || begin > end) return;
  TextView* view = field->GetView();
  StyledText* document = view->GetDocument();
  if (!document) return;
  const int64_t length = document->GetLength();
  // The inserted text takes the formats found at `begin`. When `begin` is at or past the end of
  // the text, it takes the document's defaults.
  const HeldFormats formats(document, begin < length ? begin : -1);
  // The engine counts UTF-16 units, so `count` is in units, not bytes. For example, "é" is 2 bytes
  // and gives a count of 1, and the format range below covers exactly the inserted units.
  const WideText wide(text.ToCStr(), text.GetSize());
  const int64_t count = int64_t(wide.GetCount());
  field->ReplaceText(wide.Get(), begin, end);
  // This is the text's length after the replace. For example, with a length of 10, replaceText(2,
  // 5, "ab") gives 10 - 3 + 2 = 9. With begin 8 and end 20 it gives 10 - (10 - 8) + 2 = 10.
  const int64_t limit = length - (std::min(end, length) - begin) + count;
  // A caret beyond the new end is pulled back to it. A caret inside the text stays where it was.
  if (TextEditor* editor = view->GetEditor(); editor && int64_t(editor->GetCaret()) > limit) editor->SetCaret(uint64_t(limit));
  // The paragraph format is applied before the text format, both over [begin, begin + count).
  view->SetParagraphFormat(formats.paragraph, begin, begin + count);
  view->SetTextFormat(formats.text, begin, begin + count);
  field->SetNeedsLayoutUpdate();
}

// Without an editor the selection is the empty range at 0.
void ReplaceSelectedText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = EditableField(vm, thisValue);
  ASString text(vm.GetBuiltin(0));
  if (!field || !argc || !argv[0].ToString(text)) return;
  TextView* view = field->GetView();
  StyledText* document = view->GetDocument();
  if (!document) return;
  // A -1 position always takes the document's defaults, not the format at the selection.
  const HeldFormats formats(document, -1);
  const int64_t begin = int64_t(field->GetSelectionBegin()), end = int64_t(field->GetSelectionEnd());
  const WideText wide(text.ToCStr(), text.GetSize());
  const int64_t count = int64_t(wide.GetCount());
  field->ReplaceText(wide.Get(), begin, end);
  // The caret is placed just after the inserted text, whatever its position was before.
  if (TextEditor* editor = view->GetEditor()) editor->SetCaret(uint64_t(begin + count));
  view->SetParagraphFormat(formats.paragraph, begin, begin + count);
  view->SetTextFormat(formats.text, begin, begin + count);
  field->SetNeedsLayoutUpdate();
}

void SetSelection(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (!field || argc < 2) return;
  // Negative values become 0. A begin greater than end is passed to the field unchanged.
  const int32_t begin = IntArg(argv, argc, 0, 0), end = IntArg(argv, argc, 1, 0);
  field->SetSelection(uint64_t(std::max(begin, 0)), uint64_t(std::max(end, 0)));
}

void GetTextFormat(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  StyledText* document = field ? field->GetView()->GetDocument() : nullptr;
  // The result is a fresh TextFormat before any range check, so an invalid range returns that
  // empty format rather than null.
  if (!document || !MakeTextFormat(vm, result)) return;
  int64_t begin = IntArg(argv, argc, 0, -1), end = IntArg(argv, argc, 1, -1);
  // An explicit -1 is treated like an absent argument, so getTextFormat() reads [0, 1).
  if (begin == -1) begin = 0;
  if (end == -1) end = begin + 1;
  if (begin >= end || begin < 0) return;
  TextFormat text;
  ParagraphFormat paragraph;
  // The end is capped to the text's length but kept at least begin + 1. With a length of 10, (0,
  // 50) reads to 10 and (12, 15) reads to 13; an empty text with (0, 1) reads to 1.
  const int64_t last = std::min(end, std::max<int64_t>(document->GetLength(), begin + 1));
  document->GetTextAndParagraphFormat(begin, last, &text, nullptr);
  // The paragraphs the range touches, from the start of the first: a range inside a paragraph
  // has its paragraph's settings too.
  int64_t offset = 0;
  // `offset` is taken as the distance from the paragraph's start to `begin`. For example, begin 7
  // in a paragraph starting at 5 gives offset 2, so paragraph settings are read from 5. When no
  // paragraph is found, reading starts at begin.
  const int64_t paragraphStart = document->FindParagraph(begin, &offset) >= 0 ? begin - offset : begin;
  document->GetTextAndParagraphFormat(paragraphStart, last, nullptr, &paragraph);
  AsTextFormat(result)->ConvertFromEngine(paragraph, text);
}

void SetTextFormat(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  TextFormatInstance* format = field && argc ? AsTextFormat(argv[0]) : nullptr;
  if (!format) return;
  // With no indices, the whole text is formatted; with only a begin, the range runs from begin to
  // the end of the text. The large end is cut to the length below.
  int64_t begin = IntArg(argv, argc, 1, -1), end = IntArg(argv, argc, 2, -1);
  if (begin == -1) begin = 0;
  if (end == -1) end = 0x7FFFFFFF;
  if (begin > end || begin < 0) return;
  TextFormat text;
  ParagraphFormat paragraph;
  format->ConvertToEngine(text, paragraph);
  TextView* view = field->GetView();
  const int64_t length = view->GetTextLength();
  end = std::min(end, length);
  // An empty text, or a begin at or past its end, changes nothing and requests no layout.
  if (begin >= end) return;
  view->SetTextFormat(text, begin, end);
  view->SetParagraphFormat(paragraph, begin, end);
  field->SetNeedsLayoutUpdate();
}

void GetCharBoundaries(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (!field) return;
  // An invalid index, or one the view cannot measure, leaves null as the result.
  result.SetNull();
  const int32_t index = IntArg(argv, argc, 0, -1);
  Render::RectF box;
  if (index < 0 || !field->GetView()->GetCharBoundaries(index, &box)) return;
  // Twips become pixels by multiplying by 0.05. For example, x1 = 200 and x2 = 260 give x = 10 and
  // width = 3.
  const double x = double(box.x1 * 0.05f), y = double(box.y1 * 0.05f);
  const double width = double((box.x2 - box.x1) * 0.05f), height = double((box.y2 - box.y1) * 0.05f);
  // The rectangle is made without running its constructor: the four fields are set directly.
  ClassTraits* traits = nullptr;
  // The cached class exists only on a MovieVM. Without it the rectangle is built by MakeRectangle
  // instead.
  if (auto* movieVM = dynamic_cast<MovieVM*>(&vm)) traits = movieVM->GetCachedClass(MovieVM::Cache_Rectangle);
  if (!traits) {
    MakeRectangle(vm, result, x, y, width, height);
    return;
  }
  Value made;
  traits->GetInstanceTraits()->MakeInstance(made);
  RectangleInstance* rectangle = AsRectangle(made);
  if (!rectangle) {
    // An instance that is not a rectangle is reported as a memory error, and the result stays
    // null.
    vm.RaiseMemoryError();
    return;
  }
  rectangle->x = x;
  rectangle->y = y;
  rectangle->width = width;
  rectangle->height = height;
  result.Swap(made);
}

void GetCharIndexAtPoint(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  double x = 0, y = 0;
  if (!field || argc < 2 || !argv[0].ToNumber(x) || !argv[1].ToNumber(y)) return;
  // Pixels become twips by multiplying by 20, so (5, 3) asks about (100, 60). Missing or
  // non-numeric coordinates leave the result unchanged.
  result.SetSInt32(int32_t(field->GetView()->GetCharIndexAtPoint(float(x * 20), float(y * 20))));
}

void GetLineIndexAtPoint(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  double x = 0, y = 0;
  if (!field || argc < 2 || !argv[0].ToNumber(x) || !argv[1].ToNumber(y)) return;
  result.SetSInt32(int32_t(field->GetView()->GetLineIndexAtPoint(float(x * 20), float(y * 20))));
}

namespace {

template <typename Query>
void IndexQuery(VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv, Query query) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (!field) return;
  const int32_t index = IntArg(argv, argc, 0, -1);
  // A negative or missing index answers -1 without asking the view. Any other index goes to the
  // query as a 64-bit value.
  result.SetSInt32(index < 0 ? -1 : int32_t(query(field->GetView(), index)));
}

}  // namespace

void GetLineIndexOfChar(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  IndexQuery(vm, thisValue, result, argc, argv, [](TextView* v, int64_t i) { return v->GetLineIndexOfChar(i); });
}
void GetLineLength(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  IndexQuery(vm, thisValue, result, argc, argv, [](TextView* v, int64_t i) {
    // A line at or beyond the line count answers -1 instead of asking the view.
    return int64_t(i) < int64_t(v->GetNumLines()) ? v->GetLineLength(i) : -1;
  });
}
void GetLineOffset(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  IndexQuery(vm, thisValue, result, argc, argv, [](TextView* v, int64_t i) {
    return int64_t(i) < int64_t(v->GetNumLines()) ? v->GetLineOffset(i) : -1;
  });
}
void GetFirstCharInParagraph(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                             Value* argv) {
  IndexQuery(vm, thisValue, result, argc, argv, [](TextView* v, int64_t i) { return v->GetFirstCharInParagraph(i); });
}
void GetParagraphLength(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  // Unlike the queries above, the index goes to the view unchecked, including -1 for a missing
  // argument.
  if (field) result.SetSInt32(int32_t(field->GetView()->GetParagraphLength(IntArg(argv, argc, 0, -1))));
}

void GetLineText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (!field) return;
  // The empty string is the answer for a bad line or an empty line.
  result.AssignString(vm.GetBuiltin(0));
  const int32_t line = IntArg(argv, argc, 0, -1);
  TextView* view = field->GetView();
  if (line < 0 || line >= int32_t(view->GetNumLines())) return;
  int64_t count = 0;
  const char16_t* units = view->GetLineText(line, &count);
  const int64_t length = view->GetLineLength(line);
  if (!units || length <= 0) return;
  // At most the line's length in units is encoded, even if the view reports more units.
  count = std::min(count, length);
  const ptrdiff_t bytes = UTF8::GetWideEncodedLength(units, count);
  // The buffer holds one byte beyond the encoded length; the string is made from the encoded
  // length only.
  std::vector<char> utf8(size_t(bytes) + 1);
  UTF8::EncodeWide(utf8.data(), bytes, units, count);
  result.AssignString(vm.MakeString(utf8.data(), size_t(bytes)));
}

// Whole pixels: each twips value divided by 20, the remainder dropped.
void GetLineMetrics(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  TextField* field = TextFieldOfThis(vm, thisValue);
  if (!field) return;
  result.SetNull();
  const int32_t line = IntArg(argv, argc, 0, -1);
  TextView::LineMetrics metrics{};
  if (line < 0 || line >= int32_t(field->GetView()->GetNumLines()) || !field->GetView()->GetLineMetrics(line, &metrics)) return;
  Value args[6];
  // Ascent, descent, height and width are divided as unsigned values. Leading and x are divided as
  // signed values, so -30 twips gives -1 (truncated toward zero), and 250 twips of ascent gives
  // 12.
  args[0].SetNumber(double(uint32_t(metrics.Ascent) / 20));
  args[1].SetNumber(double(uint32_t(metrics.Descent) / 20));
  args[2].SetNumber(double(uint32_t(metrics.Height) / 20));
  args[3].SetNumber(double(metrics.Leading / 20));
  args[4].SetNumber(double(uint32_t(metrics.Width) / 20));
  args[5].SetNumber(double(metrics.X / 20));
  bool ok = false;
  GcPtr<Object> made;
  // The class is looked up by its qualified name, and the six values are passed in this order. If
  // construction fails, the result stays null.
  vm.ConstructBuiltinInstance(ok, made, vm.MakeConstString("flash.text.TextLineMetrics"), 6, args);
  if (ok && made) result = Value(made.Get());
}

void GetImageReference(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  if (VMOutput* output = vm.GetOutput()) {
    // The warning is written on every call when the VM has an output, and the answer is always
    // null.
    output->Output(VMOutput::Kind_Warning, "The method TextField::getImageReference() is not implemented\n");
  }
  result.SetNull();
}

void IsFontCompatible(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  // The answer is always false, whatever arguments are given.
  result.SetBool(false);
  if (VMOutput* output = vm.GetOutput()) {
    output->Output(VMOutput::Kind_Warning, "The method class_::TextField::isFontCompatible() is not implemented\n");
  }
}

}  // namespace Calyxa::Orl::AS3::TextFieldMethods
