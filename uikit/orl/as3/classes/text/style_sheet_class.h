#pragma once
// flash.text.StyleSheet: CSS styles for text fields, filled from CSS text or from plain objects,
// read back as plain objects, and turned into TextFormats. The styles live in the engine's
// script style sheet, which the fields that show this sheet read.

#include "uikit/orl/as3/classes/events/event_dispatcher.h"

#include <cstddef>

namespace Calyxa::Orl {
class ScriptStyleSheet;
}

namespace Calyxa::Orl::AS3 {

class StyleSheetInstance : public EventDispatcherInstance {
 public:
  // parseCSS takes at most this many bytes: a longer text is refused as a failed parse.
  static constexpr size_t kMaxCSSBytes = size_t(1) << 20;

  explicit StyleSheetInstance(InstanceTraits* traits);
  ~StyleSheetInstance() override;
  // Null only when memory was short at construction.
  ScriptStyleSheet* GetSheet() const { return sheet_; }

 private:
  ScriptStyleSheet* sheet_ = nullptr;
};

StyleSheetInstance* AsStyleSheet(const Value& value);

}  // namespace Calyxa::Orl::AS3
