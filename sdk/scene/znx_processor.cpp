/*
 * Implements the visiting protocol. Process on a collection runs BeginProcess, then
 * ProcessCollection over the root property's sources, then EndProcess, while Process on an object
 * runs ProcessObject alone. The base BeginProcess and EndProcess succeed and ProcessObject reports
 * false.
 */
#include "sdk/scene/znx_processor.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/scene/znx_collection.h"

ZNX_OBJECT_IMPLEMENT(ZnxProcessor)

bool ZnxProcessor::Process(ZnxCollection* collection) {
  // EndProcess is skipped when BeginProcess fails, and EndProcess's own result is ignored.
  if (!BeginProcess(collection)) return false;
  const bool result = ProcessCollection(collection);
  EndProcess(collection);
  return result;
}

bool ZnxProcessor::Process(ZnxObject* object) { return ProcessObject(object); }

bool ZnxProcessor::BeginProcess(ZnxCollection* collection) {
  (void)collection;
  return true;
}

bool ZnxProcessor::EndProcess(ZnxCollection* collection) {
  (void)collection;
  return true;
}

bool ZnxProcessor::ProcessObject(ZnxObject* object) {
  (void)object;
  return false;
}

bool ZnxProcessor::ProcessCollection(ZnxCollection* collection) {
  // A null collection counts as processed.
  if (!collection) return true;
  // The list is read again at every step: a processor may connect or disconnect sources.
  for (int32_t i = 0; i < collection->GetRootProperty().CountSources(); ++i) {
    ProcessObject(collection->GetRootProperty().GetSource(i));
  }
  return true;
}
