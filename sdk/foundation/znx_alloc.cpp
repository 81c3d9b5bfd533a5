/*
 * Routes SDK allocations through replaceable function pointers that default to the C runtime; each
 * wrapper calls the C runtime directly when its handler is null. ZnxMalloc and ZnxCalloc never
 * return null: failures print the size to stderr and abort, and zero-byte requests yield a
 * one-byte block.
 */
#include "sdk/foundation/znx_alloc.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Plain words written once at start-up, before any other thread exists.
ZnxMallocProc gMalloc = &std::malloc;
ZnxCallocProc gCalloc = &std::calloc;
ZnxReallocProc gRealloc = &std::realloc;
ZnxFreeProc gFree = &std::free;

// Never returns, which lets ZnxCalloc end without a return statement.
[[noreturn]] void OutOfMemory(const char* what, uint64_t size) {
  std::fprintf(stderr, "ZNX SDK: out of memory in %s (%" PRIu64 " bytes requested)\n", what, size);
  std::abort();
}

}  // namespace

void ZnxSetMallocHandler(ZnxMallocProc handler) { gMalloc = handler; }
void ZnxSetCallocHandler(ZnxCallocProc handler) { gCalloc = handler; }
void ZnxSetReallocHandler(ZnxReallocProc handler) { gRealloc = handler; }
void ZnxSetFreeHandler(ZnxFreeProc handler) { gFree = handler; }

ZnxMallocProc ZnxGetMallocHandler() { return gMalloc; }
ZnxCallocProc ZnxGetCallocHandler() { return gCalloc; }
ZnxReallocProc ZnxGetReallocHandler() { return gRealloc; }
ZnxFreeProc ZnxGetFreeHandler() { return gFree; }

ZnxMallocProc ZnxGetDefaultMallocHandler() { return &std::malloc; }
ZnxCallocProc ZnxGetDefaultCallocHandler() { return &std::calloc; }
ZnxReallocProc ZnxGetDefaultReallocHandler() { return &std::realloc; }
ZnxFreeProc ZnxGetDefaultFreeHandler() { return &std::free; }

void* ZnxSystemMalloc(size_t size) { return std::malloc(size); }
void* ZnxSystemCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void* ZnxSystemRealloc(void* block, size_t size) { return std::realloc(block, size); }
void ZnxSystemFree(void* block) { std::free(block); }

void* ZnxMalloc(size_t size) {
  void* block = gMalloc ? gMalloc(size) : std::malloc(size);
  // The C runtime may answer a zero-byte request with null; that is not a failure.
  if (!block && size != 0) OutOfMemory("ZnxMalloc", size);
  // Zero-byte case: retry with one byte so callers always get a non-null pointer.
  if (!block) block = gMalloc ? gMalloc(1) : std::malloc(1);
  if (!block) OutOfMemory("ZnxMalloc", 1);
  return block;
}

void* ZnxCalloc(size_t count, size_t size) {
  // For example, size 16 with a count above SIZE_MAX / 16 would wrap the product to a small
  // number.
  if (size != 0 && count > SIZE_MAX / size) {
    // A product that overflows is a request no allocator can meet; never hand back a short block.
    std::fprintf(stderr, "ZNX SDK: ZnxCalloc(%zu, %zu) overflows the address space\n", count, size);
    std::abort();
  }
  void* block = gCalloc ? gCalloc(count, size) : std::calloc(count, size);
  if (block) return block;
  // A null answer to a zero-sized request is not a failure.
  if (count == 0 || size == 0) return ZnxMalloc(1);
  OutOfMemory("ZnxCalloc", static_cast<uint64_t>(count) * size);
}

void* ZnxRealloc(void* block, size_t size) {
  // Unlike ZnxMalloc, a null result is passed back rather than treated as fatal.
  return gRealloc ? gRealloc(block, size) : std::realloc(block, size);
}

void ZnxFree(void* block) {
  if (gFree) {
    gFree(block);
  } else {
    std::free(block);
  }
}

char* ZnxStrDup(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(ZnxMalloc(n));
  std::memcpy(copy, text, n);
  return copy;
}

// Counts 16-bit units up to and including the terminating zero.
char16_t* ZnxWcsDup(const char16_t* text) {
  if (!text) return nullptr;
  size_t n = 0;
  while (text[n]) ++n;
  ++n;
  char16_t* copy = static_cast<char16_t*>(ZnxMalloc(n * sizeof(char16_t)));
  std::memcpy(copy, text, n * sizeof(char16_t));
  return copy;
}
