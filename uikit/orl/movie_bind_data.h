#pragma once
// The binding of one movie definition: what its bind task resolved (the resource binding, the
// imported definitions), its bind state and progress, and the objects kept per binding. It lives
// on the definition's heap; the definition owns it, and the bind task holds it while it runs.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/lock.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/resource_binding.h"

#include <atomic>
#include <cstdint>

namespace Calyxa {

class MemoryHeap;

namespace Orl {

class LoadStates;
class MovieDataDef;
class MovieDefImpl;
class MovieLoadSync;
class Resource;
struct ImportRecord;

class MovieBindData : public RefCountBase {
 public:
  enum BindState : uint32_t {
    Bind_NotStarted = 0,
    Bind_Binding = 1,
    Bind_Finished = 2,
    Bind_Cancelled = 3,
    Bind_Failed = 4,
    Bind_StateMask = 0xF,
    Bind_FirstFrame = 0x100,
    Bind_LastFrame = 0x200,
  };

  // Keeps a reference to the data definition; `owner` is not counted. `withSync`: waiters can
  // wait for the bind state (not for an image read in one go).
  MovieBindData(MemoryHeap* heap, MovieDataDef* dataDef, MovieDefImpl* owner, uint32_t loadFlags, bool withSync);

  MemoryHeap* GetHeap() const { return heap_; }
  MovieDataDef* GetDataDef() const { return dataDef_; }
  uint32_t GetLoadFlags() const { return loadFlags_; }
  ResourceBinding& GetResourceBinding() { return resourceBinding_; }
  Lock& GetBindLock() { return bindLock_; }
  // The owning definition with a reference for the caller, or null once it is going away.
  MovieDefImpl* GetOwnerAddRef();
  // The owner goes: the binding stops (an unfinished one is cancelled) and the load's waiters
  // wake, so that a bind task waiting for frames notices.
  void Detach();

  // Imported definitions, one entry per bound import in import order (null for a font-library
  // import), counted; all under the bind lock.
  bool AddImportedDef(MovieDefImpl* def);
  MovieDefImpl* GetImportedDefAddRef(uint32_t index);
  uint32_t GetImportedDefCount();
  // Counted copies of the non-null entries other than `skip`, for searches that must hold no lock
  // while they call into other definitions.
  void CopyImportedDefs(ArrayBuf<MovieDefImpl*>* out, MovieDefImpl* skip);
  bool IsImport(MovieDefImpl* def);

  // Binds the items of an import to what the imported definition exports under their names, then
  // (unless the movie imports itself) records the import and substitutes fonts.
  void ResolveImport(const ImportRecord& record, MovieDefImpl* imported, LoadStates* loadStates, bool selfRecursive);
  // A font-library import: each item becomes an empty named font whose glyphs are to come from
  // the font library.
  void AddFontLibPlaceholders(const ImportRecord& record);

  // A resource kept alive with the binding.
  bool KeepResource(Resource* resource);
  // Objects the renderer keeps per binding and key (counted); null when none.
  RefCountBase* GetCachedObjectAddRef(const void* key);
  // Replaces (and releases) the object of the key; null removes it.
  void SetCachedObject(const void* key, RefCountBase* object);

  uint32_t GetBindState() const { return bindState_.load(std::memory_order_acquire); }
  // Stores the state and wakes every waiter.
  void SetBindState(uint32_t state);
  // Adds the bits (the first or last frame bound) and wakes every waiter.
  void AddBindStateBits(uint32_t bits) { UpdateBindState(~0u, bits); }
  // Replaces the low four bits (the state proper), keeping the frame bits, and wakes every waiter.
  void SetBindStateLow(uint32_t state) { UpdateBindState(~uint32_t(Bind_StateMask), state & Bind_StateMask); }
  // Waits until a bit of `mask` is set or binding has stopped (cancelled or failed); true when a
  // bit is set.
  bool WaitForBindState(uint32_t mask);
  // The bind task is gone (or there never was one): WaitForFinish returns.
  void SetFinished();
  void WaitForFinish();

  void RequestCancel();
  bool IsCancelled() const { return cancel_.load(std::memory_order_acquire); }
  void SetProgress(uint32_t boundFrames, uint32_t bytesLoaded);
  uint32_t GetBoundFrames() const { return boundFrames_.load(std::memory_order_acquire); }
  uint32_t GetBytesLoaded() const { return bytesLoaded_.load(std::memory_order_acquire); }

 protected:
  ~MovieBindData() override;

 private:
  void SubstituteFonts(MovieDefImpl* imported, bool allFonts);
  void UpdateBindState(uint32_t keep, uint32_t add);

  MemoryHeap* heap_;
  MovieDataDef* dataDef_;
  MovieDefImpl* owner_;  // under the bind lock
  uint32_t loadFlags_;
  ResourceBinding resourceBinding_;
  ArrayBuf<MovieDefImpl*, ContainerHeap::Owner> importedDefs_;
  Lock bindLock_;
  ArrayBuf<Resource*, ContainerHeap::Owner> keptResources_;
  HashTable<const void*, RefCountBase*, PointerHash8, std::equal_to<const void*>, ContainerHeap::Owner> cache_;
  std::atomic<uint32_t> bindState_{Bind_NotStarted};
  MovieLoadSync* sync_ = nullptr;
  std::atomic<uint32_t> boundFrames_{0};
  std::atomic<uint32_t> bytesLoaded_{0};
  std::atomic<bool> cancel_{false};
};

}  // namespace Orl
}  // namespace Calyxa
