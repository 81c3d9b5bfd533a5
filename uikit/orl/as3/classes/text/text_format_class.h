#pragma once
// flash.text.TextFormat: a record of character and paragraph settings, each of which may be
// absent (null). The script object keeps whatever it is given; the conversions to and from the
// text engine's formats interpret, clamp and convert units.

#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/value.h"

namespace Calyxa::Orl {
class ParagraphFormat;
class TextFormat;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

class TextFormatInstance : public ObjectInstance {
 public:
  // The Value fields in the class's order; tabStops is an Array pointer of its own.
  enum Field : unsigned {
    Field_Align,
    Field_BlockIndent,
    Field_Bullet,
    Field_Bold,
    Field_Color,
    Field_Font,
    Field_Italic,
    Field_Indent,
    Field_Kerning,
    Field_Leading,
    Field_LeftMargin,
    Field_RightMargin,
    Field_LetterSpacing,
    Field_Size,
    Field_Target,
    Field_Underline,
    Field_Url,
    Field_Count,
  };
  // The tab-stop list is cut at this many entries (the engine's paragraph formats keep no more).
  static constexpr uint32_t kMaxTabStops = 1024;

  explicit TextFormatInstance(InstanceTraits* traits);
  ~TextFormatInstance() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // (font, size, color, bold, italic, underline, url, target, align, leftMargin, rightMargin,
  // indent, leading), each stored unconverted.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  Value& Get(Field field) { return fields_[field]; }
  const Value& Get(Field field) const { return fields_[field]; }
  Object* GetTabStops() const { return tabStops_.Get(); }
  void SetTabStops(Object* array);

  // Fills fresh engine formats from the script's values: absent values stay unset.
  void ConvertToEngine(TextFormat& text, ParagraphFormat& paragraph) const;
  // Overwrites every property from the engine formats; what they do not hold becomes null.
  void ConvertFromEngine(const ParagraphFormat& paragraph, const TextFormat& text);

 private:
  Value fields_[Field_Count];
  GcPtr<Object> tabStops_;
};

TextFormatInstance* AsTextFormat(const Value& value);
// A new TextFormat with every property null; false (exception pending) when it cannot be made.
bool MakeTextFormat(VM& vm, Value& out);
// Whether a property counts as absent: undefined, a null object or the null string.
bool IsAbsentValue(const Value& value);

}  // namespace Calyxa::Orl::AS3
