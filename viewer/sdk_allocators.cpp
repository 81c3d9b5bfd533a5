/*
 * Points the SDK's malloc, calloc, realloc and free hooks at the default allocator's functions.
 */
#include "viewer/sdk_allocators.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_default_allocator.h"

void InstallSdkAllocators() {
  ZnxSetMallocHandler(&ZnxDefaultMalloc);
  ZnxSetCallocHandler(&ZnxDefaultCalloc);
  ZnxSetReallocHandler(&ZnxDefaultRealloc);
  ZnxSetFreeHandler(&ZnxDefaultFree);
}
