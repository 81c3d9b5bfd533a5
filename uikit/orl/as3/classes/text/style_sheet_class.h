#pragma once
// flash.text.StyleSheet: CSS styles for text fields, filled from CSS text or from plain objects,
// read back as plain objects, and turned into TextFormats. The styles live in the engine's
// script style sheet, which the fields that show this sheet read.

#include "uikit/orl/as3/classes/events/event_dispatcher.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Orl {
class ScriptStyleSheet;
class StyleTable;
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

// The selectors setStyle takes: a tag or, after a dot, a class name (a letter or '_', then
// letters, digits, '-' and '_'), with at most one ":" and a pseudo-class of letters ("a:hover").
// Any other text would be written into the sheet as structure of its own.
bool IsStyleSelectorName(const char* name);
// The declarations setStyle writes for (script name, value text) pairs: "css-name:value;" each,
// in order; a property whose name is no identifier is left out, and a value that could end its
// declaration or its block is written as one quoted string without quotes, backslashes or line
// breaks of its own.
std::string WriteStyleDeclarations(const std::vector<std::pair<std::string, std::string>>& properties);
// setStyle's work on a table: the named style replaced by the properties' declarations; false,
// with nothing changed, for a name IsStyleSelectorName refuses.
bool ApplyScriptStyle(StyleTable* table, const char* name, const std::vector<std::pair<std::string, std::string>>& properties);

}  // namespace Calyxa::Orl::AS3
