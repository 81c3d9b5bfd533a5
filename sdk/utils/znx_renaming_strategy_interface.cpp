#include "sdk/utils/znx_renaming_strategy_interface.h"

#include "sdk/foundation/znx_alloc.h"

ZnxRenamingStrategyInterface::ZnxRenamingStrategyInterface(char nameSpaceSeparator)
    : mNameSpaceSeparator(nameSpaceSeparator) {}

ZnxRenamingStrategyInterface::~ZnxRenamingStrategyInterface() {
  // Not the virtual Clear: a derived strategy is already gone by now.
  ZnxRenamingStrategyInterface::Clear();
}

void ZnxRenamingStrategyInterface::Clear() {
  for (int32_t i = 0; i < mNames.GetCount(); ++i) {
    ZnxDelete(static_cast<ZnxString*>(mNames.GetAt(i)));
  }
  mNames.Clear();
}

bool ZnxRenamingStrategyInterface::AddName(const char* name, const char* replacement) {
  ZnxString* text = ZnxNew<ZnxString>(replacement);
  // A name added again takes its newest replacement.
  void* previous = nullptr;
  if (!mNames.Set(name, text, &previous)) {
    ZnxDelete(text);
    return false;
  }
  ZnxDelete(static_cast<ZnxString*>(previous));
  return true;
}

const ZnxString* ZnxRenamingStrategyInterface::FindName(const char* name) {
  return static_cast<const ZnxString*>(mNames.Find(name));
}
