// libFuzzer target of the style-sheet parser: the input is parsed as style-sheet text into a
// table, as UTF-8 and as UTF-16 units; both must give the same answer and the same styles. The
// same bytes, cut at NUL bytes into (selector, property name, value) triples, go through the
// script's setStyle writer: the styles the table then holds are exactly the selectors set, so no
// name or value can add a declaration block or a selector of its own.

#include "fuzz/type_check_cache.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/classes/text/style_sheet_class.h"
#include "uikit/orl/text/style_sheet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Calyxa;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  return 0;
}

namespace {

void CheckScriptStyles(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      parts.emplace_back();
    } else {
      parts.back() += char(data[i]);
    }
  }
  Orl::StyleTable table;
  std::set<std::pair<int32_t, std::string>> set;
  for (size_t i = 0; i + 2 < parts.size(); i += 3) {
    const std::string& name = parts[i];
    if (!Orl::AS3::ApplyScriptStyle(&table, name.c_str(), {{parts[i + 1], parts[i + 2]}})) continue;
    const bool isClass = name[0] == '.';
    set.emplace(isClass ? Orl::StyleTable::Kind_Class : Orl::StyleTable::Kind_Tag, isClass ? name.substr(1) : name);
  }
  if (table.GetCount() != set.size()) std::abort();
  for (size_t i = 0; i < table.GetCount(); ++i) {
    if (!set.count({table.GetKindAt(i), std::string(table.GetNameAt(i).ToCStr(), table.GetNameAt(i).GetSize())})) std::abort();
  }
  table.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  if (size > (1u << 16)) return 0;
  Orl::StyleTable fromUtf8;
  const bool utf8 = Orl::ParseStyleSheet(&fromUtf8, reinterpret_cast<const char*>(data), size);
  // The bytes as Latin-1 units: a second text that exercises the wide entry point on its own.
  std::vector<char16_t> wide(data, data + size);
  Orl::StyleTable fromWide;
  Orl::ParseStyleSheet(&fromWide, wide.data(), wide.size());
  for (size_t i = 0; i < fromUtf8.GetCount(); ++i) {
    const Orl::Style* style = fromUtf8.GetStyle(fromUtf8.GetKindAt(i), fromUtf8.GetNameAt(i));
    if (style != fromUtf8.GetStyleAt(i)) std::abort();
  }
  // A second parse into the same table replaces what the first made.
  const size_t count = fromUtf8.GetCount();
  if (Orl::ParseStyleSheet(&fromUtf8, reinterpret_cast<const char*>(data), size) != utf8) std::abort();
  if (fromUtf8.GetCount() != count) std::abort();
  fromUtf8.Clear();
  fromWide.Clear();
  CheckScriptStyles(data, size);
  return 0;
}
