#pragma once
// Every block the SDK allocates goes through these four entry points. Each forwards to a
// replaceable handler so that the host decides where SDK memory comes from.

#include <cstddef>
#include <cstdint>

using ZnxMallocProc = void* (*)(size_t size);
using ZnxCallocProc = void* (*)(size_t count, size_t size);
using ZnxReallocProc = void* (*)(void* block, size_t size);
using ZnxFreeProc = void (*)(void* block);

void ZnxSetMallocHandler(ZnxMallocProc handler);
void ZnxSetCallocHandler(ZnxCallocProc handler);
void ZnxSetReallocHandler(ZnxReallocProc handler);
void ZnxSetFreeHandler(ZnxFreeProc handler);

ZnxMallocProc ZnxGetMallocHandler();
ZnxCallocProc ZnxGetCallocHandler();
ZnxReallocProc ZnxGetReallocHandler();
ZnxFreeProc ZnxGetFreeHandler();

ZnxMallocProc ZnxGetDefaultMallocHandler();
ZnxCallocProc ZnxGetDefaultCallocHandler();
ZnxReallocProc ZnxGetDefaultReallocHandler();
ZnxFreeProc ZnxGetDefaultFreeHandler();

void* ZnxSystemMalloc(size_t size);
void* ZnxSystemCalloc(size_t count, size_t size);
void* ZnxSystemRealloc(void* block, size_t size);
void ZnxSystemFree(void* block);

// Callers never test these two: when the handler cannot deliver, the process ends with a
// message naming the size instead of handing back null.
void* ZnxMalloc(size_t size);
void* ZnxCalloc(size_t count, size_t size);
// Passes a null result back unchanged and leaves the old block alive in that case.
void* ZnxRealloc(void* block, size_t size);
void ZnxFree(void* block);

char* ZnxStrDup(const char* text);
char16_t* ZnxWcsDup(const char16_t* text);

// Scoped owner of one ZnxMalloc block.
class ZnxAutoFreePtr {
 public:
  ZnxAutoFreePtr() = default;
  explicit ZnxAutoFreePtr(void* block) : mBlock(block) {}
  ~ZnxAutoFreePtr() { Reset(); }
  ZnxAutoFreePtr(const ZnxAutoFreePtr&) = delete;
  ZnxAutoFreePtr& operator=(const ZnxAutoFreePtr&) = delete;

  void Reset(void* block = nullptr) {
    if (mBlock) ZnxFree(mBlock);
    mBlock = block;
  }
  void* Release() {
    void* b = mBlock;
    mBlock = nullptr;
    return b;
  }
  void* Get() const { return mBlock; }
  template <typename T>
  T* As() const { return static_cast<T*>(mBlock); }

 private:
  void* mBlock = nullptr;
};

// Objects with a virtual destructor that live in a ZnxMalloc block: construct in place and
// destroy by running the destructor, then ZnxFree.
template <typename T, typename... Args>
T* ZnxNew(Args&&... args);
template <typename T>
void ZnxDelete(T* object);

#include <new>
#include <type_traits>
#include <utility>

template <typename T, typename... Args>
T* ZnxNew(Args&&... args) {
  void* block = ZnxMalloc(sizeof(T));
  return new (block) T(std::forward<Args>(args)...);
}

template <typename T>
void ZnxDelete(T* object) {
  if (!object) return;
  // An object deleted through a base that is not its first lives at another address.
  const void* block = object;
  if constexpr (std::is_polymorphic_v<T>) block = dynamic_cast<const void*>(object);
  object->~T();
  ZnxFree(const_cast<void*>(block));
}
