// libFuzzer target of the HTML reader and writer: the input is set as HTML text on a text field,
// whose HTML is read back into a second field; the two HTML texts must be equal (the writer's
// output reads back to itself).

#include "uikit/kernel/system.h"
#include "uikit/orl/text/edit_text_char.h"
#include "uikit/orl/text/text_field.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Calyxa;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  return 0;
}

namespace {

std::string HtmlOf(Orl::EditTextChar* def, const std::string& html) {
  auto* field = new Orl::TextField(def, nullptr, nullptr, nullptr, 1);
  field->SetText(html.c_str(), true);
  std::string out = field->GetHtmlText().ToCStr();
  field->Release();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 14)) return 0;
  auto* def = new Orl::EditTextChar;
  def->SetBuiltInDefaults();
  def->TextRect = Render::RectF{0, 0, 4000, 2000};
  const std::string input(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  const std::string first = HtmlOf(def, input);
  const std::string second = HtmlOf(def, first);
  def->Release();
  if (first != second) std::abort();
  return 0;
}
