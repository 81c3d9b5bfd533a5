#include "sdk/object/znx_event.h"

#include <mutex>

#include "sdk/foundation/znx_id_table.h"
#include "sdk/foundation/znx_string.h"

int32_t ZnxEventBase::LookUpTypeCode(const char* name) {
  // Threads with managers of their own ask for codes at the same time.
  static std::mutex lock;
  static ZnxIdTable<ZnxString> codes(2);
  const std::lock_guard<std::mutex> guard(lock);
  return codes.GetId(name ? name : "");
}
