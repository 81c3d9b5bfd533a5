#include "sdk/object/znx_event.h"

#include "sdk/foundation/znx_map.h"
#include "sdk/foundation/znx_string.h"

namespace {

struct TypeRegistry {
  ZnxMap<ZnxString, int32_t> codes;
  int32_t next = 2;
};

TypeRegistry& Registry() {
  static TypeRegistry registry;
  return registry;
}

}  // namespace

int32_t ZnxEventBase::LookUpTypeCode(const char* name) {
  TypeRegistry& registry = Registry();
  auto [node, inserted] = registry.codes.Insert(name ? name : "", registry.next);
  if (!node) return 0;
  if (inserted) ++registry.next;
  return node->GetValue();
}
