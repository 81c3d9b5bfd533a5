/*
 * Keeps the process-wide list of operator function creators in a static array, and looks each one
 * up by a linear strcmp over the creators' function names. Register refuses a null creator, a null
 * name or a name that is already taken. Unregister removes a creator by name. Every successful
 * change raises a generation counter, which GetGeneration reports so that callers can tell when a
 * remembered lookup may be out of date.
 */
#include "sdk/shading/znx_operator_function.h"

#include <cstring>

#include "sdk/foundation/znx_array.h"

namespace {

// A function-local static, so the array is built on first use rather than during static
// initialisation.
ZnxArray<ZnxOperatorFunctionCreator*>& OperatorRegistryCreators() {
  static ZnxArray<ZnxOperatorFunctionCreator*> creators;
  return creators;
}

uint32_t sOperatorRegistryGeneration = 0;

// Returns the index of the first creator whose name matches, or -1 for a null name or no match;
// this relies on every stored creator having a non-null name, which Register checks.
int32_t OperatorRegistryIndex(const char* name) {
  if (!name) return -1;
  const ZnxArray<ZnxOperatorFunctionCreator*>& creators = OperatorRegistryCreators();
  for (int32_t i = 0; i < creators.GetCount(); ++i) {
    if (std::strcmp(creators[i]->GetFunctionName(), name) == 0) return i;
  }
  return -1;
}

}  // namespace

bool ZnxOperatorFunction::ReverseEvaluate(ZnxBindingOperator*, ZnxObject*, int32_t, const void*,
                                          void**, int32_t*, bool, int32_t) {
  return false;
}

bool ZnxOperatorFunctionRegistry::Register(ZnxOperatorFunctionCreator* creator) {
  if (!creator || !creator->GetFunctionName() ||
      OperatorRegistryIndex(creator->GetFunctionName()) >= 0) {
    return false;
  }
  OperatorRegistryCreators().Add(creator);
  ++sOperatorRegistryGeneration;
  return true;
}

void ZnxOperatorFunctionRegistry::Unregister(const char* name) {
  const int32_t index = OperatorRegistryIndex(name);
  if (index < 0) return;
  ZnxArray<ZnxOperatorFunctionCreator*>& creators = OperatorRegistryCreators();
  creators.RemoveAt(index);
  // An empty registry gives its storage back, so that nothing outlives the last manager.
  if (creators.GetCount() == 0) creators.Clear();
  ++sOperatorRegistryGeneration;
}

ZnxOperatorFunctionCreator* ZnxOperatorFunctionRegistry::Find(const char* name) {
  const int32_t index = OperatorRegistryIndex(name);
  return index >= 0 ? OperatorRegistryCreators()[index] : nullptr;
}

uint32_t ZnxOperatorFunctionRegistry::GetGeneration() { return sOperatorRegistryGeneration; }
