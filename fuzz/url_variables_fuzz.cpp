// libFuzzer target of URLVariables' text form: the input is decoded into pairs, the pairs are
// encoded as toString writes them and decoded again: the same number of pairs, and the same
// pairs whenever no text holds a character from U+0080 to U+00FF. Those characters are escaped
// as one byte each (%E9 for U+00E9), so a run of them can spell a UTF-8 sequence (%C3%A9) that
// decodes as another character: that folding is the text form's own, not the reader's.

#include "uikit/orl/as3/classes/net/url_variables_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace Calyxa::Orl::AS3;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs Decode(const std::string& text) {
  Pairs out;
  DecodeUrlVariables(text.data(), text.size(), [&](const std::string& name, const std::string& value) {
    out.emplace_back(name, value);
    return true;
  });
  return out;
}

std::string Encode(const Pairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    AppendUrlEscaped(out, name.data(), name.size(), UrlEscapeSet::Name);
    out += '=';
    AppendUrlEscaped(out, value.data(), value.size(), UrlEscapeSet::Value);
  }
  return out;
}

// Whether the UTF-8 text holds a character from U+0080 to U+00FF (lead bytes C2 and C3).
bool HasLatinOneChar(const std::string& text) {
  for (char c : text) {
    if (uint8_t(c) == 0xC2 || uint8_t(c) == 0xC3) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const Pairs first = Decode(std::string(reinterpret_cast<const char*>(data), size));
  const Pairs second = Decode(Encode(first));
  if (second.size() != first.size()) std::abort();
  bool ambiguous = false;
  for (const auto& [name, value] : first) ambiguous = ambiguous || HasLatinOneChar(name) || HasLatinOneChar(value);
  if (!ambiguous && second != first) std::abort();
  return 0;
}
