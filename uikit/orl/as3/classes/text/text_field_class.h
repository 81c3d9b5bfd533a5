#pragma once
// flash.text.TextField: the script face of the text engine's text field. A script's `new` makes
// the field from the movie's built-in empty text-field character, 100 by 100 pixels and empty;
// a field the timeline placed is bound by the movie. Properties and methods convert between the
// script's units (pixels, 1-based scroll lines, strings) and the engine's (twips, 0-based lines,
// flags), and ask the engine to lay the text out again.

#include "uikit/orl/as3/classes/display/display_object_instance.h"

#include <cstddef>
#include <vector>

namespace Calyxa::Orl {
class TextField;
}

namespace Calyxa::Orl::AS3 {

class StyleSheetInstance;

class TextFieldInstance : public InteractiveObjectInstance {
 public:
  using InteractiveObjectInstance::InteractiveObjectInstance;
  ~TextFieldInstance() override;
  // The interactive walk, then the style sheet.
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // A script's field: made, sized 100 by 100 pixels and emptied as HTML.
  void AS3Constructor(unsigned argc, const Value* argv) override;
  uint32_t GetDisplayKind() const override;
  uint32_t GetEmptyCharacterId() const override;

  TextField* GetField() const;
  StyleSheetInstance* GetStyleSheet() const;
  // Null takes the sheet away; the field's text keeps its styles until set again.
  void SetStyleSheet(StyleSheetInstance* sheet);
  bool HasStyleSheet() const { return styleSheet_.Get() != nullptr; }

 private:
  GcPtr<Object> styleSheet_;
};

// UTF-8 as UTF-16 units, characters beyond the basic plane as surrogate pairs. The buffer is
// sized from the byte length (never fewer bytes than units), on the stack for short texts.
class WideText {
 public:
  WideText(const char* utf8, size_t bytes);
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;
  const char16_t* Get() const { return data_; }
  size_t GetCount() const { return count_; }

 private:
  static constexpr size_t kInline = 1024;
  char16_t inline_[kInline];
  std::vector<char16_t> heap_;
  char16_t* data_ = inline_;
  size_t count_ = 0;
};

TextFieldInstance* AsTextField(const Value& value);

// The receiver's field: TypeError 1034 for another receiver, null without a field.
TextField* TextFieldOfThis(VM& vm, const Value& thisValue);

// The methods (text_field_methods.cpp); the properties live beside the class record.
namespace TextFieldMethods {
using Thunk = void(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value*);
Thunk AppendText, ReplaceText, ReplaceSelectedText, SetSelection, GetTextFormat, SetTextFormat, GetCharBoundaries,
    GetCharIndexAtPoint, GetLineIndexAtPoint, GetLineIndexOfChar, GetLineLength, GetLineOffset, GetLineText,
    GetLineMetrics, GetFirstCharInParagraph, GetParagraphLength, GetImageReference, IsFontCompatible;
}  // namespace TextFieldMethods

}  // namespace Calyxa::Orl::AS3
