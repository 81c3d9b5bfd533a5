#include "sdk/object/znx_event.h"

#include "sdk/foundation/znx_id_table.h"
#include "sdk/foundation/znx_string.h"

int32_t ZnxEventBase::LookUpTypeCode(const char* name) {
  static ZnxIdTable<ZnxString> codes(2);
  return codes.GetId(name ? name : "");
}
