#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/yzr/znx_yzr_writer.h"

void ZnxYzrNameLimiter::Clear() { mUses.clear(); }

bool ZnxYzrNameLimiter::Rename(ZnxObjectName& name) {
  ZnxString text(name.GetCurrentName());
  const bool counted = MakeUniqueName(text, 10);
  name.SetCurrentName(text.CStr());
  return counted;
}

ZnxNameRewriter* ZnxYzrNameLimiter::Clone() const { return ZnxNew<ZnxYzrNameLimiter>(); }

std::string ZnxYzrNameLimiter::Record(const std::string& name) {
  mUses.emplace(name, 0);
  return name;
}

bool ZnxYzrNameLimiter::MakeUniqueName(ZnxString& name, int32_t limit) {
  std::string text(name.CStr());
  const size_t scope = text.find("::");
  if (scope != std::string::npos) text.erase(0, scope + 2);
  const size_t width = limit > 0 ? size_t(limit) : 0;
  if (text.size() > width) {
    text.resize(width);
    // A cut name already given is cut further, to leave room for a counter.
    if (Taken(text)) text.resize(width > 3 ? width - 3 : 0);
  }
  const auto seen = mUses.find(text);
  if (seen == mUses.end()) {
    name = Record(text).c_str();
    return false;
  }
  // A repeat gains the next counter of the name it repeats. The counter must fit the limit,
  // so the name gives way to it; and a counted name can itself be a name seen before (Cube,
  // Cube1, Cube), so counting goes on until the result is new.
  std::string result;
  do {
    const std::string counter = std::to_string(++seen->second);
    const size_t room = width > counter.size() ? width - counter.size() : 0;
    result = text.substr(0, room) + counter;
  } while (Taken(result));
  name = Record(result).c_str();
  return true;
}
