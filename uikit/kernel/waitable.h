#pragma once
// The base of the kit's cross-thread objects (mutex, event, semaphore, thread): it can tell
// whether the object is ready, notify a list of wait handlers whenever the object may have
// become ready, and offers a uniform way to take the object (AcquireInterface).

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/lock.h"
#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa {

class AcquireInterface {
 public:
  virtual ~AcquireInterface() = default;
  virtual bool IsAvailable() { return true; }
  virtual bool TryTake() { return true; }
  virtual bool ConfirmTake() { return true; }
  virtual bool UndoTake() { return true; }
};

// Answers true to everything; for objects that are always ready.
class DefaultAcquireInterface : public AcquireInterface {
 public:
  static DefaultAcquireInterface* GetInstance();
};

using WaitHandler = void (*)(void* data);

class WaitHandlerList : public RefCountBase {
 public:
  bool Add(WaitHandler handler, void* data);
  bool Remove(WaitHandler handler, void* data);
  void CallAll();
  size_t GetCount();

 private:
  struct Entry {
    WaitHandler handler;
    void* data;
  };
  ArrayBuf<Entry> entries_;
  Lock lock_;
};

class WaitableObject : public RefCountBase {
 public:
  virtual bool IsReady() { return true; }
  virtual AcquireInterface* GetAcquirer() { return DefaultAcquireInterface::GetInstance(); }

  // False when the object keeps no handler list or memory is short.
  bool AddWaitHandler(WaitHandler handler, void* data);
  bool RemoveWaitHandler(WaitHandler handler, void* data);
  // Runs the handlers on this thread; call it after the object's own locks are released.
  void CallWaitHandlers();

  // True when the object is ready within the time (milliseconds, -1 forever). Only objects that
  // keep a handler list can be waited for.
  bool Wait(int32_t milliseconds = -1);

 protected:
  explicit WaitableObject(bool keepHandlers);
  ~WaitableObject() override;

  // The object's own take operations, answered through its acquire part.
  virtual bool AcquireIsAvailable() { return true; }
  virtual bool AcquireTryTake() { return true; }
  virtual bool AcquireConfirmTake() { return true; }
  virtual bool AcquireUndoTake() { return true; }

  AcquireInterface* OwnAcquirer() { return &acquirer_; }
  // The list with one more reference for the caller, or null.
  WaitHandlerList* TakeHandlerList();

 private:
  class OwnPart : public AcquireInterface {
   public:
    explicit OwnPart(WaitableObject* owner) : owner_(owner) {}
    bool IsAvailable() override { return owner_->AcquireIsAvailable(); }
    bool TryTake() override { return owner_->AcquireTryTake(); }
    bool ConfirmTake() override { return owner_->AcquireConfirmTake(); }
    bool UndoTake() override { return owner_->AcquireUndoTake(); }

   private:
    WaitableObject* owner_;
  };

  WaitHandlerList* handlers_ = nullptr;
  OwnPart acquirer_{this};
};

}  // namespace Calyxa
